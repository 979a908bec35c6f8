// Classifies the data file's bytes a tile of 64 at a time into bit masks: bit k of a mask stands
// for the tile's byte k. The line reader finds a line's end and its first '%' from these masks
// with a shift and a count of trailing zeros instead of a look at every byte. SSE2 does the work
// on x86-64, where every processor has it; everywhere else, or built with QUARN_PORTABLE_SCAN,
// plain 64-bit words do, eight bytes at a time. Both give the same masks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(QUARN_PORTABLE_SCAN)
#define QUARN_SCAN_SSE2 1
#include <emmintrin.h>
#endif

constexpr std::size_t TILE_SIZE = 64;

struct TileMasks {
    // The bytes that end a line's plain run: every control byte below 0x10, so line feed, CR and
    // NUL among them. The others (a tab, say) are rare in a data file; a line whose run such a
    // byte ends takes the copying path, which gives it the same way.
    std::uint64_t stops;
    std::uint64_t percents;  // the '%' bytes
};

// Eight bytes in file order from the low byte up, on every machine: one load, and on a machine
// that keeps the high byte first a byte swap after it.
inline std::uint64_t load_tile_word(const unsigned char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// The high bit of each byte of `word` that is zero, and no other bit: no borrow crosses a byte.
inline std::uint64_t zero_bytes(std::uint64_t word) {
    constexpr std::uint64_t LOW_SEVEN = 0x7F7F7F7F7F7F7F7Fu;
    return ~(((word & LOW_SEVEN) + LOW_SEVEN) | word | LOW_SEVEN);
}

// The high bits of the eight bytes gathered into eight bits, the low byte's first. The
// multiplier's partial products all land on bits of their own, so nothing carries.
inline std::uint64_t gather_high_bits(std::uint64_t marks) {
    return ((marks >> 7) * 0x0102040810204080u) >> 56;
}

// The masks of the 64 bytes at `bytes`, eight bytes at a time.
inline TileMasks classify_tile_portable(const unsigned char* bytes) {
    constexpr std::uint64_t ONES = 0x0101010101010101u;
    TileMasks masks = {0, 0};
    for (std::size_t at = 0; at < TILE_SIZE; at += 8) {
        const std::uint64_t word = load_tile_word(bytes + at);
        masks.stops |= gather_high_bits(zero_bytes(word & (ONES * 0xF0))) << at;
        masks.percents |= gather_high_bits(zero_bytes(word ^ (ONES * '%'))) << at;
    }
    return masks;
}

#ifdef QUARN_SCAN_SSE2
// The masks of the 64 bytes at `bytes`, sixteen bytes at a time.
inline TileMasks classify_tile_sse2(const unsigned char* bytes) {
    const __m128i high_half = _mm_set1_epi8(static_cast<char>(0xF0));
    const __m128i zero = _mm_setzero_si128();
    const __m128i percent = _mm_set1_epi8('%');
    TileMasks masks = {0, 0};
    for (std::size_t at = 0; at < TILE_SIZE; at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const __m128i stops = _mm_cmpeq_epi8(_mm_and_si128(chunk, high_half), zero);
        masks.stops |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(stops))) << at;
        masks.percents |=
            static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, percent)))) << at;
    }
    return masks;
}
#endif

// The masks of the tile at `bytes`, of which only the first `count` bytes (at most TILE_SIZE)
// may be read; the bits beyond them are clear.
inline TileMasks classify_tile(const unsigned char* bytes, std::size_t count) {
    unsigned char padded[TILE_SIZE];
    if (count < TILE_SIZE) {
        std::memset(padded, 0, sizeof padded);
        std::memcpy(padded, bytes, count);
        bytes = padded;
    }
#ifdef QUARN_SCAN_SSE2
    TileMasks masks = classify_tile_sse2(bytes);
#else
    TileMasks masks = classify_tile_portable(bytes);
#endif
    if (count < TILE_SIZE) {
        const std::uint64_t kept = (std::uint64_t{1} << count) - 1;
        masks.stops &= kept;
        masks.percents &= kept;
    }
    return masks;
}
