// Where in the data file the preview's messages belong: the data file's physical line that a
// line of quarn's document, or a character, comes from. The boxed texts are the label
// module's, the lines they were read from the check module's watching of quarn's reader.
#pragma once

#include <string>

// The document's line that pLaTeX's error (first_tex_error's text) points to, "l.NUMBER ...";
// 0 when it points to none.
long document_line_of_error(const std::string& error);

// The data file's physical line (from 1) that gave the text set on line `document_line` of
// `document` (quarn's document of the Shift-JIS data file `bytes`): the line of the longest
// boxed text that the document's line holds. 0 when no text of the data file is on it.
long data_line_of_document_line(const std::string& bytes, const std::string& document, long document_line);

// The first physical line (from 1) of the Shift-JIS data file `bytes` that holds the character
// `character`, as CP932 reads it; 0 when none does.
long data_line_with_character(const std::string& bytes, char32_t character);

// The data file's physical line (from 1) of the first printed text of `bytes` (Shift-JIS) that
// holds a double-byte character that does not print as meant (sjis_code_prints_as_meant): where a
// glyph that dvipdfmx could not map but did not name comes from. 0 when no text holds one.
long data_line_with_unprinted_character(const std::string& bytes);
