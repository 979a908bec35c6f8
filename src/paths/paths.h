// The names of files on the system: the output name that quarn forms from its argument, and
// whether a name is a directory or the same file as another. Shared by quarn and quarn-check,
// which must agree on which file quarn would write. The two questions to the file system are
// the platform module's (platform/files.h), which asks each system in its own way: on POSIX the C
// library's stat, so that a run of quarn loads the C library alone.
#pragma once

#include <cstddef>

#include "../platform/files.h"

// Room for the output name: longer arguments name no file the system would open.
constexpr std::size_t NAME_SIZE = 4096;

// Forms the output name: the argument with its last three bytes replaced by 't', 'e', 'x' (an
// argument of fewer bytes gets as many of the last of those letters). False when the argument
// does not fit `size` bytes.
bool make_output_name(const char* argument, char* name, std::size_t size);
