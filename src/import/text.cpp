// The texts of the sources in UTF-8, and the pasted track lists.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../convert/convert.h"
#include "../convert/utf8.h"
#include "import.h"

namespace {

constexpr unsigned long REPLACEMENT_CHARACTER = 0xFFFD;

bool is_strict_utf8(const char* data, std::size_t size) {
    const unsigned char* b = reinterpret_cast<const unsigned char*>(data);
    for (std::size_t pos = 0; pos < size;) {
        unsigned long code_point;
        std::size_t length;
        if (read_utf8(b + pos, size - pos, code_point, length) != UTF8_CHARACTER) return false;
        pos += length;
    }
    return true;
}

// The UTF-16 text after its byte order mark, in UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(const std::string& bytes, bool big_endian, bool& bad) {
    std::string out;
    bad = false;
    const std::size_t units = (bytes.size() - 2) / 2;
    if ((bytes.size() - 2) % 2 != 0) bad = true;
    auto unit = [&](std::size_t i) -> unsigned long {
        const unsigned char a = static_cast<unsigned char>(bytes[2 + 2 * i]);
        const unsigned char b = static_cast<unsigned char>(bytes[3 + 2 * i]);
        return big_endian ? (a << 8 | b) : (b << 8 | a);
    };
    for (std::size_t i = 0; i < units; ++i) {
        unsigned long u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) <= 0xDFFF) {
            u = 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = REPLACEMENT_CHARACTER;
            bad = true;
        }
        append_utf8(out, u);
    }
    return out;
}

void add(std::vector<Diagnostic>& diagnostics, const std::string& name, long line, bool error, bool skipped,
         const std::string& text) {
    diagnostics.push_back(Diagnostic{name, line, error, skipped, text});
}

bool decodes_as_cp932(const char* data, std::size_t size) {
    return cp932_to_utf8_size(data, size, nullptr) >= 0;
}

}  // namespace

std::string decode_text(const std::string& bytes, TextEncoding encoding, const std::string& name,
                        std::vector<Diagnostic>& diagnostics) {
    if (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0)) {
        bool bad = false;
        std::string text = utf16_to_utf8(bytes, bytes[0] == '\xFE', bad);
        if (bad) add(diagnostics, name, 0, true, false, "UTF-16 that is cut or has a lone surrogate, shown as U+FFFD");
        return text;
    }
    const bool bom = has_utf8_bom(bytes.data(), bytes.size());
    // The text is read in place, line by line: a long list is held once as bytes and once as
    // its UTF-8, never also as a copy or as a vector of its lines.
    const std::size_t start = bom ? 3 : 0;
    const char* body_data = bytes.data() + start;
    const std::size_t body_size = bytes.size() - start;
    bool utf8;
    if (bom) {
        utf8 = true;
    } else if (encoding == TEXT_CP932_FIRST) {
        // Japanese in UTF-8 often decodes as CP932 too (風, E9 A2 A8, as two other characters),
        // while CP932 text is seldom valid UTF-8: the rule that tells a UTF-8 text comes first.
        utf8 = looks_like_utf8(body_data, body_size) ||
               (!decodes_as_cp932(body_data, body_size) && is_strict_utf8(body_data, body_size));
    } else if (encoding == TEXT_UTF8_FIRST) {
        utf8 = is_strict_utf8(body_data, body_size);
    } else {
        utf8 = true;
    }
    if (utf8 && is_strict_utf8(body_data, body_size)) return std::string(body_data, body_size);
    // A text is in one encoding throughout; a line that does not decode in it is reported and
    // emptied, so that the lines after it keep their numbers.
    std::string text;
    long line = 0;
    for (std::size_t pos = 0; pos < body_size;) {
        const void* feed = std::memchr(body_data + pos, '\n', body_size - pos);
        const std::size_t end = feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) - body_data) + 1
                                                : body_size;
        const char* raw = body_data + pos;
        const std::size_t raw_size = end - pos;
        pos = end;
        ++line;
        if (utf8) {
            if (is_strict_utf8(raw, raw_size)) {
                text.append(raw, raw_size);
                continue;
            }
            add(diagnostics, name, line, true, true, "bytes that are not UTF-8; save the file as UTF-8");
        } else {
            std::size_t unknown = 0;
            const std::string decoded = cp932_to_utf8(std::string(raw, raw_size), unknown);
            if (unknown == 0) {
                text += decoded;
                continue;
            }
            add(diagnostics, name, line, true, true, "bytes that are neither UTF-8 nor Shift-JIS; save the file as UTF-8");
        }
        text += raw[raw_size - 1] == '\n' ? "\n" : "";
    }
    return text;
}

