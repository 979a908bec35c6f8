// One check of one data file: the run record that every part of the check works on (its findings,
// what the watching of the reading knows so far, the label data being read, the input stream),
// and the watching itself, which follows quarn's reader piece by piece, value line by value line
// and directive line by directive line without changing what it reads.
#pragma once

#include <cstdint>

#include "../datafile/datafile.h"
#include "../tapetime/tapetime.h"
#include "findings.h"
#include "fit.h"
#include "texts.h"

constexpr int PIECE_SIZE = LINE_SIZE - 1;   // the most that one read delivers

enum Capacity { CAPACITY_NONE, CAPACITY_LIST_A, CAPACITY_LIST_B, CAPACITY_TITLE };

struct TextNotes {
    TextNote title[2];
    TextNote entry[2][MAX_ENTRIES];
    TextNote date;
    TextNote bias;
    TextNote nr;
    TextNote source;
};

struct CheckRun {
    FindingList findings;

    // The physical line of the last piece, and what is known of that line so far.
    long line = 0;
    const DataLine* value_read = nullptr;   // the value line being watched, as the reader delivered it
    bool mid_line = false;      // the last piece did not end its physical line
    int piece_index = 0;        // of the last piece within its physical line
    long line_bytes = 0;        // line end not counted
    bool line_is_comment = false;
    bool nul_seen = false;
    char rest_start[QUOTE_SIZE] = {};   // the start of the second piece of a long line
    bool split_pending = false; // the last piece ended in the lead byte of a character cut in two
    unsigned char split_lead = 0;
    bool piece_split = false;   // the last piece is the first half of such a cut
    char piece[LINE_SIZE] = {}; // the last piece as read, NUL bytes kept
    int piece_length = 0;

    // The directive line being carried out.
    char directive[LINE_SIZE] = {};
    long directive_line = 0;
    unsigned char selected = 0;         // the letter of the directive that it started, 0 for none
    Capacity capacity = CAPACITY_NONE;  // the directive stopped because it was full
    Capacity spill = CAPACITY_NONE;     // the full list or title whose surplus lines are being read
    bool spilling = false;
    bool first_spilled = false; // this directive line is the first surplus line of a full block
    bool spilled = false;       // it is a later one
    int idle_finding = -1;      // the finding on the first of a run of directive lines that do nothing
    int idle_after = 0;         // how many more lines that run has
    long idle_last_line = 0;

    // What the label data's texts came from, and what the reading knew of them.
    TextSources sources = {};
    TextNotes notes = {};
    long title_directive_line = 0;      // of the album title in force
    bool title_two_lines = false;       // it has a second line, which prints while no later title has one
    char earlier_title_second[QUOTE_SIZE] = "";  // the start of that line, as the findings quote it
    long list_directive_line[2] = {};   // of the list in force on each side
    long setting_line[SETTING_SEAL_HEIGHT + 1] = {};  // of the settings line in force for each field
    bool any_directive = false;         // some line started a directive

    LabelData data = {};
    TimeNotes times = {};                   // the track times and the tape, read beside the label data
    TapeChoice tape = NO_TAPE_CHOICE;       // the tape and leader that the command line names
    InputStream in = {};
};

// The observer that watches `run.in` for `run`.
InputObserver watch_observer(CheckRun& run);
// Before and after the directive line `line` is carried out.
void begin_directive_line(CheckRun& run, const char* line);
void end_directive_line(CheckRun& run, const char* line);
// After the last directive line: closes what is still open.
void finish_watch(CheckRun& run);

// The checks on the final label data, on what quarn will draw (printed.cpp): every printed text,
// the data fields that the case never prints, the traps of numbering, the seal's measures.
void check_printed_label(CheckRun& run);
