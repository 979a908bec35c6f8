// Data files for the benchmark: realistic content of any size, the same bytes on every run.
// One tape after the other, each with comment lines, blank lines, a two-line title, the data
// band's directives, two track lists of up to 30 entries with option blocks and inline comments,
// and a settings block; Japanese texts in Shift-JIS; CR LF line ends. No Ctrl-Z anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace bench {

// Shift-JIS words, used for titles, track texts and comments.
constexpr const char* JAPANESE[] = {
    "\x89\xC4\x82\xCC\x8F\x49\x82\xED\x82\xE8\x82\xC9",  // 夏の終わりに
    "\x96\xE9\x82\xCC\x83\x68\x83\x89\x83\x43\x83\x75",  // 夜のドライブ
    "\x8B\x41\x82\xE8\x93\xB9",                          // 帰り道
    "\x96\xBC\x8B\xC8",                                  // 名曲
    "\x89\x4A\x82\xCC\x93\xFA\x97\x6A\x93\xFA",          // 雨の日曜日
    "\x8A\x43\x95\xD3\x82\xCC\x92\xAC",                  // 海辺の町
    "\x90\xAF\x8B\xF3",                                  // 星空
    "\x83\x89\x83\x43\x83\x75\x98\x5E\x89\xB9",          // ライブ録音
    "\x91\x7A\x82\xA2\x8F\x6F",                          // 想い出
    "\x93\x7E\x82\xCC\x92\xA9",                          // 冬の朝
    "\x93\x8C\x8B\x9E",                                  // 東京
    "\x8D\xF7\x82\xCC\x8B\x47\x90\xDF",                  // 桜の季節
    "\x82\xE0\x82\xA4\x88\xEA\x93\x78",                  // もう一度
    "\x89\x93\x82\xA2\x96\xF1\x91\xA9",                  // 遠い約束
    "\x95\x97\x82\xCC\x82\xA4\x82\xBD",                  // 風のうた
    "\x83\x89\x83\x57\x83\x49\x82\xA9\x82\xE7",          // ラジオから
    "\x90\xC2\x82\xA2\x92\x6E\x95\xBD\x90\xFC",          // 青い地平線
    "\x90\xC3\x82\xA9\x82\xC8\x96\xE9\x82\xC9",          // 静かな夜に
    "\x83\x78\x83\x58\x83\x67\x94\xD5",                  // ベスト盤
    "\x83\x4A\x83\x5A\x83\x62\x83\x67",                  // カセット
    "\x83\x5C\x83\x8D",                                  // ソロ (0x5C as second byte)
};

constexpr const char* ENGLISH[] = {
    "Highway Star", "Radar Love", "Born to Run", "Night Drive", "Summer Rain", "Blue Horizon",
    "Midnight Radio", "Long Way Home", "Harbour Lights", "\\textbf{Live} at Budokan",
    "Interlude", "Coda", "Side Street", "Morning Train", "Paper Moon", "Slow Dance",
};

constexpr const char* NR_TEXTS[] = {"Dolby B", "Dolby C", "dbx", "OFF", "Dolby S"};
constexpr const char* BIAS_TEXTS[] = {"Normal", "High (CrO$_2$)", "Metal"};
constexpr const char* SOURCE_TEXTS[] = {"FM", "LP", "CD", "Live"};

// A small fixed-seed generator, so that the data files are the same bytes everywhere.
struct Random {
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    unsigned below(unsigned n) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<unsigned>((state >> 32) % n);
    }
};

template <std::size_t N>
const char* pick(Random& random, const char* const (&words)[N]) {
    return words[random.below(static_cast<unsigned>(N))];
}

// One line under construction. Its pieces are appended left to right (the order of `<<` is
// fixed), so the random picks come in the same order with every compiler.
struct Line {
    std::string text;
    Line& operator<<(const std::string& piece) {
        text += piece;
        return *this;
    }
    Line& operator<<(const char* piece) {
        text += piece;
        return *this;
    }
    Line& operator<<(unsigned long number) {
        text += std::to_string(number);
        return *this;
    }
};

inline void add_line(std::string& out, const Line& line) {
    out += line.text;
    out += "\r\n";
}

