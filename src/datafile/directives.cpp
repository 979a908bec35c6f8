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

// Reads one value line into a scratch buffer and copies it to `field` only when a line came:
// at end of file the field keeps what it had.
static int read_value_line(char* field, char* align, std::int16_t& unnumbered, InputStream& in) {
    char scratch[LINE_SIZE];
    int result = read_data_line(scratch, LINE_SIZE, align, unnumbered, in);
    if (result != READ_END) copy_text(field, scratch);
    return result;
}

static int read_plain_value_line(char* field, InputStream& in) {
    char align[2] = {'l', '\0'};
    std::int16_t unnumbered = 0;
    return read_value_line(field, align, unnumbered, in);
}

static void read_title(LabelData& data, InputStream& in) {
    for (std::int16_t slot = 0; slot < 2; ++slot) {
        // A '*' line still lands in its slot; title_last then keeps its earlier value.
        if (read_plain_value_line(data.title_lines[slot], in) != READ_LINE) break;
        data.title_last = slot;
    }
    if (data.title_last == 0) {
        data.title_lines[1][0] = '\0';
        data.title_separator[0] = '\0';
    }
}

static void read_side_list(SideList& side, InputStream& in) {
    for (int i = 0; i < MAX_ENTRIES; ++i) {
        TrackEntry& entry = side.entries[i];
        entry.align[0] = 'l';
        entry.align[1] = '\0';
        if (read_value_line(entry.text, entry.align, entry.unnumbered, in) != READ_LINE) return;
        side.count = static_cast<std::int16_t>(i + 1);
    }
    // A full list has no end line of its own: the next line is a directive line again.
}

double parse_decimal(const char* text) {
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
    while (read_data_line(line, LINE_SIZE, align, unnumbered, in) == READ_LINE) {
        const std::size_t length = std::strlen(line);
        if (length < 2) continue;  // no key
        const char* value = length >= 3 ? line + 3 : "";
        switch (line[1]) {
        case 'n': settings.numbering = digit_value(line, length); break;
        case 's': settings.list_size = digit_value(line, length); break;
        case 't': settings.title_size = digit_value(line, length); break;
        case 'a': settings.seal_size = digit_value(line, length); break;
        case 'c': settings.case_kind = digit_value(line, length); break;
        case 'w': settings.seal_width = parse_decimal(value); break;
        case 'h': settings.seal_height = parse_decimal(value); break;
        default: break;
        }
    }
}

void apply_directive(LabelData& data, const char* line, InputStream& in) {
    if (line[0] == '\0') return;  // an empty line has no second byte
    switch (line[1]) {
    case 'A': read_side_list(data.sides[SIDE_A], in); break;
    case 'B': read_side_list(data.sides[SIDE_B], in); break;
    case 'D': read_plain_value_line(data.date_text, in); break;
    case 'I': read_plain_value_line(data.bias_text, in); break;
    case 'N': read_plain_value_line(data.nr_text, in); break;
    case 'P': read_settings(data.settings, in); break;
    case 'S': read_plain_value_line(data.source_text, in); break;
    case 'T': read_title(data, in); break;
    default: break;
    }
}
