// Runs quarn: the command line, the two files, the console texts and the exit status. The only
// module that writes to the console or opens files; reading, preparing and writing the label
// are the other modules' work, called here in their fixed order.
#pragma once

#include <cstddef>

#include "../datafile/datafile.h"
#include "../tex/tex.h"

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

// Reads the whole data file from `in`, prepares the track lines and the geometry and writes the
// document to `out`, with `argument` in its header. False, and nothing written, when the data
// file could not be read to its end.
bool convert_label(InputStream& in, const char* argument, TexWriter& out);

// The program: returns the exit status (1 for the early ends, 0, or -1 when the output file
// could not be written or closed).
int run_quarn(int argc, char** argv);
