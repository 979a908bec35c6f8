// Looks for a data file's silent traps before anything is printed: lines that quarn reads
// otherwise than they look, values that do not mean what they seem, bytes that the Japanese
// LaTeX system will not print as meant, texts that do not fit their boxes, and sides that run
// over their tape. Owns the checks and the wording of the findings: the store and sinks
// (findings.h), the watching of the reading and the checks on the final label data (run.h),
// the checks on a text (texts.h), the fit checks (fit.h) on the width model (metrics.h), and
// the tape times and the --times report (times.h). The reading itself stays with the datafile
// module, watched through its observer; the card's measures come from the layout module; the
// CP932 table (for findings shown in UTF-8) and the rule that tells UTF-8 from the convert
// module; the track times from the tapetime module.
// Opening the files, the console and the exit status are up to the entry (main.cpp).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "../tapetime/tapetime.h"
#include "findings.h"

// How a data file read from standard input is named in its findings.
constexpr char STDIN_NAME[] = "(standard input)";

// Checks the data file open in `file` (binary mode, at its start; it may be a pipe) and known
// as `name`, the output name included, and writes its findings to `out` in line order. False,
// with nothing written, when the file cannot be read to its end. The sides' timed totals are
// measured against the tape that `tape` names, else the one the file's "% tape:" line names.
bool check_data_file(std::FILE* file, const char* name, FindingSink& out, const TapeChoice& tape = NO_TAPE_CHOICE);

// Checks the data file `bytes` (Shift-JIS, as the label module takes a file) known as `name`, the
// output name too when `named_file`, and writes the findings to `out` in line order.
void check_data_bytes(const std::string& bytes, const char* name, bool named_file, FindingSink& out,
                      const TapeChoice& tape = NO_TAPE_CHOICE);
// Checks the data file `bytes` (Shift-JIS, as check_data_bytes takes them; no file name to
// check) and leaves its findings, each with the fix its advice names, in `findings`.
void check_data_findings(const std::string& bytes, FindingList& findings, const TapeChoice& tape = NO_TAPE_CHOICE);
// Checks `size` bytes at `bytes` as the data file `name` (everything but the output name,
// which needs a file) and writes the findings to `out` in line order.
void check_data_memory(const void* bytes, std::size_t size, const char* name, FindingSink& out,
                       const TapeChoice& tape = NO_TAPE_CHOICE);
