// POSIX: terminals take the bytes as they are; a UTF-8 terminal's user converts quarn's
// Shift-JIS texts (iconv).
#include "console.h"

int console_vprintf_in(unsigned, std::FILE* stream, const char* format, std::va_list args) {
    return std::vfprintf(stream, format, args);
}

int console_puts(const char* text, std::FILE* stream) {
    return std::fputs(text, stream);
}

int console_utf8_puts(const char* text, std::FILE* stream) {
    return std::fputs(text, stream);
}
