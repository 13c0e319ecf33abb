# The Debian packages, one per install component (cmake/install.cmake), as
# Debian splits a library: `cpack` in a build configured with the prefix
# /usr, which scripts/package.sh does.
#   libvqrvfy1      the library (runtime)
#   libvqrvfy-dev   what building a host needs (development)
#   vqrvfy          the command and its manual page (command)
# dpkg-shlibdeps computes what each needs besides; the two others need the
# library of exactly their own version.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vqrvfy)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The vqrvfy developers")
set(CPACK_PACKAGE_CONTACT "The vqrvfy developers <vqrvfy@example.org>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development command)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The command's libvqrvfy.so.1 is found in this build; what it needs is the
# exact dependency below, not what dpkg-shlibdeps would make of it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_CURRENT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
# A shlibs file, so that packages built against the library depend on it.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The install step runs with the real prefix (/usr) and a staging DESTDIR,
# so that what it writes at install time (vqrvfy.pc) names /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

# What Debian asks of every package: its copyright (machine-readable, the
# MIT licence of LICENSE) and changelog in /usr/share/doc/PACKAGE, and for
# the library the ldconfig trigger rather than ldconfig calls in maintainer
# scripts. Only in a build for the packages (scripts/package.sh), so that
# `cmake --install` puts just the product's files in a prefix.
if(VQRVFY_DEBIAN_PACKAGES)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in
                 ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
    COMMAND gzip -9nc ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog
            > ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog)
  add_custom_target(vqrvfy_debian_changelog ALL
                    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz)
  foreach(component_package runtime:libvqrvfy1 development:libvqrvfy-dev command:vqrvfy)
    string(REPLACE ":" ";" pair ${component_package})
    list(GET pair 0 component)
    list(GET pair 1 package)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
                  ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  endforeach()
  # CPack also writes a postinst and postrm that call ldconfig, which the
  # trigger makes needless: scripts/package.sh takes them out.
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
endif()

set(vqrvfy_exact "libvqrvfy1 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvqrvfy1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
string(CONCAT CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "QDA submission verification module\n"
    "The shared library libvqrvfy.so.1 that hosts load to check a provider's data\n"
    "file before it is submitted to the agency QDA, stamp it with the provider's\n"
    "identity and stage the upload file; its one entry is VQRVFY.")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvqrvfy-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${vqrvfy_exact}")
string(CONCAT CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "QDA submission verification module (development files)\n"
    "The C header vqrvfy.h, the link libvqrvfy.so, a CMake package\n"
    "(find_package(vqrvfy), target vqrvfy::vqrvfy) and a pkg-config file\n"
    "(vqrvfy) for building hosts of libvqrvfy.")
set(CPACK_DEBIAN_COMMAND_PACKAGE_NAME vqrvfy)
set(CPACK_DEBIAN_COMMAND_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_COMMAND_PACKAGE_DEPENDS "${vqrvfy_exact}")
string(CONCAT CPACK_COMPONENT_COMMAND_DESCRIPTION
    "QDA submission verification command\n"
    "The command vqrvfy verifies a data file for submission to QDA through\n"
    "libvqrvfy, fetching the FEIN table over FTP, FTPS or from a folder, checks\n"
    "the upload file it stages, edits the settings file FTPQDA.CFG and inspects\n"
    "data files.")
include(CPack)
