// Runs quarn: the command line, the two files, the console texts and the exit status. The only
// module that writes to the console (through the platform's console writer) or opens files;
// reading, preparing and writing the label are the other modules' work, called here in their
// fixed order.
#pragma once

#include <cstddef>

#include "../datafile/datafile.h"
#include "../tex/tex.h"

// Reads the whole data file from `in` into `data` and prepares its track lines, as quarn does
// before it writes. False when the data file could not be read to its end.
bool read_label(InputStream& in, LabelData& data);

// Reads the whole data file from `in`, prepares the track lines and the geometry and writes the
// document to `out`, with `argument` in its header. False, and nothing written, when the data
// file could not be read to its end.
bool convert_label(InputStream& in, const char* argument, TexWriter& out);

// Writes the Shift-JIS `text` in UTF-8 into `out` (of `out_size` bytes, with its NUL), through
// the CP932 table. False when a byte makes no character or the text does not fit.
bool sjis_to_utf8(const char* text, char* out, std::size_t out_size);

// The program: returns the exit status (1 for the early ends, 0, or -1 when the output file
// could not be written or closed).
int run_quarn(int argc, char** argv);
