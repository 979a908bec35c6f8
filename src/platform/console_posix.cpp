// POSIX: terminals take the bytes as they are; a program that shows Shift-JIS texts on a UTF-8
// terminal converts them first (locale_wants_utf8, is_terminal).
#include "console.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

int console_vprintf_in(unsigned, std::FILE* stream, const char* format, std::va_list args) {
    return std::vfprintf(stream, format, args);
}

int console_puts(const char* text, std::FILE* stream) {
    return std::fputs(text, stream);
}

int console_utf8_puts(const char* text, std::FILE* stream) {
    return std::fputs(text, stream);
}

bool locale_wants_utf8() {
    static const char* const names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value == nullptr || value[0] == '\0') continue;
        // "C.UTF-8", "ja_JP.utf8", "en_US.UTF8": the character set after the dot, in any case,
        // with or without the dash.
        const char* charset = std::strchr(value, '.');
        if (charset == nullptr) return false;
        char folded[8];
        std::size_t n = 0;
        for (const char* c = charset + 1; *c != '\0' && *c != '@' && n < sizeof folded - 1; ++c)
            if (*c != '-') folded[n++] = static_cast<char>(*c >= 'A' && *c <= 'Z' ? *c - 'A' + 'a' : *c);
        folded[n] = '\0';
        return std::strcmp(folded, "utf8") == 0;
    }
    return false;
}

bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

void read_as_bytes(std::FILE*) {}  // POSIX streams have no text mode
void write_as_bytes(std::FILE*) {}
