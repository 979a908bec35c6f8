// The generated CP932 table: consistent in itself, and, where the host's iconv knows CP932,
// the same as iconv's for every code it reads and every code point it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "convert/convert.h"

#if __has_include(<iconv.h>)
#include <iconv.h>
// The header only decides whether the comparison is compiled. Whether the library knows CP932 is
// found out at run time, when the converters are opened.
#define HAVE_ICONV 1
#endif

namespace {

// The gap between the two ranges, 0xA0 to 0xDF, holds the single-byte half-width katakana, so a
// byte there must not be taken as the first half of a pair.
bool is_lead(unsigned byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

TEST(Cp932Table, SingleBytes) {
    struct Case {
        unsigned code;
        unsigned long want;
    };
    const Case cases[] = {
        {0x00, 0x0000}, {0x5C, 0x005C}, {0x7E, 0x007E}, {0x7F, 0x007F},  // the backslash and tilde stay ASCII
        {0x80, NO_CHARACTER}, {0xA0, NO_CHARACTER},                      // left out of the table
        {0xA1, 0xFF61}, {0xB1, 0xFF71}, {0xDF, 0xFF9F},                  // half-width katakana
        {0xFD, NO_CHARACTER}, {0xFE, NO_CHARACTER}, {0xFF, NO_CHARACTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(cp932_to_unicode(c.code), c.want);
    }
}

TEST(Cp932Table, DoubleByteEdges) {
    struct Case {
        unsigned code;
        unsigned long want;
        const char* shows;
    };
    // The two ends of the user-defined area check each other: 0xF040 to 0xF9FC is ten lead bytes
    // of 188 codes, and U+E000 to U+E757 is the same 1880 code points.
    const Case cases[] = {
        {0x8140, 0x3000, "the first code: the ideographic space"},
        {0x815C, 0x2015, "JIS's dash, read as the horizontal bar"},
        {0x8160, 0xFF5E, "the wave dash, read as the full-width tilde"},
        {0x8161, 0x2225, "the double vertical line, read as the parallel sign"},
        {0x817C, 0xFF0D, "the minus sign, read as the full-width hyphen-minus"},
        {0x81CA, 0xFFE2, "the not sign, full-width"},
        {0x82A0, 0x3042, "hiragana a"},
        {0x8540, NO_CHARACTER, "an empty row"},
        {0x8740, 0x2460, "the NEC row 13: circled digit one"},
        {0x889F, 0x4E9C, "the first kanji"},
        {0x89C4, 0x590F, "a kanji of the summer"},
        {0x9FFC, 0x6ECC, "the last code of lead byte 0x9F"},
        {0xE040, 0x6F3E, "the first code of lead byte 0xE0"},
        {0xEAA4, 0x7199, "the last code of JIS X 0208"},
        {0xED40, 0x7E8A, "the NEC-selected IBM extensions"},
        {0xF040, 0xE000, "the user-defined area, as the private use area"},
        {0xF9FC, 0xE757, "the end of the user-defined area"},
        {0xFA40, 0x2170, "the IBM extensions"},
        {0xFC4B, 0x9ED1, "the last code of CP932"},
        {0xFC4C, NO_CHARACTER, "past it"},
        {0x823F, NO_CHARACTER, "second byte below 0x40"},
        {0x827F, NO_CHARACTER, "second byte 0x7F"},
        {0x82FD, NO_CHARACTER, "second byte above 0xFC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(cp932_to_unicode(c.code), c.want);
    }
}

// Every code reads as a character that is written back as that code, or, where a character has
// several codes, as the one Microsoft writes, which reads as the same character.
TEST(Cp932Table, EveryCodeWritesBack) {
    int codes = 0, repeated = 0;
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        const unsigned long code_point = cp932_to_unicode(code);
        if (code_point == NO_CHARACTER) continue;
        // A code above 0xFF is a pair with the lead byte on top. This failure doesn't stop the
        // loop, so one run lists every pair with a bad lead byte.
        if (code > 0xFF && !is_lead(code >> 8)) ADD_FAILURE() << std::hex << code;
        ++codes;
        const long written = unicode_to_cp932(code_point);
        // A negative result means there is no code to write. The test has to stop here, since the
        // casts below would turn that into a huge unsigned code.
        ASSERT_GE(written, 0) << std::hex << code;
        // For example, 0xED40 reads as U+7E8A, which is written as 0xFA5C. The code counts as
        // repeated, and 0xFA5C must then read as U+7E8A too.
        if (static_cast<unsigned>(written) != code) {
            ++repeated;
            EXPECT_EQ(cp932_to_unicode(static_cast<unsigned>(written)), code_point) << std::hex << code;
        }
    }
    // The 7915 codes of Microsoft's table (128 ASCII, 63 half-width katakana, 7724 double-byte)
    // and the 1880 of the user-defined area; 398 codes repeat 396 characters.
    EXPECT_EQ(codes, 7915 + 1880);
    // Codes are counted here, not characters: one with three codes, such as U+FFE2 or U+2235, adds
    // two.
    EXPECT_EQ(repeated, 398);
    // 9667 codes past ASCII less the 398 repeats, and the six one-way codes of the JIS forms.
    EXPECT_EQ(cp932_table_size(), 9667u - 398u + 6u);
}

TEST(Cp932Table, RepeatedCharactersAsMicrosoftWritesThem) {
    struct Case {
        unsigned long code_point;
        long want;
        const char* shows;
    };
    const Case cases[] = {
        {0x2252, 0x81E0, "JIS X 0208 before the NEC row 13"},
        {0x2160, 0x8754, "the NEC row 13 before the IBM extensions"},
        {0x2170, 0xFA40, "the IBM extensions before the NEC-selected ones"},
        {0x7E8A, 0xFA5C, "a kanji of both extension sets"},
        {0xFFE2, 0x81CA, "the not sign, in three places"},
        {0x2235, 0x81E6, "because, in three places"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(unicode_to_cp932(c.code_point), c.want);
    }
}

#ifdef HAVE_ICONV

// What iconv makes of `in` from `from` to `to`, or an empty text when it refuses.
std::string run_iconv(iconv_t cd, const std::string& in) {
    char out[16];
    char* in_pointer = const_cast<char*>(in.data());
    std::size_t in_left = in.size(), out_left = sizeof out;
    char* out_pointer = out;
    // The descriptor is shared by all calls, so it goes back to its initial state first. Otherwise
    // a refused input could affect the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in_pointer, &in_left, &out_pointer, &out_left) == static_cast<std::size_t>(-1)) return "";
    // A call without input writes out whatever the converter still holds back, so the length below
    // covers the whole result.
    if (iconv(cd, nullptr, nullptr, &out_pointer, &out_left) == static_cast<std::size_t>(-1)) return "";
    // The length is passed explicitly because the output may contain zero bytes: U+0000 becomes
    // four of them, which must stay distinct from the empty text of a refusal.
    return std::string(out, sizeof out - out_left);
}

// Big-endian without a byte order mark, to match the "UTF-32BE" converters: U+FF5E becomes 00 00
// FF 5E.
std::string utf32(unsigned long code_point) {
    return std::string{static_cast<char>(code_point >> 24), static_cast<char>(code_point >> 16 & 0xFF),
                       static_cast<char>(code_point >> 8 & 0xFF), static_cast<char>(code_point & 0xFF)};
}

std::string cp932(long code) {
    if (code > 0xFF) return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    // Parentheses are needed here: with braces the 1 would become a character of its own.
    return std::string(1, static_cast<char>(code));
}

TEST(Cp932Table, AgreesWithIconv) {
    iconv_t reading = iconv_open("UTF-32BE", "CP932");
    iconv_t writing = iconv_open("CP932", "UTF-32BE");
    if (reading == reinterpret_cast<iconv_t>(-1) || writing == reinterpret_cast<iconv_t>(-1)) {
        GTEST_SKIP() << "this iconv has no CP932";
    }
    int checked = 0;
    for (unsigned code = 0; code <= 0xFFFF; ++code) {
        // Without a lead byte on top, iconv would see two single characters: 0x4142 would read as
        // "AB", while the table has no such code.
        if (code > 0xFF && !is_lead(code >> 8)) continue;
        // A lead byte alone is an incomplete sequence, not a code to compare.
        if (code <= 0xFF && is_lead(code)) continue;
        const unsigned long ours = cp932_to_unicode(code);
        const std::string theirs = run_iconv(reading, cp932(code));
        if (ours == NO_CHARACTER) {
            EXPECT_EQ(theirs, "") << "iconv reads 0x" << std::hex << code;
        } else {
            EXPECT_EQ(theirs, utf32(ours)) << "code 0x" << std::hex << code;
            ++checked;
        }
    }
    for (unsigned long code_point = 0; code_point <= 0xFFFF; ++code_point) {
        const long ours = unicode_to_cp932(code_point);
        // Only characters the table can write are compared, so any extra ones that iconv accepts
        // go unnoticed.
        if (ours < 0) continue;
        EXPECT_EQ(run_iconv(writing, utf32(code_point)), cp932(ours)) << "U+" << std::hex << code_point;
        ++checked;
    }
    // The first loop checks 7915 + 1880 codes. The second checks the 128 ASCII characters and the
    // 9275 table entries, which is 9667 - 398 + 6 from the test above.
    EXPECT_EQ(checked, 7915 + 1880 + 128 + 9275);
    iconv_close(reading);
    iconv_close(writing);
}

#endif

}  // namespace
