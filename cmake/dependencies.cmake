# What the programs take from the system beyond the compiler and its libraries, and what the
# build does without it. Only threads are required; the rest leave a part out with a warning:
#   TagLib (Debian: libtag1-dev, pkg-config): without it quarn-import reads no audio files.
#     Sets QUARN_IMPORT_AUDIO_SOURCE (audio_taglib.cpp or audio_none.cpp) and TAGLIB_FOUND.
#   Boost.Beast and nlohmann's JSON, both header-only (Debian: libboost-dev, nlohmann-json3-dev):
#     without them quarn-studio, its fuzz target and its tests are left out. Sets QUARN_WITH_STUDIO
#     and QUARN_STUDIO_HEADERS (the folder of links that a cross build sees them through, or empty).

find_package(Threads REQUIRED)

# Audio files are read with TagLib where the build has it; QUARN_IMPORT_AUDIO=OFF builds without it
# even where it is there: a package for a release whose TagLib has another soname (Debian 13 has
# libtag2 only) is made so.
set(QUARN_IMPORT_AUDIO_SOURCE src/import/audio_none.cpp)
if(QUARN_TAGLIB_POSSIBLE AND QUARN_IMPORT_AUDIO)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(TAGLIB IMPORTED_TARGET taglib)
  endif()
  if(TAGLIB_FOUND)
    set(QUARN_IMPORT_AUDIO_SOURCE src/import/audio_taglib.cpp)
  else()
    message(WARNING "TagLib not found (Debian: apt-get install libtag1-dev pkg-config): quarn-import reads no audio files")
  endif()
endif()

# The headers are looked for in the build machine's /usr/include even in a cross build; there
# they are seen through a folder that holds only links to them, so that no other header of the
# build machine's /usr/include comes in.
find_path(QUARN_BOOST_INCLUDE boost/beast.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
find_path(QUARN_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
set(QUARN_WITH_STUDIO ON)
set(QUARN_STUDIO_HEADERS)
set(quarn_studio_missing)
if(NOT QUARN_BOOST_INCLUDE)
  list(APPEND quarn_studio_missing "Boost.Beast")
endif()
if(NOT QUARN_JSON_INCLUDE)
  list(APPEND quarn_studio_missing "nlohmann's JSON")
endif()
if(quarn_studio_missing)
  set(QUARN_WITH_STUDIO OFF)
  list(JOIN quarn_studio_missing " and " quarn_studio_missing)
  message(WARNING "${quarn_studio_missing} not found (Debian: apt-get install libboost-dev nlohmann-json3-dev): quarn-studio is left out, and its tests")
elseif(CMAKE_CROSSCOMPILING)
  set(QUARN_STUDIO_HEADERS ${PROJECT_BINARY_DIR}/studio-headers)
  file(MAKE_DIRECTORY ${QUARN_STUDIO_HEADERS})
  file(CREATE_LINK ${QUARN_BOOST_INCLUDE}/boost ${QUARN_STUDIO_HEADERS}/boost SYMBOLIC)
  file(CREATE_LINK ${QUARN_JSON_INCLUDE}/nlohmann ${QUARN_STUDIO_HEADERS}/nlohmann SYMBOLIC)
endif()
