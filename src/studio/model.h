// quarn-studio's model of a data file being edited: the text the editor shows (the data file in
// UTF-8, as quarn-convert --to-utf8 gives it back: what the user typed), its form (the fields
// and track rows, each with where it lies in the text, read by quarn's own reader), the edits a
// form makes to the text, quarn-check's findings with the fixes they offer, the tape times, the
// tracks that quarn-import's readers bring into a side, and the text's way back to Shift-JIS
// with CR LF. The text is the truth: every form, finding and time is read from it anew. The
// reading is the datafile module's, the conversions the convert module's, the findings the
// check module's, the times the tapetime module's, the sources the import module's.
#pragma once

#include <string>
#include <vector>

// A data file opened for editing.
struct OpenedText {
    std::string text;           // UTF-8, LF line ends
    bool read_only = false;     // the file may be shown, not saved
    std::string reason;         // why it is read-only, or what saving a UTF-8 text does: a sentence for the page
};

// The data file's `bytes` as the editor shows them: a Shift-JIS file converted to UTF-8 as
// quarn-convert --to-utf8 converts it; a UTF-8 text as it is, to be saved as Shift-JIS (the
// companions read it so, converted; `reason` says so); a file whose bytes are not Shift-JIS
// read-only with the line and column of the first fault, never mended.
OpenedText open_data_text(const std::string& bytes);

// A place in the editor's text: LINE from 1, COLUMN in characters from 1 (0: the whole line).
struct TextProblem {
    long line = 0;
    long column = 0;
    std::string text;   // UTF-8, the message without "error:"
};

// The text on its way to the data file.
struct EncodedText {
    bool ok = false;
    std::string bytes;                  // Shift-JIS, CR LF; empty when not ok
    std::vector<TextProblem> errors;    // what cannot be written in Shift-JIS, where it is
    std::vector<TextProblem> warnings;  // the conversion's warnings (a line quarn reads in pieces)
};

// `text` (UTF-8) as the data file: converted as quarn-convert converts it, except that each line
// the editor shows as the file `original` has it (the file's bytes as opened; empty for a new
// tape) keeps that line's own bytes, so that an edit changes only the lines it touches.
EncodedText encode_data_text(const std::string& text, const std::string& original);

// ---- the form

// Where a value lies in the text: LINE from 1, START and END in characters from 0 within the
// line (END one past the last). LINE 0: the text has no such value yet.
struct TextSpan {
    long line = 0;
    long start = 0;
    long end = 0;
};

// One field of the form. The ids: title1 title2 date bias nr source numbering list_size
// title_size seal_size case_kind seal_width seal_height.
struct FormField {
    std::string id;
    std::string value;  // UTF-8, as the text has it
    TextSpan span;
};

// One row of a side's track list.
struct TrackRow {
    std::string text;       // the track's text without its time, as the line has it
    std::string time;       // "m:ss" as the line writes it, empty for none
    long seconds = -1;      // the time as the tape time counts it, -1 for none
    char align = 'l';       // 'l', 'r' or 'c', as the option block says
    bool unnumbered = false;
    TextSpan span;          // the whole track line's text (option block and comment not included)
};

// An edit of the text, as the form asks for it.
struct TextEdit {
    enum Kind {
        set_field,      // `field` to `value`
        set_track,      // `part` ("text", "time", "align") of row `row` of `side` to `value`
        add_track,      // a new row at the end of `side`, `value` its text
        remove_track,   // row `row` of `side`
        move_track,     // row `row` of `side` to place `to` (another side's when `to_side` differs)
        set_tape,       // the "% tape: Cnn" line to `value` ("C60")
    } kind = set_field;
    std::string field;
    int side = 0;
    int row = 0;
    int to_side = 0;
    int to = 0;
    std::string part;
    std::string value;
};

// A finding of quarn-check on the text, with the edit that mends it where it offers one.
struct TextFinding {
    long line = 0;
    std::string message;    // UTF-8, as quarn-check --utf8 words it, without "FILE:LINE: warning: "
    bool has_fix = false;
    std::string fix_label;  // what the fix does, for its button ("set the title size to 4")
    TextEdit fix;
};

// A side's time, as quarn-check --times judges it.
struct SideTimes {
    int lines = 0;
    int untimed = 0;
    long seconds = 0;
    std::string fit;    // "fits", "over", "unknown"
    std::string text;   // as the catalogue shows it ("23:10", "at least 12:00, 2 untimed")
};

struct Inspection {
    std::vector<FormField> fields;
    std::vector<TrackRow> sides[2];
    std::vector<TextFinding> findings;
    SideTimes times[2];
    int tape_minutes = 0;   // the tape measured against
    bool tape_named = false;
    std::string tape_text;  // as the catalogue shows it ("C60, fits")
    EncodedText encoded;    // the text's way to Shift-JIS (errors where it cannot be written)
};

// Reads `text` (UTF-8, as the editor has it; `original` as for encode_data_text) as quarn reads
// its data file: the form, the findings, the times and the encoding's errors. A text with
// encoding errors is read with those characters as '?', so that the form still shows.
Inspection inspect_text(const std::string& text, const std::string& original);

// `text` with `edit` made. False, with the reason in `error`, when it cannot be made (a row that
// does not exist, a value the field cannot hold).
bool apply_edit(const std::string& text, const TextEdit& edit, std::string& result, std::string& error);

// The text a new tape starts from: short and complete (a title, a date, both sides with a track
// each, the print settings).
std::string new_tape_text();

// ---- tracks brought in

struct ImportSource {
    std::string name;   // the file's name as dropped, or "(pasted)"
    std::string bytes;
};

struct ImportOutcome {
    bool ok = false;
    std::string text;                       // `text` with the side's list replaced or added to
    std::vector<std::string> messages;      // quarn-import's diagnostics, "NAME:LINE: error|warning: ..."
};

// `text` with the track list of `side` filled from `sources` (a pasted list, a CUE sheet, a
// playlist, a CSV or TSV export, or audio files read through `audio_directory`, a folder where
// their bytes have been written under their names), read by quarn-import's readers; the title,
// date and source taken too where the text has none. The tracks replace the side's, or with
// `append` follow them (as many as the side has room for).
ImportOutcome import_into_side(const std::string& text, const std::string& original, int side,
                               const std::vector<ImportSource>& sources, const std::string& audio_directory,
                               bool append = false);
