// quarn-catalog: the collection at a glance. Owns what the catalogue shows of a tape (its texts
// as the user wrote them, LaTeX markup shown plainly, the characters pLaTeX cannot print marked),
// the finding of data files and of the previews beside them, the web page and the spreadsheet
// file, and their escaping. Reading a data file is the datafile and layout modules' work, called
// in one place (read_label); the CP932 table and the UTF-8 reading are the convert library's, the
// files' reading and whole-or-nothing writing the platform module's, and the preview's name,
// by quarn's rule, the paths module's. The command line, the messages
// and the exit status are up to run.cpp.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "datafile/datafile.h"
#include "layout/layout.h"
#include "tapetime/tapetime.h"

// ---- what the catalogue shows of a text (text.cpp)

// A run of characters in UTF-8, and why pLaTeX cannot print it (null when it can).
struct TextPiece {
    std::string text;
    const char* trouble;
};

// A text of the data file as the catalogue shows it: pieces in order.
struct ShownText {
    std::vector<TextPiece> pieces;
};

// `sjis` (quarn's bytes, NUL-terminated) as the catalogue shows it: converted to UTF-8 through
// the CP932 table, the LaTeX markup of the documented set shown plainly (escaped specials as
// their characters, font and size commands and grouping braces dropped, spacing commands as a
// blank), blanks at both ends dropped; half-width katakana, double-byte codes outside JIS X 0208,
// control bytes and bytes that are no Shift-JIS character in pieces of their own with the reason.
ShownText show_text(const char* sjis);
// The text of every piece, joined.
std::string joined_text(const ShownText& text);
// True when some piece has a trouble.
bool has_trouble(const ShownText& text);
// The troubled pieces of `text` as "TEXT (REASON)", separated by "; ", appended to `list` (which
// may already hold some, then "; " first).
void list_troubles(const ShownText& text, std::string& list);

// A file name as the page shows it: on Windows converted from the active code page; then as it
// is when it is UTF-8, else read as Shift-JIS (a byte that is neither shows as "\xHH").
std::string shown_name(const std::string& name);
// `sjis` in UTF-8, markup and all, by quarn-convert's conversion (a byte that is no character
// shows as "\xHH").
std::string converted_text(const char* sjis);

// ---- a tape (tape.cpp)

struct TapeTrack {
    std::string number;     // the number text quarn gives it: "", "1." to "30."
    ShownText text;
    long seconds = NO_TIME; // its playing time, as the tapetime module reads it
};

struct Tape {
    std::string name;               // the data file, as given or found
    bool from_utf8 = false;         // a UTF-8 text, read as quarn-convert converts it
    ShownText title_lines[2];
    int title_count = 1;            // 1 or 2, as quarn prints them
    ShownText date, bias, nr, source;
    std::string case_name;          // UTF-8
    std::vector<TapeTrack> sides[2];    // the counted entries of side A and side B
    SideTime times[2] = {};         // each side's lines, untimed lines and timed total
    int tape_minutes = 0;           // the tape they are measured against; 0 when nothing is timed
    std::string preview;            // the PNG preview beside the data file, or empty
    std::string pdf;                // the PDF beside it, or empty
};

// Why a file is left out: LINE and COLUMN (0 where they do not apply) and the reason.
struct LoadFailure {
    long line = 0;
    long column = 0;
    std::string reason;
};

// What the reading of one data file gives the catalogue.
struct LabelReading {
    TimedLabel label;                   // the label data, track lines prepared, and its time notes
    CaseGeometry geometry;
    SideTime times[2];                  // each side's times, read before the track lines are prepared
    long seconds[2][MAX_ENTRIES];       // each counted entry's time, or NO_TIME
};

// Reads the data file `bytes` into `reading` as quarn does, with the track lines prepared, the
// case geometry for them, and the tracks' times. False on a read error.
bool read_label(const std::string& bytes, LabelReading& reading);

// The tape that the catalogue measures sides of `times` against (the tape that the notes' "%
// tape:" line names, else the shortest that holds them), 0 when no line has a time and no tape
// is named.
int shown_tape_minutes(const SideTime times[2], const TimeNotes& notes);
// A side's time as the catalogue shows it: "m:ss" when every line has a time, "at least m:ss, N
// untimed" when some have none, "" when none has.
std::string side_time_text(const SideTime& time);
// The tape and what the sides say of it, as quarn-check --times judges them: "C60, fits";
// "C60, side A 1:05 over"; "C60, not every line timed"; "" when the tape has no times.
std::string tape_text(const Tape& tape);

// Makes `tape` from the data file `bytes` (Shift-JIS, or a UTF-8 text that quarn-convert would
// convert). False, with the reason, when it is a UTF-8 text that does not convert or cannot be
// read. Sets neither `name` nor the previews.
bool read_tape(const std::string& bytes, Tape& tape, LoadFailure& failure);

// Reads the data file `name` into `tape`, with the preview and PDF that quarn-pdf writes beside
// it where they exist. False, with the reason, when it cannot be read.
bool load_tape(const std::string& name, Tape& tape, LoadFailure& failure);

// A directory entry that counts as a data file: a name ending in ".dat" in any letter case.
bool is_data_file_name(const std::filesystem::path& name);

// The data files that `argument` names: itself when it is no directory (even when it does not
// exist, so that reading it says why); else the data files in the directory, in the
// subdirectories too when `recursive`, in the order of their names. A directory that cannot be
// searched, and a data file in it that leads (a link) out of the directory named, as the paths
// module's leads_into_folder tells, is added to `failures` with its name, not to `names`.
void find_data_files(const std::string& argument, bool recursive, std::vector<std::string>& names,
                     std::vector<std::pair<std::string, LoadFailure>>& failures);

// ---- the page (page.cpp)

// `text` with &, <, >, " and ' written as character references: safe as element content and as
// a quoted attribute value.
std::string escape_html(const std::string& text);

// The link from a page in `page_directory` to the file `target`: the relative path with '/'
// between its parts, every byte outside the URL's unreserved characters percent-encoded (so that
// no name is taken for a scheme, a query or a fragment); a file:// URL when no relative path
// exists (another drive). Not yet escaped for HTML.
std::string relative_link(const std::string& target, const std::filesystem::path& page_directory);

// The Content-Security-Policy source of an inline script or style: "'sha256-BASE64'".
std::string csp_hash_source(const std::string& content);
// SHA-256 of `bytes` (32 bytes) and the standard base64 of `bytes`, for csp_hash_source.
std::string sha256(const std::string& bytes);
std::string base64(const std::string& bytes);

// The catalogue page: one self-contained UTF-8 HTML document with a row for each tape, in the
// order given, its links relative to `page_directory`.
std::string catalogue_page(const std::vector<Tape>& tapes, const std::filesystem::path& page_directory);

// ---- the spreadsheet file (csv.cpp)

// One CSV field: a text that a spreadsheet would take for a formula (it begins with '=', '+',
// '-', '@', a tab or a CR, or their full-width forms) gets a "'" in front; a field with a comma,
// a double quote, a CR, an LF or that "'" is quoted, its double quotes doubled.
std::string csv_field(const std::string& text);

// The catalogue for spreadsheets: UTF-8 with a byte order mark, CR LF after each record, a header
// record, then one record per tape, or with `per_track` one per track.
std::string catalogue_csv(const std::vector<Tape>& tapes, bool per_track);

// ---- the program (run.cpp)

// The program: returns the exit status (0; 1 when a data file was left out; 2 when an output
// cannot be written or the command line is wrong).
int run_quarn_catalog(int argc, char** argv);