bool next_line(const std::string& text, std::size_t& pos, std::string& line) {
    if (pos >= text.size()) return false;
    std::size_t end = pos;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    line.assign(text, pos, end - pos);
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    pos = end < text.size() ? end + 1 : end;
    return true;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t pos = 0; next_line(text, pos, line);) lines.push_back(line);
    return lines;
}

std::string latin1_or_sjis(const std::string& latin1_bytes) {
    bool high = false;
    for (char c : latin1_bytes) high |= static_cast<unsigned char>(c) >= 0x80;
    std::string latin1;
    for (char c : latin1_bytes) append_utf8(latin1, static_cast<unsigned char>(c));
    if (!high) return latin1;
    std::size_t unknown = 0;
    const std::string sjis = cp932_to_utf8(latin1_bytes, unknown);
    if (unknown != 0) return latin1;
    // A double-byte character takes two bytes and gives one character of three UTF-8 bytes; a
    // half-width katakana alone gives three UTF-8 bytes from one.
    std::size_t characters = 0;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(sjis.data());
    for (std::size_t pos = 0; pos < sjis.size();) {
        unsigned long code_point;
        std::size_t length;
        read_utf8(b + pos, sjis.size() - pos, code_point, length);
        ++characters;
        pos += length;
    }
    const bool double_byte = characters < latin1_bytes.size();
    return double_byte ? sjis : latin1;
}

std::string fold_width(const std::string& text) {
    std::string out;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t pos = 0; pos < text.size();) {
        unsigned long code_point;
        std::size_t length;
        if (read_utf8(b + pos, text.size() - pos, code_point, length) != UTF8_CHARACTER) {
            out.append(text, pos, length);
        } else if (code_point >= 0xFF01 && code_point <= 0xFF5E) {
            out += static_cast<char>(code_point - 0xFF01 + 0x21);
        } else if (code_point == 0x3000) {
            out += ' ';
        } else {
            out.append(text, pos, length);
        }
        pos += length;
    }
    return out;
}

namespace {

// The length of the blank (space, tab, full-width space) at `pos` in `text`, or 0.
std::size_t blank_at(const std::string& text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    if (text[pos] == ' ' || text[pos] == '\t') return 1;
    if (text.compare(pos, 3, "\xE3\x80\x80") == 0) return 3;
    return 0;
}

}  // namespace

std::string capped_text(std::string text) {
    if (text.size() <= MAX_TEXT_BYTES) return text;
    std::size_t end = MAX_TEXT_BYTES;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

std::string trim(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    for (std::size_t n; (n = blank_at(text, begin)) > 0;) begin += n;
    while (end > begin) {
        if (text[end - 1] == ' ' || text[end - 1] == '\t') {
            --end;
        } else if (end - begin >= 3 && text.compare(end - 3, 3, "\xE3\x80\x80") == 0) {
            end -= 3;
        } else {
            break;
        }
    }
    return text.substr(begin, end - begin);
}

long read_export_time(const std::string& field, bool milliseconds) {
    const std::string text = trim(fold_width(field));
    if (text.empty()) return NO_TIME;
    long parts[3] = {0, 0, 0};
    int count = 0, digits = 0;
    long fraction = 0, fraction_scale = 1;
    bool in_fraction = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (in_fraction) {
                if (fraction_scale < 1000) {
                    fraction = fraction * 10 + (c - '0');
                    fraction_scale *= 10;
                }
                continue;
            }
            if (++digits > 9) return NO_TIME;
            parts[count] = parts[count] * 10 + (c - '0');
        } else if (c == ':' && !in_fraction && digits > 0 && count < 2) {
            ++count;
            digits = 0;
        } else if (c == '.' && !in_fraction && digits > 0 && count > 0) {
            in_fraction = true;
        } else {
            return NO_TIME;
        }
    }
    if (digits == 0 && !in_fraction) return NO_TIME;
    if (count == 0) {
        if (!milliseconds) return NO_TIME;
        return (parts[0] + 500) / 1000;
    }
    // The seconds, and the minutes of h:mm:ss, as a clock writes them.
    if (digits != 2 || parts[count] > 59 || (count == 2 && parts[1] > 59)) return NO_TIME;
    long seconds = count == 1 ? parts[0] * 60 + parts[1] : (parts[0] * 60 + parts[1]) * 60 + parts[2];
    if (in_fraction && fraction * 2 >= fraction_scale) ++seconds;
    return seconds;
}

