// The console writers' forms, the same on every platform.
#include "console.h"

int console_printf(std::FILE* stream, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    // The result is kept because va_end must run before the return; it is negative when the write
    // fails.
    const int written = console_vprintf_in(CONSOLE_SHIFT_JIS, stream, format, args);
    va_end(args);
    return written;
}

int console_utf8_printf(std::FILE* stream, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    // A wrong code page here would garble only a Windows console; POSIX ignores it.
    const int written = console_vprintf_in(CONSOLE_UTF8, stream, format, args);
    va_end(args);
    return written;
}

// Nothing is cached: on POSIX each call reads the environment again.
bool messages_in_utf8() { return locale_wants_utf8(); }
