# Read by cpack for each generator it runs (CPACK_PROJECT_CONFIG_FILE). The Windows zip is
# checked to be a Release build, it and the Debian package to hold quarn-studio; only the Debian
# package is changed here: a Release build for /usr, its folders 0755 (stage.cmake strips the
# programs).
# The Windows zip carries optimised programs (stripped as they are packed), never a build with
# debugging information.
if(CPACK_GENERATOR STREQUAL "ZIP" AND NOT CPACK_QUARN_BUILD_TYPE STREQUAL "Release")
  message(FATAL_ERROR "the Windows zip is made from a Release build, and this build is "
    "'${CPACK_QUARN_BUILD_TYPE}': cmake -B build-win --toolchain cmake/mingw-w64-x86_64.cmake "
    "(Release is its default), then cpack in build-win")
endif()
# The zip's README and the package's description name quarn-studio, which a build without its
# headers leaves out.
if(CPACK_GENERATOR MATCHES "^(ZIP|DEB)$" AND NOT CPACK_QUARN_WITH_STUDIO)
  message(FATAL_ERROR "this build has no quarn-studio (Boost.Beast and nlohmann's JSON were not "
    "found): apt-get install libboost-dev nlohmann-json3-dev, configure again, then cpack")
endif()
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
# quarn-sheet has the template folder of CMAKE_INSTALL_PREFIX built in, and a package holds no
# debugging information: anything else would be a package that lies about itself.
if(NOT CPACK_QUARN_BUILD_TYPE STREQUAL "Release" OR NOT CPACK_QUARN_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "the Debian package is made from a Release build for /usr, and this build "
    "is '${CPACK_QUARN_BUILD_TYPE}' for ${CPACK_QUARN_INSTALL_PREFIX}: "
    "cmake -B build-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr, "
    "then cpack -G DEB in build-deb")
endif()
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
