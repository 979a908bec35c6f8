// quarn-check's tape times: the findings of a normal check on them (a side that runs over the
// tape named for it, a "% tape:" line that names no tape), and the --times report of each side's
// total, untimed lines and tape, as an aligned table or as tab-separated values. The times and
// tapes themselves come from the tapetime module.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "../tapetime/tapetime.h"
#include "findings.h"

// Adds a finding when the data file's last "% tape:" line names no tape.
void check_tape_line(FindingList& findings, const TimeNotes& notes);
// Adds a finding, on the first line past the end of the tape, for each side whose timed total
// runs over the tape that `choice` or the file's "% tape:" line names; nothing when neither
// names one. The tape line's own finding too.
void check_tape_time(FindingList& findings, const LabelData& data, const TimeNotes& notes, const TapeChoice& choice);

// Reads the `size` bytes at `bytes` as a data file into `label`, as quarn reads it.
void read_timed_memory(const void* bytes, std::size_t size, TimedLabel& label);

// One side of one data file in the --times report.
struct TimesRow {
    std::string file;
    char side;              // 'A' or 'B'
    SideTime time;
    int tape_minutes;       // the tape the side is measured against
    long tape_seconds;      // what a side of it holds after the leader
    TapeFit fit;
    OverAdvice advice;      // what to do when the side runs over
};

// Adds the rows of side A and side B of the data file `name`, read into `label`, measured
// against the tape that tape_for gives.
void add_times_rows(std::vector<TimesRow>& rows, const char* name, const TimedLabel& label, const TapeChoice& choice);
// True when every row's side is timed in full and fits its tape.
bool all_sides_fit(const std::vector<TimesRow>& rows);

// Writes `rows` to `out` as a table with a heading line, its columns aligned.
void write_times_table(std::FILE* out, const std::vector<TimesRow>& rows);
// Writes `rows` to `out` as tab-separated values with a heading line, the times in seconds.
void write_times_tsv(std::FILE* out, const std::vector<TimesRow>& rows);
