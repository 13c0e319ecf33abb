# What `cmake --install` puts where (GNUInstallDirs), in three components
# that the Debian packages follow (cmake/debian_packages.cmake):
#   runtime      libvqrvfy.so.1.0.0 and its soname link libvqrvfy.so.1
#   development  vqrvfy.h, the link libvqrvfy.so, the CMake package
#                (vqrvfy::vqrvfy) and vqrvfy.pc
#   command      the command vqrvfy and its manual page
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VQRVFY_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/vqrvfy)

# The library, as find_package users link it: vqrvfy::vqrvfy, with the
# folder of vqrvfy.h. Hosts that dlopen it ask for libvqrvfy.so.1.
set_target_properties(vqrvfy_shared PROPERTIES EXPORT_NAME vqrvfy)
install(TARGETS vqrvfy_shared EXPORT vqrvfyTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
                NAMELINK_COMPONENT development
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/include/vqrvfy.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)

install(EXPORT vqrvfyTargets NAMESPACE vqrvfy:: DESTINATION ${VQRVFY_CMAKE_DIR}
        COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/vqrvfyConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/vqrvfyConfig.cmake
                              INSTALL_DESTINATION ${VQRVFY_CMAKE_DIR})
# The soname changes with the major version, and so may the interface.
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vqrvfyConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vqrvfyConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/vqrvfyConfigVersion.cmake
        DESTINATION ${VQRVFY_CMAKE_DIR} COMPONENT development)

# vqrvfy.pc names the prefix it is installed under, which `cmake --install
# --prefix` and packaging choose only then: it is written at install time.
set(VQRVFY_PC_FILE ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/vqrvfy.pc)
install(CODE "
  set(VQRVFY_PC_TEMPLATE \"${CMAKE_CURRENT_LIST_DIR}/vqrvfy.pc.in\")
  set(VQRVFY_PC_FILE \"${VQRVFY_PC_FILE}\")
  set(VQRVFY_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(VQRVFY_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(VQRVFY_PC_VERSION \"${PROJECT_VERSION}\")
  include(\"${CMAKE_CURRENT_LIST_DIR}/write_pc.cmake\")"
  COMPONENT development)
install(FILES ${VQRVFY_PC_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)

# The command finds the library installed beside it in any prefix, without
# LD_LIBRARY_PATH or ldconfig; the Debian packages need no RUNPATH (their
# library is in the system's own folder), and Debian's policy forbids one.
if(NOT VQRVFY_DEBIAN_PACKAGES)
  # One RUNPATH for the build and the install, so that nothing is edited in
  # place at install: CMake's in-place edit pads the build's RUNPATH with an
  # empty entry, which the loader takes for the current folder. In the
  # build, the library is beside the command ($ORIGIN); installed, in
  # ../LIBDIR, found first.
  set_target_properties(vqrvfy_cli PROPERTIES
                        INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}:$ORIGIN"
                        BUILD_WITH_INSTALL_RPATH ON)
endif()
install(TARGETS vqrvfy_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT command)
include(${CMAKE_CURRENT_LIST_DIR}/man_page.cmake)