// ---- pasted lists

namespace {

std::string lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The side that a heading line names ("Side A", "B side", "[Side B]", "A面", "Side 2:"), or
// NO_SIDE when the line is no heading.
int side_heading(const std::string& folded) {
    std::string t = lower_ascii(trim(folded));
    if (!t.empty() && (t.back() == ':' || t.back() == ']' || t.back() == ')')) t.pop_back();
    if (!t.empty() && (t[0] == '[' || t[0] == '(')) t.erase(0, 1);
    t = trim(t);
    auto side_of = [](const std::string& s) {
        if (s == "a" || s == "1") return SIDE_A;
        if (s == "b" || s == "2") return SIDE_B;
        return NO_SIDE;
    };
    if (t.compare(0, 5, "side ") == 0) return side_of(trim(t.substr(5)));
    const char* suffixes[] = {" side", "-side", "\xE9\x9D\xA2" /* 面 */};
    for (const char* suffix : suffixes) {
        const std::size_t n = std::strlen(suffix);
        if (t.size() > n && t.compare(t.size() - n, n, suffix) == 0) return side_of(trim(t.substr(0, t.size() - n)));
    }
    return NO_SIDE;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Separators between a position, a title and a time: blanks, dashes (ASCII, en, em), dots,
// colons, bars and slashes.
std::size_t separator_at(const std::string& text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    if (std::strchr(" \t-.:|/", text[pos]) != nullptr && text[pos] != '\0') return 1;
    const char* wide[] = {"\xE2\x80\x93", "\xE2\x80\x94", "\xE3\x80\x80", "\xEF\xBC\x8D" /* － */};
    for (const char* w : wide)
        if (text.compare(pos, 3, w) == 0) return 3;
    return 0;
}

// What may stand between a title and its time: blanks, dashes and bars (not dots or colons,
// which end titles too).
std::size_t separator_before(const std::string& text, std::size_t end) {
    if (end == 0) return 0;
    if (std::strchr(" \t-|", text[end - 1]) != nullptr) return 1;
    const char* wide[] = {"\xE2\x80\x93", "\xE2\x80\x94", "\xE3\x80\x80", "\xEF\xBC\x8D"};
    for (const char* w : wide)
        if (end >= 3 && text.compare(end - 3, 3, w) == 0) return 3;
    return 0;
}

// The position at the start of a pasted line: "A1", "B3", "A-1" (a side and a number), "1.",
// "1)", "01 -", "01 " (a number). Sets `side` and `number` and returns where the rest begins,
// 0 when the line starts with no position.
std::size_t read_position(const std::string& t, int& side, int& number) {
    std::size_t pos = 0;
    side = NO_SIDE;
    number = 0;
    if (!t.empty() && (t[0] == 'A' || t[0] == 'B' || t[0] == 'a' || t[0] == 'b')) {
        std::size_t p = 1;
        if (p < t.size() && (t[p] == '-' || t[p] == '.')) ++p;
        std::size_t d = p;
        while (d < t.size() && is_digit(t[d]) && d - p < 2) ++d;
        if (d == p || (d < t.size() && is_digit(t[d])) || blank_at(t, d) + separator_at(t, d) == 0) return 0;
        side = t[0] == 'A' || t[0] == 'a' ? SIDE_A : SIDE_B;
        number = std::atoi(t.substr(p, d - p).c_str());
        pos = d;
    } else {
        std::size_t d = 0;
        while (d < t.size() && is_digit(t[d]) && d < 3) ++d;
        if (d == 0 || (d < t.size() && is_digit(t[d]))) return 0;
        const bool padded = t[0] == '0' && d >= 2;
        std::size_t after = d;
        if (after < t.size() && (t[after] == '.' || t[after] == ')')) {
            ++after;
            if (blank_at(t, after) == 0) return 0;
        } else if (blank_at(t, after) > 0) {
            // "01 Title": a padded number is a position; "99 Luftballons" only with a dash after it.
            std::size_t q = after;
            while (blank_at(t, q) > 0) q += blank_at(t, q);
            const bool dash = separator_at(t, q) > 0 && t[q] != '.' && t[q] != ':';
            if (!padded && !dash && t[after] != '\t') return 0;
        } else {
            return 0;
        }
        number = std::atoi(t.substr(0, d).c_str());
        pos = after;
    }
    while (std::size_t n = separator_at(t, pos)) pos += n;
    return pos;
}

// `text` in Shift-JIS for the tapetime module's time reader, each character that CP932 lacks
// as '?', with the UTF-8 position of each Shift-JIS byte in `at` (one more for the end).
std::string to_sjis_for_reading(const std::string& text, std::vector<std::size_t>& at) {
    std::string out;
    at.clear();
    const unsigned char* b = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t pos = 0; pos < text.size();) {
        unsigned long code_point;
        std::size_t length;
        const bool ok = read_utf8(b + pos, text.size() - pos, code_point, length) == UTF8_CHARACTER;
        const long code = ok ? unicode_to_cp932(code_point) : -1;
        if (code < 0 || code == 0) {
            out += '?';
            at.push_back(pos);
        } else if (code < 0x100) {
            out += static_cast<char>(code);
            at.push_back(pos);
        } else {
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
            at.push_back(pos);
            at.push_back(pos);
        }
        pos += length;
    }
    at.push_back(text.size());
    return out;
}

bool is_total(const std::string& title) {
    const std::string t = lower_ascii(title);
    return t == "total" || t.compare(0, 6, "total ") == 0 || t == "total:" || t.compare(0, 11, "total time") == 0 ||
           t.compare(0, 6, "\xE5\x90\x88\xE8\xA8\x88") == 0;  // 合計
}

}  // namespace

