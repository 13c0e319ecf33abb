# Writes vqrvfy.pc for the prefix being installed to; run by the install
# step (cmake/install.cmake), which sets the VQRVFY_PC_* variables.
foreach(dir LIBDIR INCLUDEDIR)
  # A folder given as an absolute path stays as it is.
  if(IS_ABSOLUTE "${VQRVFY_PC_${dir}}")
    set(VQRVFY_PC_FULL_${dir} "${VQRVFY_PC_${dir}}")
  else()
    set(VQRVFY_PC_FULL_${dir} "\${prefix}/${VQRVFY_PC_${dir}}")
  endif()
endforeach()
set(VQRVFY_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
configure_file("${VQRVFY_PC_TEMPLATE}" "${VQRVFY_PC_FILE}" @ONLY)
