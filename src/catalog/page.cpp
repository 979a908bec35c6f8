// The catalogue page: one HTML document that needs nothing from outside, its texts escaped, its
// links relative, and a Content-Security-Policy that lets nothing but its own style and script
// run and nothing but the previews beside it load.
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "catalog.h"
#include "datafile/datafile.h"
#include "page_assets.h"
#include "platform/files.h"

namespace fs = std::filesystem;

// Works in one pass over the input, so the "&" of a reference it has just written is not escaped
// again: R&B <live> gives R&amp;B &lt;live&gt;. The five characters are ASCII and cannot occur
// inside a multi-byte UTF-8 character, so going byte by byte leaves Japanese text whole.
std::string escape_html(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// The ranges are spelled out so that the answer does not depend on the locale, as isalnum's would.
// Bytes from 0x80 up fail every test and get encoded.
bool is_unreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Keeps "/" because it separates the parts of the path. "%" is encoded like other bytes, so a file
// named 50% #1.png gives 50%25%20%231.png and decodes back to the same name.
std::string percent_encode(const std::string& path) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        // Plain char may be signed. Without the cast a byte such as 0xE3 would be negative and
        // byte >> 4 would index outside HEX; with it the digits are HEX[14] and HEX[3], giving
        // %E3.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (is_unreserved(byte) || byte == '/') {
            out += c;
        } else {
            out += '%';
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0F];
        }
    }
    return out;
}

// ---- SHA-256 (FIPS 180-4), for the policy's hashes of the inline style and script

