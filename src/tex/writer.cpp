// The output sinks and the line helpers that every document line goes through.
#include <cstdarg>
#include <cstring>

#include "tex.h"

void open_tex_file(TexWriter& out, std::FILE* file) {
    // Clearing the whole struct also empties the size text and resets the full flag. A non-null
    // file is what later selects the file as the sink.
    std::memset(&out, 0, sizeof out);
    out.file = file;
}

void open_tex_memory(TexWriter& out, char* memory, std::size_t size) {
    std::memset(&out, 0, sizeof out);
    out.memory = memory;
    out.memory_size = size;
    // With a size of 0 the memory is never touched, and the first write sets memory_full.
    if (size > 0) memory[0] = '\0';
}

static void put_text(TexWriter& out, const char* text) {
    if (out.file != nullptr) {
        std::fputs(text, out.file);
        return;
    }
    const std::size_t length = std::strlen(text);
    // The comparison keeps one byte for the NUL: with 7 of 10 bytes used, a text of 2 fits but one
    // of 3 is dropped whole.
    if (out.memory_full || out.memory_size == 0 || out.memory_used + length >= out.memory_size) {
        out.memory_full = true;
        return;
    }
    // Copies the NUL too but does not count it, so the next text overwrites it.
    std::memcpy(out.memory + out.memory_used, text, length + 1);
    out.memory_used += length;
}

static void put_formatted(TexWriter& out, const char* format, std::va_list args) {
    if (out.file != nullptr) {
        std::vfprintf(out.file, format, args);
        return;
    }
    if (out.memory_full || out.memory_size == 0 || out.memory_used >= out.memory_size) {
        out.memory_full = true;
        return;
    }
    const std::size_t room = out.memory_size - out.memory_used;
    // vsnprintf returns the length the full text would have, even when it cuts it. With room for
    // 8, a result of 7 fits beside the NUL and 8 does not.
    const int length = std::vsnprintf(out.memory + out.memory_used, room, format, args);
    if (length < 0 || static_cast<std::size_t>(length) >= room) {
        out.memory[out.memory_used] = '\0';  // drop what did not fit, and everything after it
        out.memory_full = true;
        return;
    }
    out.memory_used += static_cast<std::size_t>(length);
}

static const char LINE_END[] = "\r\n";

void write_frame_line(TexWriter& out, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    put_formatted(out, format, args);
    va_end(args);
    put_text(out, LINE_END);
}

void write_picture_line(TexWriter& out, const char* format, ...) {
    // A line goes out in separate pieces, so memory that fills up may end in the middle of a line,
    // for instance after the tab.
    put_text(out, "\t");
    std::va_list args;
    va_start(args, format);
    put_formatted(out, format, args);
    va_end(args);
    put_text(out, LINE_END);
}

void write_picture_text(TexWriter& out, const char* text) {
    put_text(out, "\t");
    put_text(out, text);
    put_text(out, LINE_END);
}

void write_frame_text(TexWriter& out, const char* text) {
    put_text(out, text);
    put_text(out, LINE_END);
}
