# The platform: the one place that tells Windows from POSIX. It decides and sets variables; every
# other file of the build reads them and never asks WIN32 itself:
#   QUARN_SYSTEM             windows or posix: picks each library's *_windows.cpp or *_posix.cpp file
#   QUARN_UNDER_WINE         the tests run the programs under Wine (a cross build)
#   QUARN_MAN_FORM           page (installed as man pages) or text (packed as text, by groff)
#   QUARN_ARCHIVE            zip (the Windows release zip) or tgz: what cpack packs
#   QUARN_LINK_OPTIONS       what every program is linked with here (cmake/compiler.cmake)
#   QUARN_TAGLIB_POSSIBLE    quarn-import may read audio files through TagLib here
#   QUARN_SYSTEM_LIBS        the system's libraries for the studio's random key and browser
#   QUARN_SOCKET_LIBS, QUARN_SOCKET_DEFINES   the system's sockets, for the studio's HTTP side
# It also sets the default build type, which differs.
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:--as-needed" QUARN_LINKER_AS_NEEDED)

if(WIN32)
  set(QUARN_SYSTEM windows)
  set(QUARN_UNDER_WINE ${CMAKE_CROSSCOMPILING})
  # What the release archive carries: optimised programs, their symbols stripped on packing.
  set(quarn_default_build_type Release)
  # The programs run from wherever they are unpacked: no runtime DLLs to carry beside them.
  set(QUARN_LINK_OPTIONS -static)
  set(QUARN_MAN_FORM text)
  set(QUARN_ARCHIVE zip)
  # The Windows build has no TagLib, and reads no audio files.
  set(QUARN_TAGLIB_POSSIBLE OFF)
  set(QUARN_SYSTEM_LIBS bcrypt shell32)
  set(QUARN_SOCKET_LIBS ws2_32 mswsock)
  set(QUARN_SOCKET_DEFINES _WIN32_WINNT=0x0601)
else()
  set(QUARN_SYSTEM posix)
  set(QUARN_UNDER_WINE OFF)
  set(quarn_default_build_type RelWithDebInfo)
  # A run of quarn loads the C library alone, as cat does: nothing in quarn calls into the
  # shared C++ runtime, and the linker records only the libraries a program calls (the default
  # of some toolchains, not of all).
  set(QUARN_LINK_OPTIONS)
  if(QUARN_LINKER_AS_NEEDED)
    set(QUARN_LINK_OPTIONS LINKER:--as-needed)
  endif()
  set(QUARN_MAN_FORM page)
  set(QUARN_ARCHIVE tgz)
  set(QUARN_TAGLIB_POSSIBLE ON)
  set(QUARN_SYSTEM_LIBS)
  set(QUARN_SOCKET_LIBS)
  set(QUARN_SOCKET_DEFINES)
endif()
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE ${quarn_default_build_type})
endif()
