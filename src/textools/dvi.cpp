// The DVI reader and the specials that quarn's documents write.

#include "dvi.h"

#include <cstdio>

namespace {

// The DVI commands by their opcodes; pTeX adds DIR.
constexpr unsigned SET1 = 128, SET_RULE = 132, PUT1 = 133, PUT_RULE = 137, NOP = 138, BOP = 139, EOP = 140,
                   PUSH = 141, POP = 142, RIGHT1 = 143, W0 = 147, W1 = 148, X0 = 152, X1 = 153, DOWN1 = 157,
                   Y0 = 161, Y1 = 162, Z0 = 166, Z1 = 167, FNT_NUM_0 = 171, FNT_NUM_63 = 234, FNT1 = 235,
                   XXX1 = 239, FNT_DEF1 = 243, PRE = 247, POST = 248, POST_POST = 249, DIR = 255;
// The preamble must carry 2; the identification after the postamble may be either 2 or 3, since
// pTeX marks its extension only there.
constexpr unsigned DVI_ID = 2, PTEX_DVI_ID = 3, PADDING = 223;

// Keeps `at` no greater than `bytes.size()`, so `bytes.size() - at` cannot wrap around. `cut` is
// never cleared, so a caller may make several reads in a row and test it once. `bytes` is a
// reference and must outlive the reader.
struct Reader {
    const std::string& bytes;
    std::size_t at = 0;
    bool cut = false;  // a read went past the end

