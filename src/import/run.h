// One run of quarn-import: the sources read from their files, folders and standard input, the
// tracks merged and split, the data file written whole and checked as quarn-check would, every
// message on standard error. The readers themselves are pure (import.h); the options are read by
// the entry (main.cpp).
#pragma once

#include <string>
#include <vector>

#include "import.h"

#include "shell/shell.h"

// The exit statuses, the family's: done; done with findings or with lines not understood (or
// nothing understood, and nothing written); a source that cannot be read or an output that
// cannot be written.
constexpr int IMPORT_DONE = EXIT_DONE;
constexpr int IMPORT_FINDINGS = EXIT_FINDINGS;
constexpr int IMPORT_TROUBLE = EXIT_NOT_WRITTEN;

struct ImportOptions {
    std::string output;         // empty: the first source's name with .DAT; "-": standard output
    bool force = false;         // replace an existing output
    TapeChoice tape = NO_TAPE_CHOICE;
    SplitRequest split;
    std::string title;          // UTF-8 on a UTF-8 system, else in the local code page
    SourceKind format = SOURCE_GUESS;
    std::vector<std::string> sources;   // "-" for standard input
};

// Runs the import and returns its exit status.
int run_import(const ImportOptions& options);
