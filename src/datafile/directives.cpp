// The directives and the label data they fill.
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "datafile.h"

// Stores a delivered line as a field's text. Value lines are short and of every length, and a
// copy of unknown length costs them more than a few fixed-size moves: a short text goes in with
// one move of 32 bytes, and the 32 bytes after it are cleared, so that what the field holds
// never depends on the bytes that followed the line.
static void store_text(char* field, const DataLine& line) {
    constexpr std::size_t SHORT = 32;
    static const char ZEROS[SHORT] = {};
    std::size_t length = line.length > 0 ? static_cast<std::size_t>(line.length) : 0;
    if (length > LINE_SIZE - 1) length = LINE_SIZE - 1;
    if (length >= SHORT) {
        std::memcpy(field, line.text, length);
        field[length] = '\0';
        return;
    }
    if (line.room >= static_cast<int>(SHORT)) {
        std::memcpy(field, line.text, SHORT);
    } else {
        std::memcpy(field, line.text, length);
    }
    std::memcpy(field + length, ZEROS, SHORT);
}

void init_label_data(LabelData& data) {
    std::memset(&data, 0, sizeof data);
    data.title_separator[0] = '/';
    for (SideList& side : data.sides) {
        for (TrackEntry& entry : side.entries) entry.align[0] = 'l';
    }
    // The settings of a file that gives none: numbered tracks on a normal case, with the
    // sizes and the 80 by 12 mm seal that suit most tapes.
    PrintSettings& settings = data.settings;
    settings.numbering = 1;
    settings.list_size = 3;
    settings.title_size = 5;
    settings.seal_size = 2;
    settings.case_kind = 0;
    settings.seal_width = 80.0;
    settings.seal_height = 12.0;
}

// Tells the stream's observer, if any, what a directive did with one value line. A watched
// stream copies every line, so the line's text ends in a NUL.
// Kept out of line: quarn itself never watches, and the reading of its lists stays small.
__attribute__((noinline)) static void tell_observer(InputStream& in, char letter, int index, ReadResult result,
                                                    const DataLine& line, int setting, double value) {
    const ValueLine value_line = {letter, index, result, result == READ_END ? "" : line.text, setting, value, &line};
    in.observer->value_line(in.observer->context, value_line);
}

static void report_value_line(InputStream& in, char letter, int index, ReadResult result, const DataLine& line,
                              int setting = SETTING_NONE, double value = 0.0) {
    if (__builtin_expect(in.observer == nullptr || in.observer->value_line == nullptr, 1)) return;
    tell_observer(in, letter, index, result, line, setting, value);
}

// Reads one value line and stores it in `field` only when a line came: at end of file the field
// keeps what it had.
static ReadResult read_value_line(InputStream& in, char letter, int index, char* field, DataLine& line) {
    const ReadResult result = read_data_line(in, line);
    if (result != READ_END) store_text(field, line);
    report_value_line(in, letter, index, result, line);
    return result;
}

static void read_title(InputStream& in, LabelData& data) {
    DataLine line;
    for (std::int16_t slot = 0; slot < 2; ++slot) {
        // A '*' line still lands in its slot; title_last then keeps its earlier value.
        if (read_value_line(in, 'T', slot, data.title_lines[slot], line) != READ_LINE) break;
        data.title_last = slot;
    }
    if (data.title_last == 0) {
        data.title_lines[1][0] = '\0';
        data.title_separator[0] = '\0';
    }
}

static void read_side_list(InputStream& in, char letter, SideList& side) {
    DataLine line;
    for (int i = 0; i < MAX_ENTRIES; ++i) {
        TrackEntry& entry = side.entries[i];
        // Each read starts the entry over, an uncounted one too: left aligned and numbered
        // unless its option block says otherwise.
        const ReadResult result = read_value_line(in, letter, i, entry.text, line);
        entry.align[0] = line.align == 'r' ? 'r' : line.align == 'c' ? '\0' : 'l';
        entry.align[1] = '\0';
        entry.unnumbered = line.unnumbered ? 1 : 0;
        if (result != READ_LINE) return;
        side.count = static_cast<std::int16_t>(i + 1);
    }
    // A full list has no end line of its own: the next line is a directive line again.
}

double parse_decimal(const char* text) {
    std::size_t used = 0;
    return parse_decimal(text, used);
}

double parse_decimal(const char* text, std::size_t& used) {
    return parse_decimal(text, std::strlen(text), used);
}

// The number `number` (in the plain decimal form, `n` bytes) as a double, straight from its
// digits where that gives exactly what the conversion gives: at most 15 significant digits make
// an integer that a double holds exactly, and so does a power of ten up to 1e22, so one
// division or multiplication rounds once, to the nearest double, as the conversion does. That
// needs doubles evaluated as doubles. False when the number needs the full conversion.
static bool convert_short_decimal(const char* number, std::size_t n, double& value) {
#if FLT_EVAL_METHOD == 0
    static const double POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                           1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr int MAX_POWER = 22;
    std::size_t at = 0;
    const bool negative = number[0] == '-';
    if (number[0] == '+' || number[0] == '-') ++at;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int scale = 0;  // the power of ten that the digits after the point take away
    bool point = false;
    for (; at < n && number[at] != 'e' && number[at] != 'E'; ++at) {
        if (number[at] == '.') {
            point = true;
            continue;
        }
        if (mantissa == 0 && number[at] == '0') {  // a leading zero adds no digit
            if (point) ++scale;
            continue;
        }
        if (++digits > 15) return false;
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(number[at] - '0');
        if (point) ++scale;
    }
    int exponent = 0;
    if (at < n) {
        ++at;
        const bool exponent_negative = number[at] == '-';
        if (number[at] == '+' || number[at] == '-') ++at;
        for (; at < n; ++at) {
            exponent = exponent * 10 + (number[at] - '0');
            if (exponent > 1000) return false;
        }
        if (exponent_negative) exponent = -exponent;
    }
    const int power = exponent - scale;
    if (mantissa == 0) {
        value = negative ? -0.0 : 0.0;
        return true;
    }
    if (power < -MAX_POWER || power > MAX_POWER) return false;
    const double whole = static_cast<double>(mantissa);
    value = power < 0 ? whole / POWERS_OF_TEN[-power] : whole * POWERS_OF_TEN[power];
    if (negative) value = -value;
    return true;
#else
    (void)number;
    (void)n;
    (void)value;
    return false;
#endif
}

