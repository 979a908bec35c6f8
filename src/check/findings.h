// The findings of one check: the store that keeps them until the data file is read (so that they
// come out in line order, whatever order the checks make them in) and the sinks they go to.
// Owns the line format "FILE:LINE: warning: MESSAGE" and the tally of the findings past the limit.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// Where the findings of one data file go: an open stream, or a block of memory (for tests).
// Each finding is one line, "FILE:LINE: warning: MESSAGE", LINE the physical line from 1.
struct FindingSink {
    std::FILE* file;            // null when writing to memory
    char* memory;
    std::size_t memory_size;
    std::size_t memory_used;    // the text in memory is kept NUL-terminated
    int count;                  // findings written
    bool utf8;                  // quotes in UTF-8, not in the data file's Shift-JIS
};

// Sets `out` up to write to the open stream `file`, the quotes in UTF-8 when `utf8`.
void open_finding_file(FindingSink& out, std::FILE* file, bool utf8 = false);
// Sets `out` up to write into `size` bytes at `memory`; what does not fit is dropped.
void open_finding_memory(FindingSink& out, char* memory, std::size_t size);

// The most findings that one file shows; the rest are counted in one last finding.
constexpr int MAX_FINDINGS = 400;
// The longest message, its NUL included.
constexpr std::size_t MESSAGE_SIZE = 1024;

// What a finding's own advice does, for a program that offers it as a click: a settings line
// set to a value, or the tape named. The message says the same in words.
enum FixKind {
    FIX_NONE,
    FIX_SETTING,    // the settings line of `key` (' s 2': 's') set to `value`
    FIX_TAPE,       // the "% tape:" line naming a tape of `value` minutes
};

struct FindingFix {
    FixKind kind = FIX_NONE;
    char key = 0;
    int value = 0;
};

struct Finding {
    long line;
    std::string message;
    FindingFix fix;
};

struct FindingList {
    std::vector<Finding> items;
    int dropped = 0;
    long first_dropped_line = 0;
};

// Adds a finding on `line` and returns its index, or -1 when there was no room for it.
int add_finding(FindingList& findings, long line, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Adds to the end of a finding's message, as far as MESSAGE_SIZE allows; -1 is no finding.
void extend_finding(FindingList& findings, int index, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Gives the fix to the finding `index` (as add_finding returned it); -1 is no finding.
void set_finding_fix(FindingList& findings, int index, const FindingFix& fix);
// The findings in line order, as write_findings writes them, the tally of those past the limit
// last (with no fix).
std::vector<Finding> ordered_findings(const FindingList& findings);
// Writes the findings of the file `name` to `out`, in line order.
void write_findings(const FindingList& findings, const char* name, FindingSink& out);
