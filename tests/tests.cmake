# Unit tests link the module's code directly and inject the platform double;
# host tests load libvqrvfy.so the way a host does.
include(GoogleTest)

add_executable(vqrvfy_unit_tests
  tests/test_support.cc
  layout/digits_test.cc
  recfile/record_file_test.cc
  settings/settings_test.cc
  run/startup_test.cc
  run/summary_test.cc
  run/module_test.cc
  run/call_guard_test.cc
  run/last_failure_test.cc
  failure/failure_test.cc
  display/dialogs_test.cc
  display/displays_test.cc
  verify/verification_test.cc
)
target_link_libraries(vqrvfy_unit_tests PRIVATE vqrvfy_core vqrvfy_memory_platform
                      GTest::gtest_main)
gtest_discover_tests(vqrvfy_unit_tests DISCOVERY_TIMEOUT 30)

# The escaper's spellings, ASCII and UTF-8 (common/chars), on their own.
add_executable(vqrvfy_chars_tests common/chars/escape_test.cc common/chars/ascii_test.cc
               common/chars/utf8_test.cc)
target_link_libraries(vqrvfy_chars_tests PRIVATE vqrvfy_chars GTest::gtest_main)
gtest_discover_tests(vqrvfy_chars_tests DISCOVERY_TIMEOUT 30)

# The platform layer's contract, held by the real platform and the in-memory
# one alike, and the in-memory one's own helpers.
add_executable(vqrvfy_platform_tests
  platform/platform_contract_test.cc
  platform/memory_platform_test.cc
  platform/full_disk_test.cc
)
target_link_libraries(vqrvfy_platform_tests PRIVATE vqrvfy_memory_platform
                      vqrvfy_platform GTest::gtest_main)
gtest_discover_tests(vqrvfy_platform_tests DISCOVERY_TIMEOUT 30)

add_executable(vqrvfy_host_tests tests/host_test.cc tests/test_support.cc)
target_link_libraries(vqrvfy_host_tests PRIVATE vqrvfy_core GTest::gtest_main ${CMAKE_DL_LIBS})
add_dependencies(vqrvfy_host_tests vqrvfy_shared vqrvfy_cli)
target_compile_definitions(vqrvfy_host_tests PRIVATE
  VQRVFY_LIBRARY_PATH="$<TARGET_FILE:vqrvfy_shared>")
gtest_discover_tests(vqrvfy_host_tests DISCOVERY_TIMEOUT 30)

