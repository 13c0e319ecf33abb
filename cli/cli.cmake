# vqrvfy: the command-line host. It calls the module through libvqrvfy.so
# like any host, takes the settings layout from the module's own code, and
# draws its dialogs on a terminal itself. Its code is built once, as
# vqrvfy_cli_lib, which the executable, its tests, the fuzz targets and the
# bench link.
add_library(vqrvfy_cli_lib STATIC
  cli/args/command_line.cc
  cli/args/help_text.cc
  cli/args/version.cc
  cli/config/config_command.cc
  cli/config/config_file.cc
  cli/config/config_keys.cc
  cli/config/config_text.cc
  cli/check/file_hash.cc
  cli/check/hashed_chunks.cc
  cli/check/input_records.cc
  cli/check/sha256.cc
  cli/check/staged_check.cc
  cli/credentials/password.cc
  cli/credentials/password_echo.cc
  cli/credentials/server.cc
  cli/files/file_words.cc
  cli/files/regular_file.cc
  cli/files/replace_file.cc
  cli/files/work_dir.cc
  cli/inspect_command.cc
  cli/output/json_output.cc
  cli/output/report.cc
  cli/receipts/attempt_id.cc
  cli/receipts/folder_files.cc
  cli/receipts/json_shape.cc
  cli/receipts/ledger.cc
  cli/receipts/receipt_shapes.cc
  cli/receipts/receipt_store.cc
  cli/receipts/receipt_text.cc
  cli/receipts/receipts_command.cc
  cli/receipts/receipts_folder.cc
  cli/receipts/receipts_list.cc
  cli/settings/ftp_id_case.cc
  cli/settings/settings_command.cc
  cli/settings/settings_link.cc
  cli/submit/leftovers.cc
  cli/submit/own_target.cc
  cli/submit/receipt_json.cc
  cli/submit/send_login.cc
  cli/submit/send/failed_send.cc
  cli/submit/send/file_send.cc
  cli/submit/send/ftp_link.cc
  cli/submit/send/ftp_replies.cc
  cli/submit/send/ftp_send.cc
  cli/submit/send/hashed_source.cc
  cli/submit/send/send_target.cc
  cli/submit/send/send_time.cc
  cli/submit/send/send_url.cc
  cli/submit/send/sender.cc
  cli/submit/submit_command.cc
  cli/submit/submit_report.cc
  cli/terminal/box_text.cc
  cli/terminal/error_box.cc
  cli/terminal/fetch_ticker.cc
  cli/terminal/interrupt.cc
  cli/terminal/progress_format.cc
  cli/terminal/send_progress.cc
  cli/terminal/terminal_display.cc
  cli/terminal/terminal_progress.cc
  cli/terminal/terminal_text.cc
  cli/verify/diagnosis.cc
  cli/verify/dialogs.cc
  cli/verify/folder_access.cc
  cli/verify/host_blocks.cc
  cli/verify/input_file.cc
  cli/verify/verification.cc
  cli/verify/verify_report.cc
  cli/verify/verify_command.cc
)
# Only the library's exports, the settings editing and the common floor
# (text, and the terminal layer the library's displays write with too):
# the command carries no second copy of the module. libcurl and OpenSSL's
# libssl for submit's send (its TLS version and cipher).
target_link_libraries(vqrvfy_cli_lib PUBLIC vqrvfy_shared vqrvfy_settings vqrvfy_inspect
                      vqrvfy_common_text vqrvfy_common_terminal OpenSSL::Crypto
                      Threads::Threads CURL::libcurl OpenSSL::SSL)
target_include_directories(vqrvfy_cli_lib PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
# VQRVFY.CONF is TOML, read and written with toml++ (Debian's
# libtomlplusplus-dev) used header-only: its shared library, which the
# package's CMake and pkg-config files link, would be one more package the
# command needs at run time. Exceptions off for the whole library: a
# failure to parse is a value, as every failure in the command is.
find_path(VQRVFY_TOMLPLUSPLUS_INCLUDE toml++/toml.h)
if(NOT VQRVFY_TOMLPLUSPLUS_INCLUDE)
  message(FATAL_ERROR "toml++ not found (apt-get install libtomlplusplus-dev)")
endif()
target_include_directories(vqrvfy_cli_lib SYSTEM PUBLIC ${VQRVFY_TOMLPLUSPLUS_INCLUDE})
target_compile_definitions(vqrvfy_cli_lib PUBLIC TOML_HEADER_ONLY=1 TOML_EXCEPTIONS=0)

add_executable(vqrvfy_cli cli/main.cc)
set_target_properties(vqrvfy_cli PROPERTIES OUTPUT_NAME vqrvfy)
# --version: the same version the library reports.
target_compile_definitions(vqrvfy_cli PRIVATE VQRVFY_VERSION="${PROJECT_VERSION}")
target_link_libraries(vqrvfy_cli PRIVATE vqrvfy_cli_lib)
