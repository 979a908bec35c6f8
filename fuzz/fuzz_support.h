// What every fuzz target's checks share: stopping with the name of the broken rule, a hash of the
// input that picks the variations (buffer sizes, block shifts) the same way on every run, and
// whether an output is valid UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert/utf8.h"

// The target's name, as its messages start; each target defines it.
extern const char FUZZ_TARGET_NAME[];

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "%s: %s\n", FUZZ_TARGET_NAME, what);
    std::abort();
}

inline void check(bool holds, const char* what) {
    if (!holds) fail(what);
}

// FNV-1a over the input's bytes.
inline std::uint32_t input_hash(const std::uint8_t* data, std::size_t size) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

// True when `length` bytes at `text` are valid UTF-8 throughout: no stray, overlong or cut
// sequence, no surrogate, nothing past U+10FFFF.
inline bool is_valid_utf8(const char* text, std::size_t length) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t pos = 0; pos < length;) {
        unsigned long code_point;
        std::size_t step;
        if (read_utf8(bytes + pos, length - pos, code_point, step) != UTF8_CHARACTER) return false;
        pos += step;
    }
    return true;
}

inline bool is_valid_utf8(const std::string& text) { return is_valid_utf8(text.data(), text.size()); }
