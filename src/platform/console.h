// Writes the programs' console texts. quarn's are Shift-JIS (CP932) bytes, like the data files;
// a program that quotes UTF-8 files (quarn-convert) writes UTF-8. Either goes out unchanged to a
// file or pipe, and to every terminal on POSIX (where quarn converts its own for a UTF-8
// terminal before they come here). On Windows a console whose output code page is
// not the text's (65001 in a UTF-8 terminal, 932 on Japanese Windows) would show the bytes as
// garbage, so a console gets them converted to UTF-16 and written with WriteConsoleW. Every
// program writes its console texts through here; what is a console is decided only here.
#pragma once

#include <cstdarg>
#include <cstdio>

// The code pages of the console texts.
constexpr unsigned CONSOLE_SHIFT_JIS = 932;
constexpr unsigned CONSOLE_UTF8 = 65001;

// Writes `format` with its arguments to `stream` as printf does, the text being Shift-JIS;
// returns what vfprintf returns.
int console_printf(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes the Shift-JIS `text` as it stands, never as a format; returns what fputs returns.
int console_puts(const char* text, std::FILE* stream);

// As console_printf and console_puts, for UTF-8 texts.
int console_utf8_printf(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
int console_utf8_puts(const char* text, std::FILE* stream);

// The one writer behind all of them: the text, in `code_page`, formatted to `stream`.
int console_vprintf_in(unsigned code_page, std::FILE* stream, const char* format, std::va_list args);

// True when the user's texts are UTF-8, so that Shift-JIS ones are best shown converted: on
// POSIX the first of LC_ALL, LC_CTYPE and LANG that is set names a UTF-8 character set (asked of
// the environment, so that a locale that is not installed still counts). Always false on
// Windows, where the writers above show Shift-JIS right in a console of any code page.
bool locale_wants_utf8();
// True when a companion program's messages quote Shift-JIS texts (a data file's) in UTF-8: when
// locale_wants_utf8, whether they go to a terminal, a file or a pipe, as every other program
// under that locale writes, so that `quarn-check X.DAT | less` reads as it does on the terminal.
// The one rule of the companions' encoding; quarn itself keeps its own console bytes (Shift-JIS,
// converted only for a UTF-8 terminal).
bool messages_in_utf8();
// True when `stream` goes to a terminal (a console on Windows) rather than a file or a pipe.
bool is_terminal(std::FILE* stream);
// Reads `stream` (standard input) as bytes, as files are read: without the line-end or Ctrl-Z
// rules of a text mode.
void read_as_bytes(std::FILE* stream);
// Writes `stream` (standard output) as bytes: a data file's CR LF stays CR LF on Windows.
void write_as_bytes(std::FILE* stream);
