// Runs the readers of the TeX tools' output on arbitrary bytes, as quarn-pdf meets them in a
// TeX log, dvipdfmx's and pdffonts's output, a ToUnicode CMap and pdftoppm's PGM render, and
// checks what their results must be whatever the bytes are. Built as a libFuzzer target, and
// as a replay program that the test suite runs over the seeds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pdf/pdf.h"
#include "textools/textools.h"
#include "fuzz_support.h"

const char FUZZ_TARGET_NAME[] = "quarn_tex_output_fuzz";

namespace {

long count_lines(const std::string& text) {
    long lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

bool has_line_starting_with_bang(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '!' && (i == 0 || text[i - 1] == '\n')) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::string error = first_tex_error(bytes);
    check(error.empty() == !has_line_starting_with_bang(bytes), "an error line found, or one missed");
    if (!error.empty()) {
        check(error[0] == '!', "the error does not start at its '!' line");
        check(error.back() == '\n', "the error does not end with a line end");
        check(count_lines(error) <= 6, "more than six lines of error");
    }
    const std::string tail = last_lines(bytes, 5);
    check(count_lines(tail) <= 5 && (tail.empty() || tail.back() == '\n'), "not the last five lines");
    check(without_progress(bytes).size() <= bytes.size() + 1, "progress removed, yet the text grew");

    for (const GlyphWarning& warning : find_glyph_warnings(bytes)) {
        check(bytes.find(warning.line) != std::string::npos, "a warning line that is not in the output");
        check(!warning.has_cid || warning.cid <= 0xFFFFFF, "a CID past any font's");
        const unsigned cid = warning.has_cid ? warning.cid : static_cast<unsigned>(size);
        const char32_t character = cmap_character(bytes, cid);
        check(character <= 0x10FFFF && (character < 0xD800 || character > 0xDFFF), "no character");
        GlyphWarning named = warning;
        named.character = character;
        check(!describe_glyph_warning(named, true).empty(), "an empty warning");
    }
    const char32_t first = cmap_character(bytes, size > 0 ? data[0] : 0);
    check(first <= 0x10FFFF && (first < 0xD800 || first > 0xDFFF), "no character");
    lists_unembedded_font(bytes);

    GreyImage image;
    if (read_pgm(bytes, image)) {
        check(image.width > 0 && image.height > 0, "an empty picture read");
        check(image.pixels.size() == image.width * image.height, "the pixels do not fill the picture");
        check(image.pixels.size() <= size, "more pixels than bytes");
        PixelBox box;
        if (preview_box(image, 25, 150, 3, box)) {
            check(box.x >= 0 && box.y >= 0, "the crop starts off the page");
            check(box.width > 0 && box.height > 0, "an empty crop");
            check(box.x < static_cast<long>(image.width) * 6 && box.y < static_cast<long>(image.height) * 6,
                  "the crop starts past the ink");
        }
    }
    return 0;
}
