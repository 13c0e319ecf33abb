# The example hosts in C, C# and Python (examples/), each run on the shipped
# example as its user runs it, against the library as built, by
# tests/hosts_test.py (one test per host: the example verifies, a broken copy
# of it fails and the host says so, and prints the run's VqrvfyLastFailure). Included from tests/tests.cmake once
# python3 is found.
set(vqrvfy_hosts_env "VQRVFY_LIBRARY=$<TARGET_FILE:vqrvfy_shared>;VQRVFY_PAUSE_MS=0")

add_test(NAME host_c
         COMMAND ${VQRVFY_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tests/hosts_test.py c)
set_tests_properties(host_c PROPERTIES TIMEOUT 300 ENVIRONMENT
  "${vqrvfy_hosts_env};VQRVFY_HOST_EXAMPLE=$<TARGET_FILE:vqrvfy_host_example>")

# Neither ctypes nor Mono can load a sanitizer build's library (its runtime
# must come first in the process): the C host covers those builds.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  message(STATUS "sanitizer build: the Python and C# hosts' tests are left out")
  return()
endif()

add_test(NAME host_python
         COMMAND ${VQRVFY_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tests/hosts_test.py python)
set_tests_properties(host_python PROPERTIES TIMEOUT 300 ENVIRONMENT "${vqrvfy_hosts_env}")

# The C# host, compiled with Mono's mcs and run with mono (Debian's mono-mcs
# and mono-runtime).
find_program(VQRVFY_MCS mcs)
find_program(VQRVFY_MONO mono)
if(VQRVFY_MCS AND VQRVFY_MONO)
  set(vqrvfy_csharp_host ${CMAKE_CURRENT_BINARY_DIR}/VqrvfyHost.exe)
  set(vqrvfy_mcs_flags -target:exe)
  if(VQRVFY_WERROR)
    list(APPEND vqrvfy_mcs_flags -warnaserror+)
  endif()
  add_custom_command(
    OUTPUT ${vqrvfy_csharp_host}
    COMMAND ${VQRVFY_MCS} ${vqrvfy_mcs_flags} -out:${vqrvfy_csharp_host}
            ${CMAKE_CURRENT_SOURCE_DIR}/examples/csharp/VqrvfyHost.cs
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/examples/csharp/VqrvfyHost.cs
    COMMENT "Compiling the C# host with mcs"
    VERBATIM)
  add_custom_target(vqrvfy_csharp_host ALL DEPENDS ${vqrvfy_csharp_host})
  add_test(NAME host_csharp
           COMMAND ${VQRVFY_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tests/hosts_test.py csharp)
  set_tests_properties(host_csharp PROPERTIES TIMEOUT 300 ENVIRONMENT
    "${vqrvfy_hosts_env};VQRVFY_MONO=${VQRVFY_MONO};VQRVFY_CSHARP_HOST=${vqrvfy_csharp_host}")
elseif(VQRVFY_CI)
  message(FATAL_ERROR "mcs or mono not found, and CI=$ENV{CI} needs the C# host's "
                      "test (apt-get install mono-mcs mono-runtime)")
else()
  message(STATUS "mcs or mono not found: the C# host's test is not run "
                 "(apt-get install mono-mcs mono-runtime)")
endif()
