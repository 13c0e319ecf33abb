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
set(CPACK_PACKAGE_VENDOR "vqrvfy")
set(CPACK_PACKAGE_CONTACT "vqrvfy maintainers <vqrvfy@localhost>")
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
