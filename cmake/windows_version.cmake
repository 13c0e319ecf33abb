# vqrvfy.dll's version: a version resource compiled in with windres, and
# vqrvfy-version.txt beside the DLL, from which scripts/windows_kit.sh names
# the kit. Both follow PROJECT_VERSION (MAJOR.MINOR.PATCH).
enable_language(RC)
configure_file(${CMAKE_CURRENT_LIST_DIR}/vqrvfy.rc.in
               ${CMAKE_CURRENT_BINARY_DIR}/vqrvfy.rc @ONLY)
target_sources(vqrvfy_shared PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/vqrvfy.rc)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/vqrvfy-version.txt
     CONTENT "${PROJECT_VERSION}\n")
