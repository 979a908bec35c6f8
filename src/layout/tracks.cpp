// Track numbers and the thin-space prefix.
#include <cstring>

#include "layout.h"

namespace {

// Two LaTeX thin spaces, so that a number and a text in half-width letters do not touch.
const char THIN_SPACE_PREFIX[] = "\\,\\,";
constexpr std::size_t PREFIX_LENGTH = sizeof THIN_SPACE_PREFIX - 1;

// The number text of a counter from 1 to MAX_ENTRIES: "1." to "30.".
void set_number_text(char* number, int counter) {
    int pos = 0;
    if (counter >= 10) number[pos++] = static_cast<char>('0' + counter / 10);
    number[pos++] = static_cast<char>('0' + counter % 10);
    number[pos++] = '.';
    number[pos] = '\0';
}

void number_side(SideList& side) {
    std::int16_t counter = 0;
    for (int i = 0; i < side.count; ++i) {
        TrackEntry& entry = side.entries[i];
        if (entry.unnumbered == 1) {
            entry.number[0] = '\0';
            continue;
        }
        ++counter;
        set_number_text(entry.number, counter);
    }
}

void clear_numbers(SideList& side) {
    for (int i = 0; i < side.count; ++i) side.entries[i].number[0] = '\0';
}

void prefix_side(SideList& side) {
    for (int i = 0; i < side.count; ++i) {
        char* text = side.entries[i].text;
        if (is_sjis_lead(static_cast<unsigned char>(text[0]))) continue;
        const std::size_t length = std::strlen(text);
        // Too long for the prefix: keep every byte of the user's text rather than lose one.
        if (length + PREFIX_LENGTH > LINE_SIZE - 1) continue;
        std::memmove(text + PREFIX_LENGTH, text, length + 1);
        std::memcpy(text, THIN_SPACE_PREFIX, PREFIX_LENGTH);
    }
}

}  // namespace

void prepare_track_lines(LabelData& data) {
    const std::int16_t numbering = data.settings.numbering;
    for (SideList& side : data.sides) {
        if (numbering == 0) clear_numbers(side);
        if (numbering == 1) number_side(side);
    }
    if (numbering == 0) return;
    for (SideList& side : data.sides) prefix_side(side);
}
