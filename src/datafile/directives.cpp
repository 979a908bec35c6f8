// The directives and the label data they fill.
#include <cstdlib>
#include <cstring>

#include "datafile.h"

static void copy_text(char* field, const char* text) {
    std::size_t length = std::strlen(text);
    if (length > LINE_SIZE - 1) length = LINE_SIZE - 1;
    std::memcpy(field, text, length);
    field[length] = '\0';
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

// Tells the stream's observer, if any, what a directive did with one value line.
static void report_value_line(InputStream& in, char letter, int index, int result, const char* text,
                              int setting = SETTING_NONE, double value = 0.0) {
    if (in.observer == nullptr || in.observer->value_line == nullptr) return;
    const ValueLine line = {letter, index, result, result == READ_END ? "" : text, setting, value};
    in.observer->value_line(in.observer->context, line);
}

// Reads one value line into a scratch buffer and copies it to `field` only when a line came:
// at end of file the field keeps what it had.
static int read_value_line(char letter, int index, char* field, char* align, std::int16_t& unnumbered,
                           InputStream& in) {
    char scratch[LINE_SIZE];
    int result = read_data_line(scratch, LINE_SIZE, align, unnumbered, in);
    if (result != READ_END) copy_text(field, scratch);
    report_value_line(in, letter, index, result, scratch);
    return result;
}

static int read_plain_value_line(char letter, int index, char* field, InputStream& in) {
    char align[2] = {'l', '\0'};
    std::int16_t unnumbered = 0;
    return read_value_line(letter, index, field, align, unnumbered, in);
}

static void read_title(LabelData& data, InputStream& in) {
    for (std::int16_t slot = 0; slot < 2; ++slot) {
        // A '*' line still lands in its slot; title_last then keeps its earlier value.
        if (read_plain_value_line('T', slot, data.title_lines[slot], in) != READ_LINE) break;
        data.title_last = slot;
    }
    if (data.title_last == 0) {
        data.title_lines[1][0] = '\0';
        data.title_separator[0] = '\0';
    }
}

static void read_side_list(char letter, SideList& side, InputStream& in) {
    for (int i = 0; i < MAX_ENTRIES; ++i) {
        TrackEntry& entry = side.entries[i];
        entry.align[0] = 'l';
        entry.align[1] = '\0';
        if (read_value_line(letter, i, entry.text, entry.align, entry.unnumbered, in) != READ_LINE) return;
        side.count = static_cast<std::int16_t>(i + 1);
    }
    // A full list has no end line of its own: the next line is a directive line again.
}

double parse_decimal(const char* text) {
    std::size_t used = 0;
    return parse_decimal(text, used);
}

double parse_decimal(const char* text, std::size_t& used) {
    used = 0;
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    // Copy the longest prefix in the plain decimal form into a buffer, so that the conversion
    // sees nothing else: no hexadecimal, no "inf" or "nan" words.
    char number[LINE_SIZE];
    std::size_t n = 0;
    if (*p == '+' || *p == '-') number[n++] = *p++;
    std::size_t digits = 0;
    while (*p >= '0' && *p <= '9') {
        number[n++] = *p++;
        ++digits;
    }
    if (*p == '.') {
        number[n++] = *p++;
        while (*p >= '0' && *p <= '9') {
            number[n++] = *p++;
            ++digits;
        }
    }
    if (digits == 0) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* exponent = p + 1;
        if (*exponent == '+' || *exponent == '-') ++exponent;
        if (*exponent >= '0' && *exponent <= '9') {
            while (p < exponent) number[n++] = *p++;
            while (*p >= '0' && *p <= '9') number[n++] = *p++;
        }
    }
    number[n] = '\0';
    used = static_cast<std::size_t>(p - text);
    // The text is at most LINE_SIZE - 1 bytes, so the prefix fits. The program never leaves
    // the "C" locale, so the decimal point is '.'.
    return std::strtod(number, nullptr);
}

// The digit value of a settings line: its fourth byte as a signed 8-bit code, less '0'.
static std::int16_t digit_value(const char* line, std::size_t length) {
    signed char byte = length >= 4 ? static_cast<signed char>(line[3]) : 0;
    return static_cast<std::int16_t>(byte - '0');
}

static void read_settings(PrintSettings& settings, InputStream& in) {
    char line[LINE_SIZE];
    char align[2] = {'l', '\0'};
    std::int16_t unnumbered = 0;
    for (int index = 0;; ++index) {
        const int result = read_data_line(line, LINE_SIZE, align, unnumbered, in);
        if (result != READ_LINE) {
            report_value_line(in, 'P', index, result, line);
            return;
        }
        const std::size_t length = std::strlen(line);
        if (length < 2) {  // no key
            report_value_line(in, 'P', index, result, line);
            continue;
        }
        const char* value = length >= 3 ? line + 3 : "";
        const std::int16_t digit = digit_value(line, length);
        int setting = SETTING_NONE;
        double stored = digit;
        switch (line[1]) {
        case 'n': settings.numbering = digit; setting = SETTING_NUMBERING; break;
        case 's': settings.list_size = digit; setting = SETTING_LIST_SIZE; break;
        case 't': settings.title_size = digit; setting = SETTING_TITLE_SIZE; break;
        case 'a': settings.seal_size = digit; setting = SETTING_SEAL_SIZE; break;
        case 'c': settings.case_kind = digit; setting = SETTING_CASE_KIND; break;
        case 'w': stored = settings.seal_width = parse_decimal(value); setting = SETTING_SEAL_WIDTH; break;
        case 'h': stored = settings.seal_height = parse_decimal(value); setting = SETTING_SEAL_HEIGHT; break;
        default: stored = 0.0; break;
        }
        report_value_line(in, 'P', index, result, line, setting, stored);
    }
}

void apply_directive(LabelData& data, const char* line, InputStream& in) {
    if (line[0] == '\0') return;  // an empty line has no second byte
    switch (line[1]) {
    case 'A': read_side_list('A', data.sides[SIDE_A], in); break;
    case 'B': read_side_list('B', data.sides[SIDE_B], in); break;
    case 'D': read_plain_value_line('D', 0, data.date_text, in); break;
    case 'I': read_plain_value_line('I', 0, data.bias_text, in); break;
    case 'N': read_plain_value_line('N', 0, data.nr_text, in); break;
    case 'P': read_settings(data.settings, in); break;
    case 'S': read_plain_value_line('S', 0, data.source_text, in); break;
    case 'T': read_title(data, in); break;
    default: break;
    }
}
