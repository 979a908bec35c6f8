// Reads UTF-8 one character at a time, strictly (no overlong forms, no surrogates, nothing past
// U+10FFFF), and tells a UTF-8 text from a Shift-JIS data file. Header only and free of every
// other module, so that each program that must tell the two apart applies this one rule; and
// writes UTF-8, one character at a time.
#pragma once

#include <cstddef>
#include <string>

// What one step of the reading found.
enum Utf8Step {
    UTF8_CHARACTER,     // a character, `code_point` set
    UTF8_STRAY,         // a continuation byte where a character should begin
    UTF8_BAD_LEAD,      // a byte that begins no UTF-8 sequence (0xC0, 0xC1, 0xF5-0xFF)
    UTF8_CUT,           // a lead byte without all of its continuation bytes
    UTF8_OVERLONG,      // a longer form than the character needs
    UTF8_SURROGATE,     // U+D800-U+DFFF, which UTF-8 never carries
    UTF8_TOO_HIGH,      // past U+10FFFF
};

// Reads the character that starts `bytes` (`size` > 0 bytes) into `code_point` and `length`.
// On anything but UTF8_CHARACTER, `length` is the number of bytes to pass over (at least 1),
// so that reading goes on after the fault.
inline Utf8Step read_utf8(const unsigned char* bytes, std::size_t size, unsigned long& code_point,
                          std::size_t& length) {
    const unsigned lead = bytes[0];
    length = 1;
    code_point = lead;
    if (lead < 0x80) return UTF8_CHARACTER;
    if (lead < 0xC0) return UTF8_STRAY;
    if (lead < 0xC2 || lead > 0xF4) return UTF8_BAD_LEAD;
    const std::size_t need = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    unsigned long value = lead & (lead < 0xE0 ? 0x1F : lead < 0xF0 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < need; ++i) {
        if (i >= size || (bytes[i] & 0xC0) != 0x80) {
            length = i;
            return UTF8_CUT;
        }
        value = value << 6 | (bytes[i] & 0x3F);
    }
    length = need;
    code_point = value;
    if ((need == 3 && value < 0x800) || (need == 4 && value < 0x10000)) return UTF8_OVERLONG;
    if (value >= 0xD800 && value <= 0xDFFF) return UTF8_SURROGATE;
    if (value > 0x10FFFF) return UTF8_TOO_HIGH;
    return UTF8_CHARACTER;
}

// True when `bytes` starts with the UTF-8 byte order mark EF BB BF.
inline bool has_utf8_bom(const void* bytes, std::size_t size) {
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    return size >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
}

// True when the `size` bytes at `bytes` are a UTF-8 text rather than a Shift-JIS data file: they
// start with the byte order mark, or they are valid UTF-8 throughout and hold at least one
// character of more than one byte. (Pure ASCII is both, and counts as a data file.)
inline bool looks_like_utf8(const void* bytes, std::size_t size) {
    if (has_utf8_bom(bytes, size)) return true;
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    bool multi_byte = false;
    std::size_t pos = 0;
    while (pos < size) {
        unsigned long code_point;
        std::size_t length;
        if (read_utf8(b + pos, size - pos, code_point, length) != UTF8_CHARACTER) return false;
        if (length > 1) multi_byte = true;
        pos += length;
    }
    return multi_byte;
}

// Appends the character `code_point` (at most U+10FFFF) to `text` in UTF-8.
inline void append_utf8(std::string& text, unsigned long code_point) {
    if (code_point < 0x80) {
        text += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        text += static_cast<char>(0xC0 | code_point >> 6);
        text += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        text += static_cast<char>(0xE0 | code_point >> 12);
        text += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | code_point >> 18);
        text += static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}
