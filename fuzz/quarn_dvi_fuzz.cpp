// Runs the DVI reader on arbitrary bytes, as quarn-pdf and quarn-sheet meet them in the DVI file
// that pLaTeX wrote from a data file's TeX, and checks what its results must be whatever the
// bytes are: every special it reports lies inside the file where it says, and the allowlist
// passes nothing but the specials' exact shapes, a paper size only of a bounded length. The bytes are also read as one special inside a
// whole DVI file, and as a data file to find a special's line in. Built as a libFuzzer target,
// and as a replay program that the test suite runs over the seeds.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "textools/dvi.h"

const char FUZZ_TARGET_NAME[] = "quarn_dvi_fuzz";

namespace {

// The papers the check is given here: a sheet's on A4 and on letter paper.
const std::vector<PaperSize> PAPERS = {{210.0, 297.0}, {215.9, 279.4}};

// No length of a paper-size special is longer than 5 digits, a point, 5 decimals and a unit.
constexpr std::size_t LONGEST_PAPERSIZE = sizeof "papersize=" - 1 + 2 * 13 + 1;

bool is_allowed_shape(const std::string& text) {
    if (text == "pdf:btrans rotate 90" || text == "pdf:etrans" || text == "header=l3backend-dvips.pro") return true;
    if (text.rfind("papersize=", 0) != 0 || text.size() > LONGEST_PAPERSIZE) return false;
    for (std::size_t i = 10; i < text.size(); ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || c == '.' || c == ',' || c == 'm' || c == 'p' || c == 't')) return false;
    }
    return true;
}

// A DVI file of one page holding `text` as an xxx4 special.
std::string one_special(const std::string& text) {
    std::string bytes("\xF7\x02\x01\x83\x92\xC0\x1C\x3B\x00\x00\x00\x00\x03\xE8\x00", 15);
    bytes += '\x8B';
    bytes += std::string(40, '\0');
    bytes += "\xFF\xFF\xFF\xFF";
    bytes += '\xF2';
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((text.size() >> shift) & 0xFF);
    bytes += text;
    bytes += '\x8C';
    bytes += '\xF8';
    bytes += std::string(28, '\0');
    bytes += '\xF9';
    bytes += std::string(4, '\0');
    bytes += '\x02';
    bytes += std::string(4, '\xDF');
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const DviScan scan = scan_dvi(bytes);
    check(scan.parsed == scan.problem.empty(), "a problem told for a whole file, or none for a broken one");
    std::size_t last = 0;
    for (const DviSpecial& special : scan.specials) {
        check(special.offset < size && special.text.size() < size - special.offset, "a special past the end");
        check(special.offset >= last, "the specials out of order");
        check(special.page >= 1 && special.page <= scan.pages, "a special outside any page");
        const unsigned opcode = data[special.offset];
        check(opcode >= 0xEF && opcode <= 0xF2, "a special that is no xxx command");
        const std::size_t length_bytes = opcode - 0xEF + 1;
        check(special.offset + 1 + length_bytes + special.text.size() <= size, "a special longer than its command");
        check(std::memcmp(data + special.offset + 1 + length_bytes, special.text.data(), special.text.size()) == 0,
              "a special's text is not the file's bytes");
        last = special.offset + 1;
    }
    if (scan.parsed) {
        const DviSpecial* refused = first_refused_special(scan, PAPERS);
        for (const DviSpecial& special : scan.specials) {
            if (&special == refused) break;
            check(is_allowed_special(special.text, PAPERS), "a refused special before the first one told");
        }
    }

    // The bytes as a special of a whole file: found, whole, and allowed only in an allowed shape.
    const DviScan inside = scan_dvi(one_special(bytes));
    check(inside.parsed && inside.specials.size() == 1 && inside.specials[0].text == bytes, "the special is lost");
    check(!is_allowed_special(bytes, PAPERS) || is_allowed_shape(bytes),
          "a special allowed that no document of ours writes");
    // A document that names no paper lets no paper-size special through at all.
    check(!is_allowed_special(bytes, {}) || bytes.rfind("papersize=", 0) != 0, "a paper size allowed with no paper");

    const std::string shown = printable_special(bytes, 80);
    for (char c : shown) check(c >= 0x20 && c < 0x7F, "a byte a terminal would take as a command");

    long lines = 1;
    for (char c : bytes) lines += c == '\n';
    const std::string needle = size > 4 ? bytes.substr(size / 2, 4) : bytes;
    const int line = data_line_with_special(bytes, needle);
    check(line >= 0 && line <= lines, "a line past the data file's end");
    check(needle.empty() || line > 0, "the special's text is in the file, yet no line found");
    return 0;
}
