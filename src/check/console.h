// The console that the findings go to: whether it shows UTF-8, and the findings' Shift-JIS
// quotes turned into UTF-8 for it, by quarn-convert's CP932 table, and standard input read as
// bytes. The one place of quarn-check that asks the platform about its console.
#pragma once

#include <cstdio>
#include <string>

// True when `stream` is a terminal whose character set (the locale's, or the console's code
// page on Windows) is UTF-8.
bool terminal_shows_utf8(std::FILE* stream);

// Reads `stream` (standard input) as bytes, as the files are read: no line-end or Ctrl-Z rules
// of the platform's text mode.
void read_as_bytes(std::FILE* stream);

// `text` (Shift-JIS, as the data files and the findings quote it) in UTF-8. Bytes that make no
// Shift-JIS character come out as "\xHH", so that nothing is lost or mistaken for a character.
std::string sjis_to_utf8(const std::string& text);
