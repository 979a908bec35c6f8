// Converts between the UTF-8 texts that editors write and quarn's data files (Microsoft's CP932,
// CR LF line ends), in both directions, without loss: owns the CP932 table, the substitutions for
// the characters that CP932 lacks and the wording of the conversion's messages: a library that
// the other companions use too. Reading and writing the files whole is the platform module's
// (platform/files.h), the default output name the paths module's. Reading UTF-8 itself is
// utf8.h's; the command line, the console and the exit status are up to the entry (main.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "cp932_table.h"

// ---- the CP932 table's use

// `text` (CP932 bytes: a data file's, or a console text quoting one) in UTF-8, a lead byte pairing
// only with a byte that can end a double-byte character. Each byte that makes no character comes
// out as "\xHH", so that nothing is lost or mistaken for a character; `unknown` counts them.
std::string cp932_to_utf8(const std::string& text, std::size_t& unknown);
// The same reading without the text: the size of `text` in UTF-8, -1 when a byte makes no
// character. `unknown`, when not null, counts those bytes (the reading goes on past them).
long cp932_to_utf8_size(const char* text, std::size_t size, std::size_t* unknown);

// ---- the substitutions

// What a character that CP932 lacks is written as: `latex`, an ASCII text for LaTeX, or the
// CP932 character `character`. A substitution with both is chosen by its neighbours: `latex`
// beside Latin text, `character` beside Japanese.
struct Substitution {
    unsigned long code_point;
    const char* latex;
    unsigned long character;
};

// The substitution for `code_point`, or null when it has none.
const Substitution* find_substitution(unsigned long code_point);
// The whole table, by code point, for the manual's list and the tests.
const Substitution* substitutions(std::size_t& count);
// A hint for a character that has neither a code nor a substitution ("D" for "Ð"), or null.
const char* find_suggestion(unsigned long code_point);

// ---- the spellings (spelling.cpp): what a TeX spelling in a data file prints

// The spellings of plain characters that the converter writes outside math, so that they print
// as typed rather than as TeX's specials or OT1's other glyphs.
struct Escape {
    char character;
    const char* latex;
    bool tex_in_text;   // a UTF-8 text's lines keep it as TeX (\, {, }); plain text escapes it too
};
// The escapes, for the manual's list and the tests.
const Escape* escapes(std::size_t& count);
// The escape of `character`, or null when it is written as it is.
const Escape* find_escape(char character);

// Reads the TeX spelling that starts at `pos` of `text` (UTF-8 or Shift-JIS: only its ASCII
// counts) by the one table of spellings: the substitutions' LaTeX texts, the escapes, the
// dashes and double quotes that TeX makes of ASCII, and the accent and symbol commands in their
// common forms (\'e, \'{e}, \v r, \v{r}, {\ss}, \ss{}). Appends the characters it prints to
// `printed` (UTF-8) and returns its length in bytes, or 0 when no spelling starts there.
std::size_t read_spelling(const std::string& text, std::size_t pos, std::string& printed);

// What --to-utf8 gives back for the data-file line `sjis` (its line end left out): the CP932
// characters in UTF-8, the text's spellings read as the characters they print.
std::string data_line_to_utf8(const std::string& sjis);

// ---- the conversions

// A message about one place of the input: LINE (from 1) and COLUMN (characters from 1 within
// the line, 0 for the whole line), and the text after "error: " or "warning: ".
struct ConvertMessage {
    long line;
    long column;
    bool error;
    std::string text;
};

// The messages that a conversion lists one by one; past them it only counts, so that a file of
// a million bad bytes costs no more memory or time to report than one of twenty.
constexpr std::size_t MESSAGE_LIMIT = 20;

// The encodings whose every character takes two or four bytes (what Windows editors save as
// "Unicode"): a file in one of them is refused whole, since byte by byte it is nothing but
// invalid bytes and 0x00, which both UTF-8 and CP932 would otherwise take as characters.
enum WideEncoding { NOT_WIDE, UTF16_LE, UTF16_BE, UTF32_LE, UTF32_BE };

// How a file was found to be in a wide encoding.
struct WideText {
    WideEncoding encoding;
    std::size_t bom_size;   // the bytes of its byte order mark, 0 when it has none
};

// The bytes at the start of a file that tell a wide encoding without a byte order mark.
constexpr std::size_t WIDE_SNIFF_BYTES = 512;

// The wide encoding that `input` is in, by its byte order mark (UTF-32's FF FE 00 00 and
// 00 00 FE FF before UTF-16's FF FE and FE FF), or without one by its first WIDE_SNIFF_BYTES
// bytes: read in that encoding they are valid characters, nine in ten of them from the scripts
// and symbols that texts are written in, with a line feed among them, or ASCII throughout.
// UTF-8 and CP932 texts hold no 0x00 byte and never pass. NOT_WIDE for every other input.
WideText find_wide_encoding(const std::string& input);
// The encoding's name as iconv knows it ("UTF-16LE"), or null for NOT_WIDE.
const char* wide_encoding_name(WideEncoding encoding);

struct ConvertResult {
    std::string output;                     // the converted bytes; empty when there are errors
    std::vector<ConvertMessage> messages;   // in the order of the input, MESSAGE_LIMIT at most
    long errors;                            // all of them, listed or not
    long unlisted_errors;                   // the errors past MESSAGE_LIMIT messages
    long unlisted_warnings;                 // the warnings past MESSAGE_LIMIT messages
    ConvertMessage first_error;             // listed or not, since warnings may fill the list; line 0 for none
    WideEncoding wide;                      // the input's wide encoding, refused whole; else NOT_WIDE
};

// The longest line quarn reads at once, line end not counted: a longer one is read in pieces.
constexpr std::size_t QUARN_LINE_BYTES = 255;

// Converts the UTF-8 text `input` (a byte order mark at its start is dropped; LF or CR LF) to a
// data file in `result`: CP932 with CR LF. Every character without a Shift-JIS form and every
// invalid byte is an error; a line of more than QUARN_LINE_BYTES bytes once converted is a
// warning; a text in a wide encoding is one error. True when there are no errors. Memory and
// time grow with the input alone, whatever it holds.
bool convert_to_data_file(const std::string& input, ConvertResult& result);

// The plain text `text` (UTF-8, one line: a line end, tab or other control character in it is
// a blank) as data-file text that prints as typed, wherever it stands: every ASCII character
// that TeX or quarn's reader would take for markup escaped (the backslash and braces too), a
// '*' at its start escaped so that the line is no directive, half-width katakana written
// full-width, the other characters as convert_to_data_file writes a text line's. The text of
// every way in from outside (quarn-import's sources, quarn-studio's form and import). In
// `result` as convert_to_data_file gives it (no line end; the columns are `text`'s). True when
// there are no errors.
bool convert_plain_text(const std::string& text, ConvertResult& result);
// The same text as a line of a UTF-8 text that convert_to_data_file turns into that data-file
// text: for an editor that holds a data file as UTF-8 (quarn-studio).
std::string plain_text_line(const std::string& text);

// Converts the data file `input` (CP932, CR LF or LF) to UTF-8 with LF line ends in `result`.
// Every byte sequence that is no CP932 character is an error; a file in a wide encoding is one
// error. True when there are no errors.
bool convert_to_utf8(const std::string& input, ConvertResult& result);
// The UTF-8 text `line` with the characters at `columns` (from 1, counted as the conversion's
// messages count them) written as '?': what is left of a line whose characters these are
// cannot be written in Shift-JIS.
std::string with_characters_marked(const std::string& line, const std::vector<long>& columns);


