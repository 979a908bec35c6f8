// The names of files on the system: the output name that quarn forms from its argument, and
// whether a name is a directory or the same file as another. Shared by quarn and quarn-check,
// which must agree on which file quarn would write. The file system is asked through stat on
// POSIX systems (so that a run of quarn loads the C library alone) and std::filesystem on Windows.
#pragma once

#include <cstddef>

// Room for the output name: longer arguments name no file the system would open.
constexpr std::size_t NAME_SIZE = 4096;

// Forms the output name: the argument with its last three bytes replaced by 't', 'e', 'x' (an
// argument of fewer bytes gets as many of the last of those letters). False when the argument
// does not fit `size` bytes.
bool make_output_name(const char* argument, char* name, std::size_t size);

// True when `name` names a directory.
bool is_directory(const char* name);
// True when both names exist and name the very same file (the same file system and file number,
// so links and letter case that the file system ignores count too).
bool names_same_file(const char* name, const char* other);
