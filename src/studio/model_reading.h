// The model's own parts, shared by its files: the text's encoding with what each line became,
// and the text read as quarn reads it, with where each value lies.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "datafile/datafile.h"
#include "studio/model.h"
#include "tapetime/tapetime.h"

// The lines of `text` at its LF bytes (a text ending in LF has an empty last line).
std::vector<std::string> split_text_lines(const std::string& text);
// The characters of the UTF-8 `text`, each invalid byte one.
long count_characters(const std::string& text);
// The byte where character `characters` (from 0) of `text` begins, or its size.
std::size_t character_offset(const std::string& text, long characters);

// The text on its way to the data file, every line's bytes kept even where some cannot be
// written (those characters as '?').
struct EncodedBuild {
    std::string bytes;                      // Shift-JIS
    std::vector<std::string> sjis_lines;    // each line of the text as it became, line end left out
    // Each line as the conversion read it (its faults as '?'), empty for a line whose bytes are
    // the original file's: what the Shift-JIS of a converted line was made from.
    std::vector<std::string> converted_from;
    std::vector<TextProblem> errors;
    std::vector<TextProblem> warnings;
    bool more_errors = false;               // more errors than are listed
};

void build_encoding(const std::string& text, const std::string& original, EncodedBuild& build);

// One value line that the reading took, and where its value lies in the editor's text.
struct SeenValue {
    long line = 0;          // physical line from 1; 0: none
    long offset = 0;        // of its piece, in bytes of the line (a long line comes in pieces)
    ReadResult result = READ_END;
    std::string value;      // UTF-8, as the text has it
    TextSpan span;
};

// A directive line and the lines its reading took.
struct SeenDirective {
    unsigned char letter = 0;
    long line = 0;
    long last_value = 0;    // the physical line of its last value line that is no '*' line, 0: none
    long end = 0;           // the '*' line that ended it, 0 when the file or a full block did
    int values = 0;         // the value lines it took that are no '*' line
};

struct TextReading {
    std::vector<std::string> lines;     // the editor's text
    EncodedBuild encoded;
    std::unique_ptr<TimedLabel> label;  // as quarn reads the encoded bytes
    SeenValue title[2];
    SeenValue field[4];                 // date, bias, nr, source
    SeenValue setting[SETTING_SEAL_HEIGHT + 1];
    SeenValue entry[2][MAX_ENTRIES];
    std::vector<SeenDirective> directives;
    int list_directive[2] = {-1, -1};   // the directive of each side's list in force, -1: none
    int settings_directive = -1;        // the last print settings directive
    int title_directive = -1;           // the title in force
};

// Where byte `bytes` of line `line`'s Shift-JIS (from 1) falls in the editor's line, in
// characters from 0: the first character past those whose data-file spelling lies in the bytes
// before it, so that a span between two such places holds the whole spelling of every character
// it shows ("---" for the bytes of "---", "&" for "\&"). `letter` is the directive that reads
// the line, whose kind of line the conversion heeds.
long shown_column(const TextReading& reading, long line, std::size_t bytes, unsigned char letter);

// Reads `text` (`original` as for encode_data_text) as quarn reads its data file.
void read_text(const std::string& text, const std::string& original, TextReading& reading);

// The line before which a line goes to stand at the end of the text (before the empty last line
// of a text that ends in a line end).
long end_line(const TextReading& reading);
// `lines` joined with LF between them.
std::string join_lines_text(const std::vector<std::string>& lines);

// quarn-import's rule for where a timed track line's own text ends (catalog.h and import.h name
// different tracks, so the reading of the form asks through here).
std::size_t track_line_text_end(const std::string& line, std::size_t time_start);