const std::uint32_t ROUND_CONSTANTS[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must lie between 1 and 31, since a shift by 32 is undefined for a 32-bit value. The calls
// below pass constants from 2 to 25.
std::uint32_t rotate_right(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Mixes one block of exactly 64 bytes into state, which carries the result from block to block;
// the blocks must therefore come in order. The sums are meant to wrap at 32 bits, which unsigned
// arithmetic guarantees.
void compress_block(std::uint32_t state[8], const unsigned char* block) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
        // Words are read with the highest byte first, whatever the machine's own byte order. The
        // casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit
        // a signed int.
        w[i] = static_cast<std::uint32_t>(block[4 * i]) << 24 | static_cast<std::uint32_t>(block[4 * i + 1]) << 16 |
               static_cast<std::uint32_t>(block[4 * i + 2]) << 8 | block[4 * i + 3];
    }
    // Each new word is made from words 2, 7, 15 and 16 places before it, so the loop has to run
    // upwards from the 16 that were read.
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotate_right(w[i - 15], 7) ^ rotate_right(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotate_right(w[i - 2], 17) ^ rotate_right(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 = rotate_right(e, 6) ^ rotate_right(e, 11) ^ rotate_right(e, 25);
        const std::uint32_t choice = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + choice + ROUND_CONSTANTS[i] + w[i];
        const std::uint32_t s0 = rotate_right(a, 2) ^ rotate_right(a, 13) ^ rotate_right(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + majority;
        // The variables move down one place, starting from the end so that each old value is
        // copied before it is overwritten. e takes the old d plus t1, so it must be set before d
        // is.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The working values are added to the old state instead of replacing it, which is how the
    // earlier blocks keep their part in the digest.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

}  // namespace

// Pads to whole blocks: one 0x80 byte, zeros until 8 bytes of a block are left, then the length.
// An input of 55 bytes still fits one block (55 + 1 + 8 = 64); one of 56 bytes is filled up to 120
// and takes two.
std::string sha256(const std::string& bytes) {
    std::uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::string padded = bytes;
    padded += static_cast<char>(0x80);
    while (padded.size() % 64 != 56) padded += '\0';
    // The length is that of the input before padding, counted in bits, and goes in with the
    // highest byte first.
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    for (int shift = 56; shift >= 0; shift -= 8) padded += static_cast<char>((bits >> shift) & 0xFF);
    for (std::size_t at = 0; at < padded.size(); at += 64) {
        compress_block(state, reinterpret_cast<const unsigned char*>(padded.data() + at));
    }
    // The digest is 32 raw bytes and may hold a NUL, so it must be handled by its size and not as
    // a C string.
    std::string digest;
    for (const std::uint32_t word : state) {
        for (int shift = 24; shift >= 0; shift -= 8) digest += static_cast<char>((word >> shift) & 0xFF);
    }
    return digest;
}

// Takes three bytes at a time as a 24-bit group and writes it as four 6-bit digits, with "=" for a
// digit that has no input byte behind it. "M" gives TQ== and "Ma" gives TWE=. A 32-byte digest
// ends in a group of two bytes, so it makes 44 characters with one "=" at the end.
std::string base64(const std::string& bytes) {
    static const char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t left = bytes.size() - at;
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16;
        if (left > 1) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
        if (left > 2) group |= static_cast<unsigned char>(bytes[at + 2]);
        out += DIGITS[group >> 18];
        out += DIGITS[(group >> 12) & 0x3F];
        out += left > 1 ? DIGITS[(group >> 6) & 0x3F] : '=';
        out += left > 2 ? DIGITS[group & 0x3F] : '=';
    }
    return out;
}

// The single quotes belong to the policy's syntax. The hash must cover exactly the bytes between
// the element's tags, blanks and line ends included, or the browser refuses the style or script.
std::string csp_hash_source(const std::string& content) {
    return "'sha256-" + base64(sha256(content)) + "'";
}

// Both paths are made absolute and normalised first, so that names given relative to the working
// directory can be compared. With the page in /tapes/web, the target /tapes/A B.png gives
// ../A%20B.png. The comparison is by text alone and does not follow symbolic links.
std::string relative_link(const std::string& target, const fs::path& page_directory) {
    std::error_code error;
    const fs::path file = fs::absolute(path_from_name(target), error).lexically_normal();
    const fs::path directory = fs::absolute(page_directory, error).lexically_normal();
    const fs::path relative = file.lexically_relative(directory);
    if (relative.empty()) {
        std::string absolute = file.generic_u8string();
        if (absolute.empty() || absolute[0] != '/') absolute.insert(0, "/");
        return "file://" + percent_encode(absolute);
    }
    return percent_encode(relative.generic_u8string());
}

namespace {

// The texts of the user: escaped, and a piece that pLaTeX cannot print marked with the reason.
void add_shown(std::string& out, const ShownText& text) {
    for (const TextPiece& piece : text.pieces) {
        if (piece.trouble == nullptr) {
            out += escape_html(piece.text);
        } else {
            out += "<mark class=\"np\" title=\"";
            out += escape_html(piece.trouble);
            out += "\">";
            out += escape_html(piece.text);
            out += "</mark>";
        }
    }
}

// label and css_class go into the markup as they are, so they must be constants of the program;
// text from a data file belongs in text, which add_shown escapes. A null css_class leaves the
// attribute out.
void add_cell(std::string& out, const char* label, const char* css_class, const ShownText& text) {
    out += "<td data-label=\"";
    out += label;
    out += '"';
    if (css_class != nullptr) {
        out += " class=\"";
        out += css_class;
        out += '"';
    }
    out += '>';
    add_shown(out, text);
    out += "</td>";
}

void add_side(std::string& out, const char* side_name, const std::vector<TapeTrack>& tracks) {
    if (tracks.empty()) return;
    out += "<div class=\"side\"><span class=\"side-name\">";
    out += side_name;
    out += "</span><ul>";
    for (const TapeTrack& track : tracks) {
        out += "<li><span class=\"no\">";
        out += escape_html(track.number);
        // The blank between number and title is written only after a number, so an unnumbered
        // entry does not start with one.
        out += track.number.empty() ? "</span>" : "</span> ";
        add_shown(out, track.text);
        // A line end between the tracks keeps the filter from matching across two of them.
        out += "</li>\n";
    }
    out += "</ul></div>";
}

// Writes 13 cells in the order of the column heads in catalogue_page. A cell without content is
// still written, since leaving it out would shift the later ones under the wrong heads.
void add_row(std::string& out, const Tape& tape, const fs::path& page_directory) {
    out += "<tr><td data-label=\"Title\" class=\"title\">";
    add_shown(out, tape.title_lines[0]);
    if (tape.title_count == 2) {
        out += "\n<span class=\"title2\">";
        add_shown(out, tape.title_lines[1]);
        out += "</span>";
    }
    out += "</td>";
    add_cell(out, "Date", nullptr, tape.date);
    add_cell(out, "Bias", nullptr, tape.bias);
    add_cell(out, "N.R.", nullptr, tape.nr);
    add_cell(out, "Source", nullptr, tape.source);
    out += "<td data-label=\"Case\">" + escape_html(tape.case_name) + "</td>";
    for (int side = SIDE_A; side <= SIDE_B; ++side) {
        out += side == SIDE_A ? "<td data-label=\"Side A\" class=\"count\">" : "<td data-label=\"Side B\" class=\"count\">";
        out += std::to_string(tape.sides[side].size());
        out += "</td>";
    }
    out += "<td data-label=\"Time\" class=\"time\">";
    for (int side = SIDE_A; side <= SIDE_B; ++side) {
        const std::string time = side_time_text(tape.times[side]);
        // A side without times gets no span, so the cell holds nothing, one side or both, each led
        // by its letter.
        if (!time.empty()) out += std::string("<span>") + (side == SIDE_A ? "A " : "B ") + escape_html(time) + "</span>";
    }
    out += "</td><td data-label=\"Tape\">" + escape_html(tape_text(tape)) + "</td>";
    out += "<td class=\"tracks\">";
    if (!tape.sides[SIDE_A].empty() || !tape.sides[SIDE_B].empty()) {
        out += "<div class=\"sides\">";
        add_side(out, "A", tape.sides[SIDE_A]);
        add_side(out, "B", tape.sides[SIDE_B]);
        out += "</div>";
    }
    out += "</td><td class=\"preview\">";
    if (!tape.preview.empty()) {
        // The same PNG serves as the small picture and as the link's target. Lazy loading lets the
        // browser put off pictures that are far from view, which matters for a long catalogue.
        const std::string link = escape_html(relative_link(tape.preview, page_directory));
        out += "<a class=\"png\" href=\"" + link + "\"><img src=\"" + link + "\" alt=\"preview of " +
               escape_html(shown_name(tape.name)) + "\" loading=\"lazy\"></a>";
    }
    if (!tape.pdf.empty()) {
        out += "<a class=\"pdf\" href=\"" + escape_html(relative_link(tape.pdf, page_directory)) + "\">PDF</a>";
    }
    out += "</td><td data-label=\"File\" class=\"file\">" + escape_html(shown_name(tape.name)) + "</td></tr>\n";
}

// Looks through the texts that add_row passes to add_shown, and stops at the first trouble. A
// further text shown in the row has to be added here too, or its marks could appear without the
// legend that explains them.
bool any_trouble(const std::vector<Tape>& tapes) {
    for (const Tape& tape : tapes) {
        const ShownText* texts[] = {&tape.title_lines[0], &tape.title_lines[1], &tape.date, &tape.bias, &tape.nr,
                                    &tape.source};
        for (const ShownText* text : texts) {
            if (has_trouble(*text)) return true;
        }
        for (const std::vector<TapeTrack>& side : tape.sides) {
            for (const TapeTrack& track : side) {
                if (has_trouble(track.text)) return true;
            }
        }
    }
    return false;
}

}  // namespace

std::string catalogue_page(const std::vector<Tape>& tapes, const fs::path& page_directory) {
    const std::string style = PAGE_STYLE;
    const std::string script = PAGE_SCRIPT;
    std::string out;
    // A rough guess that saves reallocations; a longer page simply makes the string grow.
    out.reserve(4096 + tapes.size() * 4096);
    // The policy comes before the style and the script because a policy in a meta element does not
    // apply to content that precedes it.
    out += "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n";
    // Nothing from outside: no fetch, frame, font or form target; images only from beside the
    // page (the previews); the style and script only as written here, by their hashes.
    out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src 'self'; style-src " +
           csp_hash_source(style) + "; script-src " + csp_hash_source(script) +
           "; base-uri 'none'; form-action 'none'\">\n";
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    out += "<meta name=\"referrer\" content=\"no-referrer\">\n";
    out += std::string("<meta name=\"generator\" content=\"quarn-catalog ") + VERSION_TEXT + "\">\n";
    // The style goes in exactly as it was hashed above. Even a line end added after the opening
    // tag would change the hash and leave the page unstyled; the same holds for the script below.
    out += "<title>Cassette catalogue</title>\n<style>" + style + "</style>\n</head>\n<body>\n";
    out += "<header>\n<h1>Cassette catalogue</h1>\n<p class=\"controls\"><label for=\"filter\">Filter</label>"
           "<input id=\"filter\" type=\"search\" autocomplete=\"off\" spellcheck=\"false\" "
           "placeholder=\"title, track, date, source&#x2026;\">"
           "<output id=\"shown\" for=\"filter\">" +
           std::to_string(tapes.size()) + (tapes.size() == 1 ? " tape" : " tapes") + "</output></p>\n";
    if (any_trouble(tapes)) {
        out += "<p class=\"legend\"><mark class=\"np\">Marked</mark> characters are ones pLaTeX cannot print; "
               "point at one to see why.</p>\n";
    }
    out += "</header>\n<table id=\"tapes\">\n<thead><tr>";
    // These heads and the three after them must keep the order of add_row's cells. Tracks and
    // Preview are written without a button, which is why they stand outside this list, and File
    // follows them as the last column.
    const char* const sorted_heads[] = {"Title", "Date", "Bias", "N.R.", "Source", "Case", "A", "B", "Time", "Tape"};
    for (const char* head : sorted_heads) {
        out += std::string("<th aria-sort=\"none\"><button type=\"button\">") + head + "</button></th>";
    }
    out += "<th class=\"fixed\">Tracks</th><th class=\"fixed preview\">Preview</th>"
           "<th aria-sort=\"none\"><button type=\"button\">File</button></th></tr></thead>\n<tbody>\n";
    for (const Tape& tape : tapes) add_row(out, tape, page_directory);
    out += "</tbody>\n</table>\n<p id=\"none\" hidden>No tape matches the filter.</p>\n";
    // The script stands after the table, so the filter field and the rows are already in the
    // document when it runs.
    out += "<script>" + script + "</script>\n</body>\n</html>\n";
    return out;
}
