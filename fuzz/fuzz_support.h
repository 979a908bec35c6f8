// What every fuzz target's checks share: stopping with the name of the broken rule, and a hash of
// the input that picks the variations (buffer sizes, block shifts) the same way on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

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