TrackList parse_text_list(const std::string& bytes, const std::string& name) {
    TrackList list;
    const std::string text = decode_text(bytes, TEXT_UTF8_FIRST, name, list.diagnostics);
    int side = NO_SIDE;
    long line_number = 0;
    long unlisted = 0;      // the lines not understood past the ones listed
    long past_limit = 0;    // the tracks past MAX_IMPORT_TRACKS
    std::string raw;
    // Line by line, never a vector of the lines: a long list is held as its text and its tracks.
    for (std::size_t pos = 0; next_line(text, pos, raw);) {
        ++line_number;
        const std::string folded = trim(fold_width(raw));
        if (folded.empty()) continue;
        const int heading = side_heading(folded);
        if (heading != NO_SIDE) {
            side = heading;
            list.sides_given = true;
            continue;
        }
        Track track;
        int position_side = NO_SIDE;
        std::size_t begin = read_position(folded, position_side, track.number);
        const bool positioned = begin > 0 || track.number > 0;
        // The time at the end, as the tapetime module reads one in a data file.
        std::vector<std::size_t> at;
        const std::string sjis = to_sjis_for_reading(folded, at);
        const Duration time = read_duration(sjis.data(), sjis.size());
        std::size_t end = folded.size();
        if (time.found && at[time.start] >= begin) {
            track.seconds = time.seconds;
            end = at[time.start];
        }
        while (end > begin && separator_before(folded, end) > 0) end -= separator_before(folded, end);
        const std::string title = trim(folded.substr(begin, end - begin));
        if (title.empty() || (!positioned && track.seconds == NO_TIME)) {
            if (list.diagnostics.size() >= LISTED_LINES) {
                ++unlisted;
                continue;
            }
            list.diagnostics.push_back(Diagnostic{name, line_number, false, true,
                "not understood as a track (write a number before the title or its time after it); left out"});
            continue;
        }
        if (is_total(title) && !positioned) {
            list.diagnostics.push_back(Diagnostic{name, line_number, false, true, "a total, not a track; left out"});
            continue;
        }
        if (list.tracks.size() >= MAX_IMPORT_TRACKS) {
            ++past_limit;
            continue;
        }
        // Full-width Latin letters and digits come out half-width, as they were read.
        track.title = capped_text(title);
        track.side = position_side != NO_SIDE ? position_side : side;
        if (position_side != NO_SIDE) list.sides_given = true;
        list.tracks.push_back(track);
    }
    if (past_limit > 0) {
        list.diagnostics.push_back(Diagnostic{name, 0, false, true,
            std::to_string(past_limit) + " more tracks past the first " + std::to_string(MAX_IMPORT_TRACKS) +
            " left out: no tape's label holds them"});
    }
    if (unlisted > 0) {
        list.diagnostics.push_back(Diagnostic{name, 0, false, true,
            std::to_string(unlisted) + " more lines not understood, not listed; the first " +
            std::to_string(LISTED_LINES) + " are above"});
    }
    return list;
}
