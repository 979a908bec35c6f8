// The watching of the reading: what each piece, value line and directive line does, checked as
// quarn's reader hands it out.
#include <cstdio>
#include <cstring>

#include "../layout/layout.h"
#include "run.h"

namespace {

// ---- byte-level checks on the pieces that the reader hands out

void finish_physical_line(CheckRun& run) {
    if (run.split_pending) {
        add_finding(run.findings, run.line,
                    "a double-byte character is cut at the 255-byte piece boundary: its lead byte 0x%02X ends "
                    "one piece and the line ends after it, so the character is broken",
                    run.split_lead);
        run.split_pending = false;
    }
    if (run.line_bytes > PIECE_SIZE) {
        const long pieces = (run.line_bytes + PIECE_SIZE - 1) / PIECE_SIZE;
        add_finding(run.findings, run.line,
                    "this line is %ld bytes long, more than the 255 that quarn reads at once: it is read in %ld "
                    "pieces, each taken as a line of its own, so the bytes from byte 256 on (\"%s\") are read "
                    "as a separate line%s",
                    run.line_bytes, pieces, run.rest_start, run.line_is_comment ? " and are no comment any more" : "");
    }
    run.mid_line = false;
}

void watch_piece(CheckRun& run, const char* bytes, int length) {
    if (run.mid_line) {
        ++run.piece_index;
    } else {
        run.line = run.next_line++;
        run.piece_index = 0;
        run.line_bytes = 0;
        run.line_is_comment = length > 0 && bytes[0] == '%';
        run.nul_seen = false;
        run.rest_start[0] = '\0';
    }
    const bool line_end = length > 0 && bytes[length - 1] == '\n';
    const int content = length - (line_end ? 1 : 0);
    if (run.split_pending) {
        if (content > 0) {
            add_finding(run.findings, run.line,
                        "a double-byte character is cut at the 255-byte piece boundary: its lead byte 0x%02X "
                        "ends one piece and its second byte 0x%02X begins the next, so both halves are broken",
                        run.split_lead, byte_at(bytes, 0));
            run.split_pending = false;
        }
        // A piece that is only the line end leaves the lead byte alone at the line's end.
    }
    if (run.piece_index == 1) quote_start(run.rest_start, sizeof run.rest_start, bytes, static_cast<std::size_t>(length));
    run.line_bytes += content;
    const void* nul = std::memchr(bytes, '\0', static_cast<std::size_t>(length));
    if (nul != nullptr && !run.nul_seen) {
        const long column = static_cast<long>(run.piece_index) * PIECE_SIZE +
                            (static_cast<const char*>(nul) - bytes) + 1;
        add_finding(run.findings, run.line,
                    "a NUL byte (0x00) at byte %ld cuts this line there: quarn never sees the bytes after it", column);
        run.nul_seen = true;
    }
    std::memcpy(run.piece, bytes, static_cast<std::size_t>(length));
    run.piece[length] = '\0';
    run.piece_length = length;

    // A full piece whose last byte is a lead byte, counted as the reader walks the piece, has
    // the second byte of that character in the next piece.
    run.piece_split = false;
    if (!line_end && length == PIECE_SIZE) {
        int pos = 0;
        while (pos < length - 1) pos += is_sjis_lead(byte_at(bytes, static_cast<std::size_t>(pos))) ? 2 : 1;
        if (pos == length - 1 && is_sjis_lead(byte_at(bytes, static_cast<std::size_t>(pos)))) {
            run.split_pending = true;
            run.split_lead = byte_at(bytes, static_cast<std::size_t>(pos));
            run.piece_split = true;
        }
    }
    run.mid_line = !line_end;
    if (line_end) finish_physical_line(run);
}


// The option block that the reader took off the last piece, between `open` (its '<') and the
// '>' at the line's last position. False when the line had none.
bool find_taken_block(CheckRun& run, const char* text, std::size_t& open, std::size_t& close) {
    const std::size_t cut = std::strlen(text);
    const std::size_t length = std::strlen(run.piece);  // the reader sees no further than a NUL
    if (cut >= length || run.piece[cut] != '<') return false;
    std::size_t last = length - 1;
    if (run.piece[last] == '\n') --last;
    open = cut;
    close = last;
    return true;
}

// A '<' with option letters and a '>' that is not at the end of the line: printed as text.
void check_loose_block(CheckRun& run, long line, const char* what, const char* text) {
    const std::size_t length = std::strlen(text);
    for (std::size_t pos = 0; pos < length; pos += is_sjis_lead(byte_at(text, pos)) ? 2 : 1) {
        if (text[pos] != '<') continue;
        std::size_t end = pos + 1;
        bool letters = false;
        while (end < length && (text[end] == 'r' || text[end] == 'c' || text[end] == '\\' || text[end] == ' ')) {
            letters = letters || text[end] != ' ';
            ++end;
        }
        if (!letters || end >= length || text[end] != '>') continue;
        char block[LINE_SIZE];
        std::memcpy(block, text + pos, end - pos + 1);
        block[end - pos + 1] = '\0';
        // What stands after the block on the line as read: the text's bytes are those of the piece.
        char after[QUOTE_SIZE];
        quote_start(after, sizeof after, run.piece + end + 1, std::strlen(run.piece + end + 1));
        add_finding(run.findings, line,
                    "%s \"%s\": \"%s\" is not at the very end of the line (\"%s\" follows it), so it is no option "
                    "block and is printed as text",
                    what, text, block, after);
        return;
    }
}

void check_track_block(CheckRun& run, long line, const char* what, const char* text) {
    check_loose_block(run, line, what, text);
    std::size_t open = 0, close = 0;
    if (!find_taken_block(run, text, open, close)) return;
    char block[LINE_SIZE];
    std::memcpy(block, run.piece + open, close - open + 1);
    block[close - open + 1] = '\0';
    bool reported = false;
    bool other_bytes = false;
    std::size_t pos = open + 1;
    while (pos < close) {
        const unsigned char byte = byte_at(run.piece, pos);
        if (is_sjis_lead(byte) && pos + 1 < close) {
            const unsigned char trail = byte_at(run.piece, pos + 1);
            const char* acts = trail == 'r'    ? "the letter 'r': the track is set flush right"
                               : trail == 'c'  ? "the letter 'c': the track is centred"
                               : trail == '\\' ? "a backslash: the track gets no number"
                                               : nullptr;
            if (acts != nullptr) {
                add_finding(run.findings, line,
                            "%s: the option block \"%s\" holds the double-byte character \"%.2s\" (0x%02X 0x%02X), "
                            "whose second byte counts as %s",
                            what, block, run.piece + pos, byte, trail, acts);
                reported = true;
            }
            other_bytes = true;
            pos += 2;
            continue;
        }
        if (byte != 'r' && byte != 'c' && byte != '\\' && byte != ' ') other_bytes = true;
        ++pos;
    }
    if (other_bytes && !reported) {
        add_finding(run.findings, line,
                    "%s \"%s\": the line ends in \"%s\", which is taken off as an option block; only its 'r', 'c' "
                    "and '\\' act, the rest is lost",
                    what, text, block);
    }
}

// Lines other than track lines lose an option block too, and nothing comes of its letters.
void check_untracked_block(CheckRun& run, long line, const char* what, const char* text) {
    std::size_t open = 0, close = 0;
    if (!find_taken_block(run, text, open, close)) return;
    char block[LINE_SIZE];
    std::memcpy(block, run.piece + open, close - open + 1);
    block[close - open + 1] = '\0';
    add_finding(run.findings, line,
                "%s \"%s\": the line ends in \"%s\", which is taken off as an option block and does nothing: only "
                "track lines have option blocks",
                what, text, block);
}


// ---- what the directives do with their value lines

// A '*' line that ends a block is consumed by it, so a directive that it names never runs.
void check_block_end(CheckRun& run, const char* block, const char* text) {
    const char* name = directive_name(byte_at(text, 1));
    if (name == nullptr) return;
    add_finding(run.findings, run.line,
                "the '*' line \"%s\" ends the %s and is consumed by it, so the %s directive that it names does not "
                "run; put a line with a lone '*' before it",
                text, block, name);
}

void watch_single_value(CheckRun& run, const ValueLine& value) {
    const char* name = directive_name(static_cast<unsigned char>(value.letter));
    if (value.result == READ_END) {
        add_finding(run.findings, run.directive_line, "the %s directive has no value line: the file ends after it", name);
        return;
    }
    switch (value.letter) {
    case 'D': run.sources.date_line = run.line; break;
    case 'I': run.sources.bias_line = run.line; break;
    case 'N': run.sources.nr_line = run.line; break;
    case 'S': run.sources.source_line = run.line; break;
    default: break;
    }
    if (value.result == READ_STAR) {
        const char* named = directive_name(byte_at(value.text, 1));
        char also[80] = "";
        if (named != nullptr) std::snprintf(also, sizeof also, ", and the %s directive that it names does not run", named);
        add_finding(run.findings, run.line,
                    "the %s directive takes the '*' line \"%s\" as its value, since a one-line directive takes the "
                    "next line whatever it holds%s",
                    name, value.text, also);
        return;
    }
    check_printed_text(run.findings, run.line, name, value.text, run.piece_split);
    check_untracked_block(run, run.line, name, value.text);
}

void watch_title_line(CheckRun& run, const ValueLine& value) {
    const int slot = value.index;
    if (value.result != READ_END) run.sources.title_line[slot] = run.line;
    if (value.result == READ_END) {
        if (slot == 0) add_finding(run.findings, run.directive_line, "the album title directive has no title line: the file ends after it");
        return;
    }
    if (value.result == READ_STAR) {
        if (slot == 1) {
            check_block_end(run, "one-line album title", value.text);
            return;
        }
        const char* named = directive_name(byte_at(value.text, 1));
        char also[80] = "";
        if (named != nullptr) std::snprintf(also, sizeof also, ", and the %s directive that it names does not run", named);
        add_finding(run.findings, run.line, "the album title's first line is the '*' line \"%s\", which becomes the title's text%s",
                    value.text, also);
        return;
    }
    const char* what = slot == 0 ? "title line 1" : "title line 2";
    check_printed_text(run.findings, run.line, what, value.text, run.piece_split);
    check_untracked_block(run, run.line, what, value.text);
    if (slot == 1) {
        run.capacity = CAPACITY_TITLE;
        if (looks_like_directive_line(value.text)) {
            add_finding(run.findings, run.line,
                        "\"%s\" looks like a directive line, but the album title takes it as its second line; end a "
                        "one-line title with a '*' line",
                        value.text);
        }
    }
}

void watch_entry(CheckRun& run, const ValueLine& value) {
    const int side = value.letter == 'A' ? SIDE_A : SIDE_B;
    if (value.result != READ_END) run.sources.entry_line[side][value.index] = run.line;
    if (value.result == READ_STAR) {
        check_block_end(run, side == SIDE_A ? "side A list" : "side B list", value.text);
        return;
    }
    if (value.result != READ_LINE) return;
    char what[32];
    std::snprintf(what, sizeof what, "side %c track %d", value.letter, value.index + 1);
    check_printed_text(run.findings, run.line, what, value.text, run.piece_split);
    check_track_block(run, run.line, what, value.text);
    if (looks_like_directive_line(value.text)) {
        add_finding(run.findings, run.line,
                    "\"%s\" looks like a directive line, but the side %c list takes it as a track; end the list with "
                    "a '*' line first",
                    value.text, value.letter);
    }
    if (value.index == MAX_ENTRIES - 1) run.capacity = side == SIDE_A ? CAPACITY_LIST_A : CAPACITY_LIST_B;
}

const char* setting_name(int setting) {
    switch (setting) {
    case SETTING_NUMBERING: return "the numbering";
    case SETTING_LIST_SIZE: return "the track lists' size code";
    case SETTING_TITLE_SIZE: return "the title's size code";
    case SETTING_SEAL_SIZE: return "the seals' size code";
    case SETTING_CASE_KIND: return "the case kind";
    case SETTING_SEAL_WIDTH: return "the seal width";
    case SETTING_SEAL_HEIGHT: return "the seal height";
    default: return "";
    }
}

// The value stands at the fourth character; a digit at the third is a value one place early.
const char* value_place_hint(const char* text) {
    const std::size_t length = std::strlen(text);
    return length >= 3 && is_digit(byte_at(text, 2)) ? " (the value must start at the fourth character)" : "";
}

void check_setting_key(CheckRun& run, const char* text) {
    const unsigned char key = byte_at(text, 1);
    if (looks_like_directive_line(text)) {
        add_finding(run.findings, run.line,
                    "\"%s\" looks like a directive line, but inside the print settings block it is a settings line "
                    "with key '%c' and does nothing: the %s directive does not run (end the settings block with a "
                    "'*' line before it)",
                    text, key, directive_name(key));
        return;
    }
    const char* known = std::strchr("NSTACWH", key);
    if (key != '\0' && known != nullptr) {
        add_finding(run.findings, run.line, "settings line \"%s\": key '%c' selects no setting: keys are lower case ('%c')", text, key,
                    key - 'A' + 'a');
        return;
    }
    add_finding(run.findings, run.line, "settings line \"%s\": its key (second character) %s selects no setting, so the line does nothing",
                text, describe_byte(key).text);
}

void check_digit_setting(CheckRun& run, const ValueLine& value) {
    const char* text = value.text;
    const std::size_t length = std::strlen(text);
    const int stored = static_cast<int>(value.value);
    const char* name = setting_name(value.setting);
    const unsigned char digit = length >= 4 ? byte_at(text, 3) : '\0';
    if (!is_digit(digit)) {
        char reason[96];
        if (length < 4) {
            std::snprintf(reason, sizeof reason, "the line has no fourth character, where the value stands");
        } else {
            std::snprintf(reason, sizeof reason, "the value %s (fourth character) is not a digit", describe_byte(digit).text);
        }
        const char* effect = value.setting == SETTING_NUMBERING ? ", so the tracks get no numbers"
                             : value.setting == SETTING_CASE_KIND ? ", which is no case kind: quarn draws the normal case"
                                                                  : ", which selects no size: the size in force before stays";
        add_finding(run.findings, run.line, "settings line \"%s\": %s%s: %s becomes %d%s", text, reason, value_place_hint(text), name,
                    stored, effect);
        return;
    }
    if (value.setting == SETTING_CASE_KIND && stored > CASE_SLIM_NO_DATA) {
        add_finding(run.findings, run.line,
                    "settings line \"%s\": case kind %d is none of 0 (normal case), 1 (slim case with data band) and 2 "
                    "(slim case without data band): quarn draws the normal case",
                    text, stored);
    }
    const char* rest = text + 4;
    while (is_blank(static_cast<unsigned char>(*rest))) ++rest;
    if (*rest != '\0') {
        add_finding(run.findings, run.line, "settings line \"%s\": only the first character of the value counts: %s is %d, and \"%s\" is ignored",
                    text, name, stored, text + 4);
    }
}

void check_measure_setting(CheckRun& run, const ValueLine& value) {
    const char* text = value.text;
    const char* value_text = std::strlen(text) >= 4 ? text + 3 : "";
    std::size_t used = 0;
    parse_decimal(value_text, used);
    const char* rest = value_text + used;
    while (is_blank(static_cast<unsigned char>(*rest))) ++rest;
    const char* name = setting_name(value.setting);
    if (!(value.value > 0.0)) {
        add_finding(run.findings, run.line, "settings line \"%s\": %s \"%s\" is not a positive number%s: it becomes %.2f mm", text, name,
                    value_text, value_place_hint(text), value.value);
        return;
    }
    if (*rest != '\0') {
        add_finding(run.findings, run.line, "settings line \"%s\": the text \"%s\" after the number is ignored: %s is %.2f mm", text, rest,
                    name, value.value);
    }
}

void watch_setting(CheckRun& run, const ValueLine& value) {
    if (value.result == READ_STAR) {
        check_block_end(run, "print settings block", value.text);
        return;
    }
    if (value.result != READ_LINE) return;
    if (std::strlen(value.text) < 2) {
        add_finding(run.findings, run.line, "settings line \"%s\" has no key (the second character), so it does nothing", value.text);
        return;
    }
    switch (value.setting) {
    case SETTING_NONE: check_setting_key(run, value.text); break;
    case SETTING_SEAL_WIDTH:
    case SETTING_SEAL_HEIGHT: check_measure_setting(run, value); break;
    default: check_digit_setting(run, value); break;
    }
}

void watch_value_line(CheckRun& run, const ValueLine& value) {
    if (run.selected == 0) run.selected = static_cast<unsigned char>(value.letter);
    switch (value.letter) {
    case 'T': watch_title_line(run, value); break;
    case 'A':
    case 'B': watch_entry(run, value); break;
    case 'P': watch_setting(run, value); break;
    default: watch_single_value(run, value); break;
    }
}

void on_piece(void* context, const char* bytes, int length) {
    watch_piece(*static_cast<CheckRun*>(context), bytes, length);
}

void on_value_line(void* context, const ValueLine& line) {
    watch_value_line(*static_cast<CheckRun*>(context), line);
}


// ---- directive lines

int report_selects_nothing(CheckRun& run) {
    const char* text = run.directive;
    const std::size_t length = std::strlen(text);
    if (length == 0) {
        return add_finding(run.findings, run.directive_line,
                    "this line is empty once its option block and comment are taken off: as a directive line it "
                    "does nothing");
    }
    if (holds_only_blanks(text)) {
        return add_finding(run.findings, run.directive_line,
                    "this line holds only blanks: it is no blank line but a directive line, and it does nothing");
    }
    if (length == 1) {
        char example[80] = "";
        if (directive_name(byte_at(text, 0)) != nullptr) std::snprintf(example, sizeof example, " (as in \"*%c\")", text[0]);
        return add_finding(run.findings, run.directive_line,
                    "directive line \"%s\" has no second character, and the directive letter is the second "
                    "character%s: the line does nothing",
                    text, example);
    }
    const unsigned char letter = byte_at(text, 1);
    char hint[80] = "";
    std::size_t shape = length;
    while (shape > 0 && is_blank(byte_at(text, shape - 1))) --shape;
    const bool directive_shape = text[0] == '*' || shape == 2;  // not a word that happens to follow
    if (directive_shape && letter >= 'a' && letter <= 'z' &&
        directive_name(static_cast<unsigned char>(letter - 'a' + 'A')) != nullptr) {
        std::snprintf(hint, sizeof hint, " (directive letters are capitals: '%c')", letter - 'a' + 'A');
    }
    return add_finding(run.findings, run.directive_line,
                "directive line \"%s\": its second character %s selects no directive, so the line does nothing%s", text,
                describe_byte(letter).text, hint);
}

void report_spilled(CheckRun& run, bool first) {
    char effect[80];
    if (run.selected != 0) {
        std::snprintf(effect, sizeof effect, "starts the %s directive", directive_name(run.selected));
    } else {
        std::snprintf(effect, sizeof effect, "does nothing");
    }
    if (!first) {
        add_finding(run.findings, run.directive_line, "\"%s\", past the end of the full %s, is read as a directive line and %s",
                    run.directive, run.spill == CAPACITY_TITLE ? "album title" : run.spill == CAPACITY_LIST_A ? "side A list" : "side B list",
                    effect);
    } else if (run.spill == CAPACITY_TITLE) {
        add_finding(run.findings, run.directive_line,
                    "the album title already has its two lines: this third line \"%s\" and the lines after it up to "
                    "the next '*' line are read as directive lines; this one %s",
                    run.directive, effect);
    } else {
        add_finding(run.findings, run.directive_line,
                    "the side %c list already has its 30 entries: this 31st line \"%s\" and the lines after it up to "
                    "the next '*' line are read as directive lines, not as tracks; this one %s",
                    run.spill == CAPACITY_LIST_A ? 'A' : 'B', run.directive, effect);
    }
}

void close_idle_run(CheckRun& run) {
    if (run.idle_after == 1) {
        extend_finding(run.findings, run.idle_finding, " (and so does the directive line after it, line %ld)", run.idle_last_line);
    } else if (run.idle_after > 1) {
        extend_finding(run.findings, run.idle_finding, " (and so do the %d directive lines after it, up to line %ld)", run.idle_after,
                       run.idle_last_line);
    }
    run.idle_finding = -1;
    run.idle_after = 0;
}


}  // namespace