# The public header stays valid C.
add_executable(vqrvfy_header_c_test tests/header_c_test.c)
target_include_directories(vqrvfy_header_c_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/include)
set_target_properties(vqrvfy_header_c_test PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
add_test(NAME header_compiles_as_c COMMAND vqrvfy_header_c_test)

# The FTP client and the FEIN check against real FTP servers on 127.0.0.1
# (python3-pyftpdlib; pure-ftpd for TLS, skipped with a message when absent,
# failed under CI=true).
add_executable(vqrvfy_ftp_tests
  tests/test_support.cc
  tests/ftp_server_fixture.cc
  fein/ftp_url_test.cc
  fein/ftp_local_test.cc
  fein/ftp_client_test.cc
  fein/fein_check_test.cc
  tests/faults_test.cc
)
target_link_libraries(vqrvfy_ftp_tests PRIVATE vqrvfy_core GTest::gtest_main)
target_compile_definitions(vqrvfy_ftp_tests PRIVATE
  VQRVFY_FTP_TEST_SERVER="${CMAKE_CURRENT_SOURCE_DIR}/tests/ftp_test_server.py")
gtest_discover_tests(vqrvfy_ftp_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)

# The command-line host: its own check of a staged file and its command line
# (unit), and the real vqrvfy binary as operators and scripts run it, in a
# real terminal too.
add_executable(vqrvfy_cli_unit_tests cli/check/staged_check_test.cc
               cli/check/staged_reading_test.cc cli/args/command_line_test.cc
               cli/args/version_test.cc cli/verify/verify_report_test.cc
               cli/output/json_output_test.cc)
target_link_libraries(vqrvfy_cli_unit_tests PRIVATE vqrvfy_cli_lib GTest::gtest_main)
gtest_discover_tests(vqrvfy_cli_unit_tests DISCOVERY_TIMEOUT 30)

# The terminal layer both displays draw with: lines drawn in place and the
# signal handler's erase (in a child process each), the framed box, the bar,
# text for a line, the quiet write on pipes, files and pseudo-terminals.
add_executable(vqrvfy_common_terminal_tests
  common/terminal/live_lines_test.cc
  common/terminal/framed_box_test.cc
  common/terminal/bar_test.cc
  common/terminal/screen_text_test.cc
  common/terminal/quiet_write_test.cc
)
target_link_libraries(vqrvfy_common_terminal_tests PRIVATE vqrvfy_common_terminal
                      GTest::gtest_main)
gtest_discover_tests(vqrvfy_common_terminal_tests DISCOVERY_TIMEOUT 30)

# The command's terminal display as text: figures, bar line, box and keys.
add_executable(vqrvfy_terminal_display_tests cli/terminal/terminal_display_test.cc)
target_link_libraries(vqrvfy_terminal_display_tests PRIVATE vqrvfy_cli_lib GTest::gtest_main)
gtest_discover_tests(vqrvfy_terminal_display_tests DISCOVERY_TIMEOUT 30)

# The example host of the README, built so that it keeps compiling and so
# that the tests can run the module's own tty display under a plain host.
add_executable(vqrvfy_host_example examples/host_example.c)
target_link_libraries(vqrvfy_host_example PRIVATE vqrvfy_shared)
target_include_directories(vqrvfy_host_example PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/include)

# A host in C that draws its own dialogs through VqrvfySetDialogHandler.
add_executable(vqrvfy_handler_host tests/handler_host.c)
target_link_libraries(vqrvfy_handler_host PRIVATE vqrvfy_shared Threads::Threads)
target_include_directories(vqrvfy_handler_host PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_compile_definitions(vqrvfy_handler_host PRIVATE
  VQRVFY_EXPECTED_VERSION="${PROJECT_VERSION}")
set_target_properties(vqrvfy_handler_host PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)
add_test(NAME handler_host COMMAND vqrvfy_handler_host)
set_tests_properties(handler_host PROPERTIES TIMEOUT 120 ENVIRONMENT "VQRVFY_PAUSE_MS=0")

# A host in C driven line by line, for the shared folder's tests: holds,
# releases, forks and runs as a test asks.
add_executable(vqrvfy_folder_host tests/folder_host.c)
target_link_libraries(vqrvfy_folder_host PRIVATE vqrvfy_shared)
target_include_directories(vqrvfy_folder_host PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/include)
set_target_properties(vqrvfy_folder_host PROPERTIES C_STANDARD 99 C_EXTENSIONS OFF)

find_program(VQRVFY_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(VQRVFY_PYTHON3)
  foreach(suite cli_test tty_test shared_folder_test floors_test json_schema_test)
    add_test(NAME ${suite}
             COMMAND ${VQRVFY_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tests/${suite}.py)
    set_tests_properties(${suite} PROPERTIES TIMEOUT 600 ENVIRONMENT
      "VQRVFY_BIN=$<TARGET_FILE:vqrvfy_cli>;VQRVFY_HOST_EXAMPLE=$<TARGET_FILE:vqrvfy_host_example>;VQRVFY_FOLDER_HOST=$<TARGET_FILE:vqrvfy_folder_host>;VQRVFY_EXPECTED_VERSION=${PROJECT_VERSION};VQRVFY_PAUSE_MS=0")
  endforeach()
  # A Python host's handler through ctypes, which cannot load a sanitizer
  # build's library: the C host above covers those builds.
  if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
    message(STATUS "sanitizer build: handler_ctypes_test is left out")
  else()
    add_test(NAME handler_ctypes_test
             COMMAND ${VQRVFY_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tests/handler_ctypes_test.py)
    set_tests_properties(handler_ctypes_test PROPERTIES TIMEOUT 120 ENVIRONMENT
      "VQRVFY_LIBRARY=$<TARGET_FILE:vqrvfy_shared>;VQRVFY_EXPECTED_VERSION=${PROJECT_VERSION};VQRVFY_PAUSE_MS=0")
  endif()
  # The example hosts in C, C# and Python on the shipped example.
  include(tests/hosts.cmake)
elseif(VQRVFY_CI)
  message(FATAL_ERROR "python3 not found in /usr/bin, and CI=$ENV{CI} needs the "
                      "vqrvfy command's tests (apt-get install python3)")
else()
  message(STATUS "python3 not found in /usr/bin: the vqrvfy command's tests are not run")
endif()

# Many calls in one process: the full soak in an optimised build, a short
# mix under the sanitizers (set VQRVFY_SOAK_CALLS).
if(NOT DEFINED VQRVFY_SOAK_CALLS)
  set(VQRVFY_SOAK_CALLS 1000)
endif()
add_executable(vqrvfy_soak_host tests/soak_host.cc)
# The records it writes come from the tests' header-only builder; the
# module itself only through the library.
target_include_directories(vqrvfy_soak_host PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                           ${CMAKE_CURRENT_SOURCE_DIR}/include)
target_link_libraries(vqrvfy_soak_host PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(vqrvfy_soak_host vqrvfy_shared)
add_test(NAME soak_many_calls_in_one_process
         COMMAND vqrvfy_soak_host $<TARGET_FILE:vqrvfy_shared>
                 ${CMAKE_CURRENT_BINARY_DIR}/soak-work ${VQRVFY_SOAK_CALLS})

# `vqrvfy inspect`'s engine and reports on files in memory.
# The scanner's records are held to the module's own reader.
add_executable(vqrvfy_inspect_tests inspect/inspect_test.cc
               inspect/line_scanner_test.cc inspect/render_test.cc)
target_link_libraries(vqrvfy_inspect_tests PRIVATE vqrvfy_inspect vqrvfy_recfile
                      vqrvfy_memory_platform GTest::gtest_main)
gtest_discover_tests(vqrvfy_inspect_tests DISCOVERY_TIMEOUT 30)

# The inspect engine's speed over a file in the page cache (bench/inspect.sh).
add_executable(vqrvfy_inspect_bench bench/inspect_bench.cc)
set_target_properties(vqrvfy_inspect_bench PROPERTIES OUTPUT_NAME inspect_bench)
target_link_libraries(vqrvfy_inspect_bench PRIVATE vqrvfy_inspect)

# submit's send: --send-to's REMOTE, the replies a send is proven by, and
# the send itself against real servers on 127.0.0.1 (pyftpdlib in every
# manner of misbehaving, vsftpd and pure-ftpd with TLS, proftpd with
# mod_digest; skipped with a message where a server cannot run, failed
# under CI=true) and into real drop folders.
add_executable(vqrvfy_send_tests
  tests/ftp_server_fixture.cc
  tests/send_test_support.cc
  cli/submit/send/send_target_test.cc
  cli/submit/send/ftp_replies_test.cc
  cli/submit/send/ftp_send_test.cc
  cli/submit/send/file_send_test.cc
)
target_link_libraries(vqrvfy_send_tests PRIVATE vqrvfy_cli_lib GTest::gtest_main)
target_compile_definitions(vqrvfy_send_tests PRIVATE
  VQRVFY_FTP_TEST_SERVER="${CMAKE_CURRENT_SOURCE_DIR}/tests/ftp_test_server.py")
gtest_discover_tests(vqrvfy_send_tests DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)
