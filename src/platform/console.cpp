// The printf form of the console writer, the same on every platform.
#include "console.h"

int console_printf(std::FILE* stream, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int written = console_vprintf(stream, format, args);
    va_end(args);
    return written;
}
