// Tape time: the playing times that track lines carry, each side's total, and which cassette the
// lists fit. Owns the rule for what is a time (the duration reader), the notes that the reading
// leaves beside the label data (the time in a line's inline comment, each list line's physical
// line, the tape that a "% tape: C60" comment line names), and the tape lengths with their
// leader. The reading itself stays with the datafile module, watched through its observer;
// what is shown to the user, and how, is up to the programs.
#pragma once

#include <cstddef>

#include "../datafile/datafile.h"

// A text that holds no time.
constexpr long NO_TIME = -1;

// A time found at the end of a text.
struct Duration {
    bool found;
    long seconds;       // NO_TIME when nothing was found
    std::size_t start;  // the byte where the time, or the bracket around it, begins
};

// The time at the end of the `length` bytes at `text` (Shift-JIS, read as the Japanese TeX pairs
// its bytes), blanks after it allowed: m:ss, mm:ss or h:mm:ss; 4'32" or 4'32''; 4分32秒; with
// full-width digits, colon and primes too; optionally in brackets, (4:32) [4:32] and their
// full-width forms. Seconds (and the minutes of h:mm:ss) run from 00 to 59. A time without
// brackets begins the text or follows a blank (space, tab, full-width space, TeX's '~'); a
// bracketed one may follow anything. Nothing else is a time.
Duration read_duration(const char* text, std::size_t length);
// The same for a NUL-terminated text.
Duration read_duration(const char* text);

// The minutes of a tape named "C60" (a 'C' or 'c' and 1 to 3 digits, blanks around it), both
// sides together; 0 when `text` names no tape.
int read_tape_name(const char* text);

// The comment line that names a tape of `minutes` ("% tape: C60"), as read_tape_name and the
// reading's notes read it back, into `text` (line end not included).
void format_tape_line(int minutes, char* text, std::size_t size);

// What the reading tells of one list line besides its text.
struct LineNote {
    long line;          // its physical line, from 1
    long comment_time;  // the time at the end of its inline comment, or NO_TIME
};

// What the reading of a data file tells of its times, beside the label data. The lists' notes
// are kept per entry, as the directives fill the entries: a later list replaces them.
struct TimeNotes {
    LineNote entries[2][MAX_ENTRIES];
    long tape_line;             // the last comment line of the form "% tape: ...", 0 for none
    int tape_minutes;           // the tape it names, 0 when it names none
    char tape_text[LINE_SIZE];  // that line as written, line end dropped

    // The watching: the stream read (which counts the physical lines) and its last piece.
    const InputStream* in;
    char piece[LINE_SIZE];
    int piece_length;
    const InputObserver* next;  // watches the same reading, or null
};

// Puts `notes` into its empty state, before a reading.
void init_time_notes(TimeNotes& notes);
// The observer that fills `notes` from the reading of `in` and passes everything on to `next`
// (null for none), so that the reading can be watched for other ends too.
InputObserver time_observer(TimeNotes& notes, const InputStream& in, const InputObserver* next);

// A data file's label data and its time notes.
struct TimedLabel {
    LabelData data;
    TimeNotes notes;
};

// Reads the whole data file from `in` into `label`, as quarn reads it. False on a read error.
bool read_timed_label(InputStream& in, TimedLabel& label);

// The time of list entry `index` of `side`: the time in its inline comment if it has one (so a
// time can count without being printed, or correct the printed one), else the time at the end
// of its printed text, else NO_TIME. `notes` may be null: then only printed times count. The
// label data is taken as read, before prepare_track_lines puts the spacing before the texts.
long entry_time(const LabelData& data, int side, int index, const TimeNotes* notes);
// True for an entry that prints nothing (its text is empty or blanks only) and has no time: a
// spacer, which needs no time.
bool is_spacer(const LabelData& data, int side, int index, const TimeNotes* notes);

// The times of one side.
struct SideTime {
    int lines;      // the side's lines, spacers left out
    int untimed;    // of them those without a time
    long seconds;   // the total of those with one
};

// The times of `side` of `data` (SIDE_A or SIDE_B); `notes` as for entry_time.
SideTime side_time(const LabelData& data, int side, const TimeNotes* notes);
// The first entry of `side` at which the timed total passes `side_seconds`, or -1.
int entry_past(const LabelData& data, int side, const TimeNotes* notes, long side_seconds);

// The standard cassettes, shortest first, in minutes of both sides.
constexpr int STANDARD_TAPES[] = {46, 54, 60, 64, 74, 90, 100, 120};
constexpr int STANDARD_TAPE_COUNT = sizeof STANDARD_TAPES / sizeof STANDARD_TAPES[0];
// The blank tape at the start of each side, before the first track.
constexpr long DEFAULT_LEADER_SECONDS = 10;

// The tape that the user names for a data file, and the leader: what its sides are measured
// against.
struct TapeChoice {
    int minutes;            // 0: none named
    long leader_seconds;
};
constexpr TapeChoice NO_TAPE_CHOICE = {0, DEFAULT_LEADER_SECONDS};

// The seconds that one side of a tape of `tape_minutes` holds after a leader of
// `leader_seconds`; 0 when the leader takes it all.
long tape_side_seconds(int tape_minutes, long leader_seconds);
// The shortest standard tape whose sides each hold `longest_side` seconds after the leader;
// 0 when even the longest does not.
int shortest_tape(long longest_side, long leader_seconds);

// The tape that a data file's sides are measured against: the one `choice` names, else the one
// its "% tape:" line names, else the shortest standard tape whose sides hold `longest_side`
// seconds (the longest standard tape when none does).
int tape_for(const TimeNotes& notes, const TapeChoice& choice, long longest_side);

// What can be done about a side that runs over a tape.
struct OverAdvice {
    int tape_minutes;   // the shortest standard tape whose sides hold both sides as they are, 0: none
    bool all_timed;     // every line of both sides has a time, so that tape holds them for certain
    int move_entry;     // the side's shortest timed entry that the other side has room for, -1: none
    long move_seconds;  // its time
    long move_line;     // its physical line, 0 when no notes were given
    long other_room;    // what the other side has to spare; only when move_entry is one
};

// The advice for `side` of `data`, which runs over `side_seconds` (one side of the tape it is
// measured against): a tape that holds both sides, and a track to move only when the other side
// is timed in full and has room for it. `notes` as for entry_time.
OverAdvice advise_over(const LabelData& data, int side, const TimeNotes* notes, long side_seconds,
                       long leader_seconds);

// What a side's times say of a tape.
enum TapeFit {
    TAPE_FITS,      // every line has a time, and the total fits
    TAPE_OVER,      // the timed total alone runs over
    TAPE_UNKNOWN,   // the timed total fits, but some line has no time
};

// How `side` fits `side_seconds`.
TapeFit fit_side(const SideTime& side, long side_seconds);

// Writes `seconds` (0 or more) as "m:ss", or "h:mm:ss" from an hour on, into `text`.
void format_duration(long seconds, char* text, std::size_t size);
