// Windows: a console gets the texts as UTF-16, converted from their code page, whatever its own
// output code page: one that differs would show the bytes as garbage, and one that matches shows
// the same characters either way (Wine's console drops double-byte ones given as bytes). A file
// or a pipe gets the bytes through the C runtime, whose text mode writes each line end as CR LF.
#include "console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstring>

namespace {

// Longer than any text a command line can bring in (32767 UTF-16 units, at most two bytes each
// in CP932, three in UTF-8); a longer one goes out as bytes.
constexpr int TEXT_SIZE = 100 * 1024;

// The console behind `stream`, or null when it goes to a file or a pipe.
HANDLE console_of(std::FILE* stream) {
    const int descriptor = _fileno(stream);
    if (descriptor < 0) return nullptr;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode)) return nullptr;
    return handle;
}

// Writes `size` bytes of text in `code_page` to the console, line by line, each line end as
// CR LF.
bool write_converted(HANDLE console, unsigned code_page, const char* text, int size) {
    static wchar_t wide[TEXT_SIZE];
    int start = 0;
    while (start < size) {
        const void* end = std::memchr(text + start, '\n', static_cast<std::size_t>(size - start));
        const int stop = end != nullptr ? static_cast<int>(static_cast<const char*>(end) - text) : size;
        if (stop > start) {
            const int units = MultiByteToWideChar(code_page, 0, text + start, stop - start, wide, TEXT_SIZE);
            DWORD written = 0;
            if (units <= 0 || !WriteConsoleW(console, wide, static_cast<DWORD>(units), &written, nullptr)) return false;
        }
        if (end != nullptr) {
            DWORD written = 0;
            if (!WriteConsoleW(console, L"\r\n", 2, &written, nullptr)) return false;
        }
        start = stop + 1;
    }
    return true;
}

}  // namespace

int console_vprintf_in(unsigned code_page, std::FILE* stream, const char* format, std::va_list args) {
    const HANDLE console = console_of(stream);
    if (console == nullptr) return std::vfprintf(stream, format, args);
    static char text[TEXT_SIZE];
    std::va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(text, sizeof text, format, args);
    if (size < 0 || size >= TEXT_SIZE) {
        const int written = std::vfprintf(stream, format, again);
        va_end(again);
        return written;
    }
    va_end(again);
    // What the C runtime still holds for this stream comes first.
    std::fflush(stream);
    return write_converted(console, code_page, text, size) ? size : -1;
}

int console_puts(const char* text, std::FILE* stream) {
    return console_printf(stream, "%s", text);
}

int console_utf8_puts(const char* text, std::FILE* stream) {
    return console_utf8_printf(stream, "%s", text);
}

bool locale_wants_utf8() { return false; }

bool is_terminal(std::FILE* stream) { return console_of(stream) != nullptr; }

void read_as_bytes(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }
void write_as_bytes(std::FILE* stream) { _setmode(_fileno(stream), _O_BINARY); }