    bool has(std::size_t count) const { return count <= bytes.size() - at; }
    // Reads a big-endian unsigned number: the bytes 01 2C give 1 * 256 + 44 = 300. Past the end it
    // returns 0, which can also be a real value, so only `cut` tells the two apart.
    unsigned long long take(std::size_t count) {
        if (!has(count)) {
            cut = true;
            at = bytes.size();
            return 0;
        }
        unsigned long long value = 0;
        for (std::size_t i = 0; i < count; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        at += count;
        return value;
    }
    void skip(unsigned long long count) {
        // The comparison is made in the wide type, before the cast, so a large length cannot be
        // narrowed into one that seems to fit.
        if (count > bytes.size() - at) {
            cut = true;
            at = bytes.size();
            return;
        }
        at += static_cast<std::size_t>(count);
    }
};

// Records the reason and the offset but keeps the specials and pages gathered so far, so a scan
// that failed may still hold a partial list.
bool fail(DviScan& scan, std::size_t offset, const char* what) {
    char text[96];
    std::snprintf(text, sizeof text, "%s at byte %zu", what, offset);
    scan.problem = text;
    scan.parsed = false;
    return false;
}

// A font definition's body after its opcode: number, checksum, size, design size, name.
void skip_font_definition(Reader& in, unsigned opcode) {
    // The four opcodes differ only in the width of the font number: 243 has 1 byte, 246 has 4.
    in.skip(opcode - FNT_DEF1 + 1);
    in.skip(12);
    const unsigned long long area = in.take(1);
    const unsigned long long name = in.take(1);
    // The area and the font name follow each other with no separator, so their lengths are added.
    in.skip(area + name);
}

// The bytes that follow `opcode` inside a page, apart from specials and font definitions;
// -1 for a command that has no place there.
int page_operand_size(unsigned opcode) {
    // Opcodes below 128 set the character of that code and carry nothing more. In the numbered
    // families below, the operand grows by a byte with each opcode: 128 takes 1 byte, 131 takes 4.
    if (opcode < SET1) return 0;
    if (opcode < SET_RULE) return static_cast<int>(opcode - SET1 + 1);
    // A rule has a height and a width of 4 bytes each.
    if (opcode == SET_RULE || opcode == PUT_RULE) return 8;
    if (opcode >= PUT1 && opcode < PUT_RULE) return static_cast<int>(opcode - PUT1 + 1);
    if (opcode == NOP || opcode == PUSH || opcode == POP) return 0;
    if (opcode >= RIGHT1 && opcode < W0) return static_cast<int>(opcode - RIGHT1 + 1);
    if (opcode == W0 || opcode == X0 || opcode == Y0 || opcode == Z0) return 0;
    if (opcode >= W1 && opcode < X0) return static_cast<int>(opcode - W1 + 1);
    if (opcode >= X1 && opcode < DOWN1) return static_cast<int>(opcode - X1 + 1);
    if (opcode >= DOWN1 && opcode < Y0) return static_cast<int>(opcode - DOWN1 + 1);
    if (opcode >= Y1 && opcode < Z0) return static_cast<int>(opcode - Y1 + 1);
    if (opcode >= Z1 && opcode < FNT_NUM_0) return static_cast<int>(opcode - Z1 + 1);
    if (opcode >= FNT_NUM_0 && opcode <= FNT_NUM_63) return 0;
    if (opcode >= FNT1 && opcode < XXX1) return static_cast<int>(opcode - FNT1 + 1);
    if (opcode == DIR) return 1;
    // A second beginning of page, or the postamble inside a page, also ends up here. So would the
    // end of a page, specials and font definitions, which is why scan_dvi must deal with those
    // before it asks.
    return -1;
}

// The most digits a paper's length has before and after the point: TeX prints at most 5
// decimals of a length in pt, and no paper of ours reaches 10 m.
constexpr std::size_t MAX_WHOLE_DIGITS = 5;
constexpr std::size_t MAX_DECIMALS = 5;
// How far a length in a special may lie from the paper's: the sheet writes its paper's size with
// 2 decimals in mm, and TeX its own rounding of that in pt.
constexpr double PAPER_TOLERANCE_MM = 0.01;
// TeX's point is 1/72.27 inch. With 72 instead, 597.50787pt would come out near 210.79 mm rather
// than 210 mm and miss the tolerance.
constexpr double MM_PER_PT = 25.4 / 72.27;

// Reads the decimal `text[from, to)` ("12.5") into `value`. False for anything else, or for more
// digits than a paper's length has.
bool read_decimal(const std::string& text, std::size_t from, std::size_t to, double& value) {
    // Digits are counted as characters, so leading and trailing zeros use up the limits too. "5."
    // and ".5" pass, while a sign, a space, a second point or a lone point do not.
    std::size_t whole = 0, decimals = 0;
    bool point = false;
    double number = 0, scale = 1;
    for (std::size_t i = from; i < to; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (point) {
                ++decimals;
                scale /= 10;
                number += (c - '0') * scale;
            } else {
                ++whole;
                number = number * 10 + (c - '0');
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (whole + decimals == 0 || whole > MAX_WHOLE_DIGITS || decimals > MAX_DECIMALS) return false;
    value = number;
    return true;
}

// Reads "12.5mm" or "597.50787pt" into `mm`.
bool read_length(const std::string& text, std::size_t from, std::size_t to, double& mm) {
    // One digit and a two-letter unit is the shortest length there is; the test also keeps `to -
    // 2` from falling before `from`.
    if (to - from < 3) return false;
    const std::string unit = text.substr(to - 2, 2);
    double value = 0;
    if ((unit != "mm" && unit != "pt") || !read_decimal(text, from, to - 2, value)) return false;
    mm = unit == "mm" ? value : value * MM_PER_PT;
    return true;
}

// Both bounds are exclusive: for a paper of 210 mm, 209.995 is near and 210.02 is not.
bool is_near(double length, double paper) {
    return length > paper - PAPER_TOLERANCE_MM && length < paper + PAPER_TOLERANCE_MM;
}

}  // namespace

// Walks the bytes in file order: preamble, pages, postamble, padding. Each failure returns at
// once, and `parsed` becomes true only after the last padding byte has been checked.
DviScan scan_dvi(const std::string& bytes) {
    DviScan scan;
    Reader in{bytes};
    if (in.take(1) != PRE || in.cut) {
        fail(scan, 0, "no DVI preamble");
        return scan;
    }
    if (in.take(1) != DVI_ID) {
        fail(scan, 1, "not DVI format 2");
        return scan;
    }
    in.skip(12);
    // The preamble's comment, whose length is the byte before it. If that byte is missing, take
    // gives 0 and the test below still sees the cut.
    in.skip(in.take(1));
    if (in.cut) {
        fail(scan, bytes.size(), "the preamble is cut short");
        return scan;
    }
    // `depth` counts the pushes still open on the current page; it starts again at 0 with each
    // page.
    bool in_page = false;
    long depth = 0;
    for (;;) {
        const std::size_t offset = in.at;
        const unsigned opcode = static_cast<unsigned>(in.take(1));
        if (in.cut) {
            fail(scan, offset, "the file ends before its postamble");
            return scan;
        }
        // Specials and font definitions are handled before the page test because their sizes
        // depend on lengths in the file, which page_operand_size cannot give.
        if (opcode >= XXX1 && opcode < FNT_DEF1) {
            const unsigned long long length = in.take(opcode - XXX1 + 1);
            // Needed before substr, which would quietly shorten a text that runs past the end
            // instead of reporting it.
            if (!in.cut && length > bytes.size() - in.at) in.cut = true;
            if (in.cut || !in_page) {
                fail(scan, offset, in.cut ? "a special runs past the end" : "a special outside a page");
                return scan;
            }
            DviSpecial special;
            special.text = bytes.substr(in.at, static_cast<std::size_t>(length));
            special.offset = offset;
            special.page = scan.pages;
            scan.specials.push_back(special);
            in.skip(length);
            continue;
        }
        if (opcode >= FNT_DEF1 && opcode < PRE) {
            skip_font_definition(in, opcode);
            if (in.cut) {
                fail(scan, offset, "a font definition runs past the end");
                return scan;
            }
            continue;
        }
        if (!in_page) {
            if (opcode == NOP) continue;
            if (opcode == BOP) {
                // Ten counters and the pointer to the previous page, 4 bytes each.
                in.skip(44);
                if (in.cut) {
                    fail(scan, offset, "a page's beginning is cut short");
                    return scan;
                }
                in_page = true;
                depth = 0;
                ++scan.pages;
                continue;
            }
            if (opcode == POST) break;
            fail(scan, offset, "a command outside a page");
            return scan;
        }
        if (opcode == EOP) {
            if (depth != 0) {
                fail(scan, offset, "a page ends with a push not popped");
                return scan;
            }
            in_page = false;
            continue;
        }
        if (opcode == PUSH) ++depth;
        // The depth is lowered only for a pop, as the right side of && is not evaluated otherwise.
        // Push and pop then go on below, where they have no operands to skip.
        if (opcode == POP && --depth < 0) {
            fail(scan, offset, "a pop without a push");
            return scan;
        }
        const int operands = page_operand_size(opcode);
        if (operands < 0) {
            fail(scan, offset, "an unknown command");
            return scan;
        }
        in.skip(static_cast<unsigned>(operands));
        if (in.cut) {
            fail(scan, offset, "a command is cut short");
            return scan;
        }
    }
    // The postamble: its fields, the fonts again, post_post with the identification, and at
    // least four bytes of padding up to the end.
    in.skip(28);
    for (;;) {
        const std::size_t offset = in.at;
        const unsigned opcode = static_cast<unsigned>(in.take(1));
        if (in.cut) {
            fail(scan, offset, "the postamble is cut short");
            return scan;
        }
        if (opcode == POST_POST) break;
        if (opcode == NOP) continue;
        if (opcode < FNT_DEF1 || opcode >= PRE) {
            fail(scan, offset, "a command in the postamble");
            return scan;
        }
        skip_font_definition(in, opcode);
    }
    // The pointer back to the postamble is stepped over without being compared with where the
    // postamble was found.
    in.skip(4);
    const std::size_t id_offset = in.at;
    const unsigned long long id = in.take(1);
    if (in.cut || (id != DVI_ID && id != PTEX_DVI_ID)) {
        fail(scan, id_offset, "not DVI format 2 or pTeX's 3");
        return scan;
    }
    const std::size_t padding = bytes.size() - in.at;
    if (padding < 4) {
        fail(scan, in.at, "too little padding after the postamble");
        return scan;
    }
    while (in.at < bytes.size()) {
        if (static_cast<unsigned char>(bytes[in.at]) != PADDING) {
            fail(scan, in.at, "something after the postamble");
            return scan;
        }
        ++in.at;
    }
    scan.parsed = true;
    return scan;
}

// With `papers` empty, every paper size is refused, while the fixed texts still pass.
bool is_allowed_special(const std::string& text, const std::vector<PaperSize>& papers) {
    if (text == "pdf:btrans rotate 90" || text == "pdf:etrans" || text == "header=l3backend-dvips.pro") return true;
    static const char PAPERSIZE[] = "papersize=";
    const std::size_t prefix = sizeof PAPERSIZE - 1;
    // A text shorter than the prefix compares as unequal, so the search for the comma starts
    // within the text.
    if (text.compare(0, prefix, PAPERSIZE) != 0) return false;
    const std::size_t comma = text.find(',', prefix);
    double width = 0, height = 0;
    if (comma == std::string::npos || !read_length(text, prefix, comma, width) ||
        !read_length(text, comma + 1, text.size(), height))
        return false;
    // Width and height must fit the same paper in the same order: with only 210 by 297 listed, 297
    // by 210 is refused. A second comma would already have failed as part of the height.
    for (const PaperSize& paper : papers)
        if (is_near(width, paper.width_mm) && is_near(height, paper.height_mm)) return true;
    return false;
}

// The pointer leads into `scan.specials` and is valid only as long as that vector is unchanged.
// nullptr also comes back for a scan without specials, even one that failed, so `parsed` has to be
// checked separately.
const DviSpecial* first_refused_special(const DviScan& scan, const std::vector<PaperSize>& papers) {
    for (const DviSpecial& special : scan.specials)
        if (!is_allowed_special(special.text, papers)) return &special;
    return nullptr;
}

std::string printable_special(const std::string& text, std::size_t limit) {
    std::string shown;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // The backslash is escaped as well, so an \xHH in the result always stands for a byte and
        // never for those four characters in the text.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            shown += static_cast<char>(byte);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        }
    }
    // `limit` counts bytes of `text`, not of the result: with a limit of 2, the three bytes `a\b`
    // become `a\x5C...`.
    if (text.size() > limit) shown += "...";
    return shown;
}

int data_line_with_special(const std::string& data, const std::string& special, bool or_command) {
    const auto line_at = [&data](std::size_t at) {
        int line = 1;
        for (std::size_t i = 0; i < at; ++i) line += data[i] == '\n';
        return line;
    };
    if (!special.empty()) {
        const std::size_t at = data.find(special);
        if (at != std::string::npos) return line_at(at);
    }
    if (!or_command) return 0;
    // TeX's command names are case-sensitive: a title "Special Edition" is no special.
    const std::size_t at = data.find("special");
    return at != std::string::npos ? line_at(at) : 0;
}