// One track line: English, Japanese or both, now and then with an option block, a comment or
// a playing time.
inline Line track_line(Random& random) {
    Line line;
    switch (random.below(3)) {
    case 0: line << pick(random, ENGLISH); break;
    case 1: line << pick(random, JAPANESE); break;
    default: line << pick(random, ENGLISH) << " " << pick(random, JAPANESE); break;
    }
    switch (random.below(8)) {
    case 0: line << " <r>"; break;
    case 1: line << " <c>"; break;
    case 2: line << " <c\\>"; break;
    case 3: line << " % " << pick(random, JAPANESE); break;
    case 4: line << " (" << 2ul + random.below(6) << ":" << 10ul + random.below(50) << ")"; break;
    default: break;
    }
    return line;
}

inline void add_side(std::string& out, Random& random, char letter) {
    const char directive[] = {'*', letter, '\0'};
    add_line(out, Line() << "% side " << std::string(1, letter) << ": " << pick(random, JAPANESE));
    add_line(out, Line() << directive);
    const unsigned long tracks = 5 + random.below(26);  // 5 to 30
    for (unsigned long i = 0; i < tracks; ++i) {
        if (random.below(12) == 0) {
            add_line(out, Line() << "% " << pick(random, JAPANESE) << " " << pick(random, ENGLISH));
        }
        add_line(out, track_line(random));
    }
    add_line(out, Line() << "*");
    add_line(out, Line());
}

// Appends one tape's directives to `out`.
inline void add_tape(std::string& out, Random& random, unsigned long number) {
    add_line(out, Line() << "% TAPE " << number << ": " << pick(random, JAPANESE) << " / " << pick(random, ENGLISH));
    add_line(out, Line() << "% " << pick(random, JAPANESE) << " " << pick(random, JAPANESE));
    add_line(out, Line());
    add_line(out, Line() << "*T");
    add_line(out, Line() << pick(random, ENGLISH) << " " << number % 100);
    add_line(out, Line() << pick(random, JAPANESE));
    add_line(out, Line() << "*D");
    add_line(out, Line() << 1975ul + random.below(50) << "." << 10ul + random.below(3) << "." << 10ul + random.below(19)
                         << " % " << pick(random, JAPANESE));
    add_line(out, Line() << "*I");
    add_line(out, Line() << pick(random, BIAS_TEXTS));
    add_line(out, Line() << "*N");
    add_line(out, Line() << pick(random, NR_TEXTS));
    add_line(out, Line() << "*S");
    add_line(out, Line() << pick(random, SOURCE_TEXTS) << " " << pick(random, JAPANESE));
    add_line(out, Line());
    add_side(out, random, 'A');
    add_side(out, random, 'B');
    add_line(out, Line() << "*P");
    add_line(out, Line() << " n " << static_cast<unsigned long>(random.below(3)));
    add_line(out, Line() << " c " << static_cast<unsigned long>(random.below(3)));
    add_line(out, Line() << " s " << 2ul + random.below(3));
    add_line(out, Line() << " t 5");
    add_line(out, Line() << " a 2");
    add_line(out, Line() << " w " << 57ul + random.below(24) << (random.below(2) ? ".5" : ""));
    add_line(out, Line() << " h 12 % mm");
    add_line(out, Line() << "*");
    add_line(out, Line());
}

// Writes whole tapes to `file` until at least `size` bytes are written. Returns the byte count,
// or 0 on a write error.
inline std::size_t write_data(std::FILE* file, std::size_t size) {
    Random random;
    std::string chunk;
    std::size_t written = 0;
    unsigned long number = 0;
    while (written < size) {
        chunk.clear();
        while (chunk.size() < 64 * 1024 && written + chunk.size() < size) add_tape(chunk, random, ++number);
        if (std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size()) return 0;
        written += chunk.size();
    }
    return written;
}

// The same content in memory, for the in-process benchmarks.
inline std::string make_data(std::size_t size) {
    Random random;
    std::string out;
    unsigned long number = 0;
    while (out.size() < size) add_tape(out, random, ++number);
    return out;
}

}  // namespace bench
