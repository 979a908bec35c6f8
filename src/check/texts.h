// The checks on one text that ends up in the document (its characters as the Japanese LaTeX
// reads them, TeX's special characters and braces, a text of blanks), and the byte helpers and
// names that all of quarn-check's checks share. Each check adds its findings to a FindingList.
#pragma once

#include <cstddef>
#include <string>

#include "../datafile/datafile.h"
#include "findings.h"

// The start of a line's rest, quoted, with its NUL.
constexpr std::size_t QUOTE_SIZE = 40;

struct ByteText {
    char text[8];
};

// A byte as the messages show it: a visible ASCII character in quotes, anything else in hex.
ByteText describe_byte(unsigned char byte);
unsigned char byte_at(const char* text, std::size_t pos);
bool is_blank(unsigned char byte);
bool is_digit(unsigned char byte);
bool is_ascii_letter(unsigned char byte);
// True for a text of one or more blanks and nothing else.
bool holds_only_blanks(const char* text);

// Copies whole characters from the start of `bytes` (up to a NUL or a line end) into `out`,
// with "..." when they do not all fit. A lead byte right before the line end or a NUL is quoted
// alone: the line ends there for quarn, and a finding is one line.
void quote_start(char* out, std::size_t size, const char* bytes, std::size_t length);

// How the advice spells the ASCII character `c` so that it prints as typed, blanks after it kept:
// the converter's escape (convert.h's one table of spellings, so that the advice and
// quarn-convert agree), else the full-width character ("the full-width \x81\x60", ～).
std::string printing_spelling(char c);

// The directive that a letter selects, as the messages name it; null for none.
const char* directive_name(unsigned char letter);
// Two characters, the second a directive letter, blanks after them at most: what a user writes
// to start a directive, whatever the line is read as.
bool looks_like_directive_line(const char* text);
// A '*' line that selects nothing on purpose: the habit of ending every block with one.
bool is_lone_star(const char* text);

// What the reading knew of a text that the label data does not hold.
struct TextNote {
    bool cut_at_piece;              // it ends in the lead byte of a character cut at byte 255
    bool percent_cut;               // quarn's inline comment cut it at a '%' right after it
    char percent_rest[QUOTE_SIZE];  // the start of what that cut took off, '%' included
    bool track_line;                // a track line, whose loose option blocks have their own finding
};

// The characters of `text` as the Japanese TeX pairs the bytes (a lead byte 0x81-0x9F or
// 0xE0-0xFC makes a character only with a valid second byte): half-width katakana, codes
// outside JIS X 0208, invalid Shift-JIS.
void check_characters(FindingList& findings, long line, const char* what, const char* text);
// TeX's reading of `text`, followed in the document by the '}' that closes its box: special
// characters outside math, TeX's commands for files, the shell and the driver, commands outside
// the known ones, a byte that takes the brace, the Latin font's misprints, tabs, and the balance
// of '$' and of the braces.
void check_tex(FindingList& findings, long line, const char* what, const char* text, const TextNote& note);
// A '%' that quarn took for its inline comment where the user meant a percent sign.
void check_percent(FindingList& findings, long line, const char* what, const char* text, const TextNote& note);
// Every check on a text that goes into the document: title lines, data fields, track entries.
void check_printed_text(FindingList& findings, long line, const char* what, const char* text, const TextNote& note);
