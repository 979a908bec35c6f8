// Writes the programs' console texts. They are Shift-JIS (CP932) bytes, like the data files,
// and go out unchanged to a file or pipe, and to every terminal on POSIX. On Windows a console
// whose output code page is not 932 (65001 in a UTF-8 terminal) would show those bytes as
// garbage, so a console gets them converted to UTF-16 and written with WriteConsoleW. Every
// program writes its console texts through here; what is a console is decided only here.
#pragma once

#include <cstdarg>
#include <cstdio>

// The code page of every console text.
constexpr unsigned CONSOLE_TEXT_CODE_PAGE = 932;

// Writes `format` with its arguments to `stream` as printf does; returns what vfprintf returns.
int console_printf(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// As console_printf, with the arguments in `args`.
int console_vprintf(std::FILE* stream, const char* format, std::va_list args);
// Writes `text` as it stands, never as a format; returns what fputs returns.
int console_puts(const char* text, std::FILE* stream);
