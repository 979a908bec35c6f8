// The picture of a page: pdftoppm's grey PGM read, and where the ink of a render lies.

#include "textools.h"

namespace {

// Below this grey value a pixel counts as ink; a rule's anti-aliased fringe stays above it.
constexpr unsigned char INK_BELOW = 200;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads the next header number of a PGM file, passing over blanks and '#' comments.
bool read_header_number(const std::string& bytes, std::size_t& at, std::size_t& value) {
    for (;;) {
        while (at < bytes.size() && is_blank(bytes[at])) ++at;
        if (at < bytes.size() && bytes[at] == '#') {
            while (at < bytes.size() && bytes[at] != '\n') ++at;
            continue;
        }
        break;
    }
    std::size_t digits = 0;
    value = 0;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && digits < 9) {
        value = value * 10 + static_cast<std::size_t>(bytes[at] - '0');
        ++at;
        ++digits;
    }
    return digits > 0 && at < bytes.size() && is_blank(bytes[at]);
}

}  // namespace

bool read_pgm(const std::string& bytes, GreyImage& image) {
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '5') return false;
    std::size_t at = 2;
    std::size_t width = 0, height = 0, maxval = 0;
    if (!read_header_number(bytes, at, width) || !read_header_number(bytes, at, height) ||
        !read_header_number(bytes, at, maxval))
        return false;
    // One blank after the maximum value, then the pixels.
    ++at;
    if (maxval == 0 || maxval > 255 || width == 0 || height == 0) return false;
    if ((bytes.size() - at) / width < height) return false;
    image.width = width;
    image.height = height;
    image.pixels.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + width * height));
    return true;
}

bool preview_box(const GreyImage& low, long low_dpi, long preview_dpi, long margin_mm, PixelBox& box) {
    bool seen = false;
    long left = 0, top = 0, right = 0, bottom = 0;  // the ink's extent, inclusive
    for (std::size_t row = 0; row < low.height; ++row)
        for (std::size_t column = 0; column < low.width; ++column) {
            if (low.pixels[row * low.width + column] >= INK_BELOW) continue;
            const long x = static_cast<long>(column), y = static_cast<long>(row);
            if (!seen || x < left) left = x;
            if (!seen || x > right) right = x;
            if (!seen) top = y;
            bottom = y;
            seen = true;
        }
    if (!seen) return false;
    const long margin = margin_mm * preview_dpi * 10 / 254;
    box.x = left * preview_dpi / low_dpi - margin;
    box.y = top * preview_dpi / low_dpi - margin;
    if (box.x < 0) box.x = 0;
    if (box.y < 0) box.y = 0;
    // One coarse pixel more past the ink's last one: a coarse pixel only roughly holds the
    // ink it shows.
    box.width = (right + 2) * preview_dpi / low_dpi + margin - box.x;
    box.height = (bottom + 2) * preview_dpi / low_dpi + margin - box.y;
    return true;
}