double parse_decimal(const char* text, std::size_t length, std::size_t& used) {
    used = 0;
    const char* p = text;
    const char* const end = text + length;
    while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    // Copy the longest prefix in the plain decimal form into a buffer, so that the conversion
    // sees nothing else: no hexadecimal, no "inf" or "nan" words.
    char number[LINE_SIZE];
    std::size_t n = 0;
    const auto is_digit = [&end](const char* at) { return at < end && *at >= '0' && *at <= '9'; };
    if (p < end && n < LINE_SIZE - 1 && (*p == '+' || *p == '-')) number[n++] = *p++;
    std::size_t digits = 0;
    while (is_digit(p) && n < LINE_SIZE - 1) {
        number[n++] = *p++;
        ++digits;
    }
    if (p < end && *p == '.' && n < LINE_SIZE - 1) {
        number[n++] = *p++;
        while (is_digit(p) && n < LINE_SIZE - 1) {
            number[n++] = *p++;
            ++digits;
        }
    }
    if (digits == 0) return 0.0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* exponent = p + 1;
        if (exponent < end && (*exponent == '+' || *exponent == '-')) ++exponent;
        if (is_digit(exponent)) {
            while (p < exponent && n < LINE_SIZE - 1) number[n++] = *p++;
            while (is_digit(p) && n < LINE_SIZE - 1) number[n++] = *p++;
        }
    }
    number[n] = '\0';
    used = static_cast<std::size_t>(p - text);
    double value = 0.0;
    if (convert_short_decimal(number, n, value)) return value;
    // The program never leaves the "C" locale, so the decimal point is '.'.
    return std::strtod(number, nullptr);
}

// The digit value of a settings line: its fourth byte as a signed 8-bit code, less '0'.
static std::int16_t digit_value(const DataLine& line) {
    const signed char byte = line.length >= 4 ? static_cast<signed char>(line.text[3]) : 0;
    return static_cast<std::int16_t>(byte - '0');
}

static void read_settings(InputStream& in, PrintSettings& settings) {
    DataLine line;
    for (int index = 0;; ++index) {
        const ReadResult result = read_data_line(in, line);
        if (result != READ_LINE) {
            report_value_line(in, 'P', index, result, line);
            return;
        }
        if (line.length < 2) {  // no key
            report_value_line(in, 'P', index, result, line);
            continue;
        }
        const char* value = line.text + (line.length >= 3 ? 3 : line.length);
        const std::size_t value_length = line.length >= 3 ? static_cast<std::size_t>(line.length - 3) : 0;
        const std::int16_t digit = digit_value(line);
        std::size_t used = 0;
        int setting = SETTING_NONE;
        double stored = digit;
        switch (line.text[1]) {
        case 'n': settings.numbering = digit; setting = SETTING_NUMBERING; break;
        case 's': settings.list_size = digit; setting = SETTING_LIST_SIZE; break;
        case 't': settings.title_size = digit; setting = SETTING_TITLE_SIZE; break;
        case 'a': settings.seal_size = digit; setting = SETTING_SEAL_SIZE; break;
        case 'c': settings.case_kind = digit; setting = SETTING_CASE_KIND; break;
        case 'w':
            stored = settings.seal_width = parse_decimal(value, value_length, used);
            setting = SETTING_SEAL_WIDTH;
            break;
        case 'h':
            stored = settings.seal_height = parse_decimal(value, value_length, used);
            setting = SETTING_SEAL_HEIGHT;
            break;
        default: stored = 0.0; break;
        }
        report_value_line(in, 'P', index, result, line, setting, stored);
    }
}

void apply_directive(InputStream& in, LabelData& data, const DataLine& line) {
    // The letter is taken before any value line is read: that read ends the line's view. A line
    // of one byte has its terminating NUL there, and an empty one no second byte at all.
    const char letter = line.length >= 2 ? line.text[1] : '\0';
    DataLine value;
    switch (letter) {
    case 'A': read_side_list(in, 'A', data.sides[SIDE_A]); break;
    case 'B': read_side_list(in, 'B', data.sides[SIDE_B]); break;
    case 'D': read_value_line(in, 'D', 0, data.date_text, value); break;
    case 'I': read_value_line(in, 'I', 0, data.bias_text, value); break;
    case 'N': read_value_line(in, 'N', 0, data.nr_text, value); break;
    case 'P': read_settings(in, data.settings); break;
    case 'S': read_value_line(in, 'S', 0, data.source_text, value); break;
    case 'T': read_title(in, data); break;
    default: break;
    }
}

bool read_label_data(InputStream& in, LabelData& data) {
    init_label_data(data);
    DataLine line;
    while (read_data_line(in, line) != READ_END) apply_directive(in, data, line);
    return !in.failed;
}