InputObserver watch_observer(CheckRun& run) {
    return {&run, on_piece, on_value_line};
}

void begin_directive_line(CheckRun& run, const char* line) {
    const Capacity previous = run.capacity;
    run.capacity = CAPACITY_NONE;
    run.selected = 0;
    std::memcpy(run.directive, line, std::strlen(line) + 1);
    run.directive_line = run.line;
    const bool star = line[0] == '*';
    bool first_spilled = false, spilled = false;
    if (previous != CAPACITY_NONE && !star && !looks_like_directive_line(line)) {
        first_spilled = true;
        run.spill = previous;
        run.spilling = true;
    } else if (run.spilling) {
        if (star) {
            run.spilling = false;
        } else {
            spilled = true;
        }
    }
    run.first_spilled = first_spilled;
    run.spilled = spilled;
}

void end_directive_line(CheckRun& run, const char* line) {
    const bool first_spilled = run.first_spilled, spilled = run.spilled;
    const bool idle = !first_spilled && !spilled && run.selected == 0 && !is_lone_star(line);
    if (!idle) close_idle_run(run);
    if (first_spilled) {
        report_spilled(run, true);
    } else if (spilled) {
        if (run.selected != 0) report_spilled(run, false);
    } else if (idle) {
        // One finding for a run of such lines, such as the tracks of a list whose directive was lost.
        if (run.idle_finding < 0) {
            run.idle_finding = report_selects_nothing(run);
        } else {
            ++run.idle_after;
            run.idle_last_line = run.directive_line;
        }
    }
    // A directive that a surplus line started takes its own lines; what follows is read afresh.
    if ((first_spilled || spilled) && run.selected != 0) run.spilling = false;
}

void finish_watch(CheckRun& run) {
    close_idle_run(run);
    if (run.mid_line) finish_physical_line(run);
}
