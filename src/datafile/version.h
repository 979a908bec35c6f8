// The version of quarn and its companions, from one place: the build passes project()'s VERSION
// in CMakeLists.txt as QUARN_VERSION. quarn shows it in its banner and usage, in the document's
// header and on the card's stamp; the companions show it for --version.
#pragma once

#ifndef QUARN_VERSION
#error "QUARN_VERSION comes from the build: configure with CMake"
#endif

constexpr char VERSION_TEXT[] = QUARN_VERSION;
