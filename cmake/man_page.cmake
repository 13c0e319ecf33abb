# vqrvfy.1, the command's manual page, made by help2man from the built
# command's own --help and --version (through help2man_view.sh), so that it
# never says other than the command does. Installed gzip-compressed, as
# Debian keeps manual pages.
find_program(VQRVFY_HELP2MAN help2man)
if(NOT VQRVFY_HELP2MAN)
  if(VQRVFY_CI)
    message(FATAL_ERROR "help2man not found, and CI=$ENV{CI} needs the manual page "
                        "(apt-get install help2man)")
  endif()
  message(STATUS "help2man not found: the manual page vqrvfy.1 is not made "
                 "(apt-get install help2man)")
  return()
endif()

set(VQRVFY_MAN ${CMAKE_CURRENT_BINARY_DIR}/vqrvfy.1)
add_custom_command(
  OUTPUT ${VQRVFY_MAN} ${VQRVFY_MAN}.gz
  COMMAND ${CMAKE_COMMAND} -E env VQRVFY_BIN=$<TARGET_FILE:vqrvfy_cli>
          ${VQRVFY_HELP2MAN} --no-info --section=1
          "--name=verify a data file for submission to QDA"
          --output=${VQRVFY_MAN} ${CMAKE_CURRENT_LIST_DIR}/help2man_view.sh
  COMMAND gzip -9 -n -k -f ${VQRVFY_MAN}
  DEPENDS vqrvfy_cli ${CMAKE_CURRENT_LIST_DIR}/help2man_view.sh
  COMMENT "Making the manual page vqrvfy.1 with help2man"
  VERBATIM)
add_custom_target(vqrvfy_man ALL DEPENDS ${VQRVFY_MAN} ${VQRVFY_MAN}.gz)
install(FILES ${VQRVFY_MAN}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT command)
