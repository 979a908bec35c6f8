// The watching of the reading: what each piece, value line and directive line does, checked as
// quarn's reader hands it out.
#include <cstdio>
#include <cstring>

#include "../layout/layout.h"
#include "run.h"

namespace {

// ---- byte-level checks on the pieces that the reader hands out

void finish_physical_line(CheckRun& run) {
    // watch_piece clears split_pending as soon as the next piece brings a byte of content. A flag
    // still set here therefore means that nothing but the line end, or the end of the file, came
    // after the lead byte.
    if (run.split_pending) {
        add_finding(run.findings, run.line,
                    "a double-byte character is cut at the 255-byte piece boundary: its lead byte 0x%02X ends "
                    "one piece and the line ends after it, so the character is broken",
                    run.split_lead);
        run.split_pending = false;
    }
    // line_bytes leaves the line end out, so a line of exactly 255 bytes and its newline passes
    // without a finding, even though the newline arrives as a piece of its own.
    if (run.line_bytes > PIECE_SIZE) {
        // Rounds up, so that a last, partly filled piece counts too: with pieces of 255 bytes, a
        // line of 600 gives (600 + 254) / 255 = 3, namely 255, 255 and 90 bytes.
        const long pieces = (run.line_bytes + PIECE_SIZE - 1) / PIECE_SIZE;
        add_finding(run.findings, run.line,
                    "this line is %ld bytes long, more than the 255 that quarn reads at once: it is read in %ld "
                    "pieces, each taken as a line of its own, so the bytes from byte 256 on (\"%s\") are read "
                    "as a separate line%s; keep each line to 255 bytes",
                    run.line_bytes, pieces, run.rest_start, run.line_is_comment ? " and are no comment any more" : "");
    }
    // Marks the line as closed, so that finish_watch does not report it a second time.
    run.mid_line = false;
}

// Runs once for a piece and keeps what the later checks need of it: the value line checks read
// run.line, run.piece and run.piece_split, so a piece must be watched before the value line that
// was read from it. The state of the physical line (byte count, NUL flag, quoted rest) is reset
// when a new line begins and carried on while mid_line is set.
void watch_piece(CheckRun& run, const char* bytes, int length) {
    if (run.mid_line) {
        ++run.piece_index;
    } else {
        run.line = run.in.piece_line;  // the reader counts the physical lines
        run.piece_index = 0;
        run.line_bytes = 0;
        // Judged from the first piece alone and kept for the finding at the end of the line: a
        // leading '%' makes a comment of that piece but not of the pieces that follow it.
        run.line_is_comment = length > 0 && bytes[0] == '%';
        run.nul_seen = false;
        run.rest_start[0] = '\0';
    }
    const bool line_end = length > 0 && bytes[length - 1] == '\n';
    const int content = length - (line_end ? 1 : 0);
    // This looks at the split left by the previous piece, so it has to come before the test
    // further down that may set split_pending again for this piece.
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
    // The second piece starts at byte 256 of the line. Its start is quoted now because run.piece
    // is overwritten by each new piece, while the finding is written when the line ends.
    if (run.piece_index == 1)
        quote_start(run.rest_start, sizeof run.rest_start, bytes, static_cast<std::size_t>(length));
    run.line_bytes += content;
    const void* nul = std::memchr(bytes, '\0', static_cast<std::size_t>(length));
    // One finding a line is enough: the first NUL is reported with its place, and nul_seen
    // silences later ones, in this piece or in the next pieces of the same line.
    if (nul != nullptr && !run.nul_seen) {
        // The place counts from 1 over the whole physical line: a NUL at offset 4 of the second
        // piece is byte 1 * 255 + 4 + 1 = 260.
        const long column = static_cast<long>(run.piece_index) * PIECE_SIZE +
                            (static_cast<const char*>(nul) - bytes) + 1;
        add_finding(run.findings, run.line,
                    "a NUL byte (0x00) at byte %ld cuts this line there: quarn never sees the bytes after it; remove "
                    "the NUL byte",
                    column);
        run.nul_seen = true;
    }
    // The copy keeps the line end and any NUL inside the piece. With the NUL added after it,
    // run.piece needs room for length + 1 bytes.
    std::memcpy(run.piece, bytes, static_cast<std::size_t>(length));
    run.piece[length] = '\0';
    run.piece_length = length;

    // A full piece whose last byte is a lead byte, counted as the reader walks the piece, has
    // the second byte of that character in the next piece.
    run.piece_split = false;
    // A piece that ends the line, or that is not full, has no continuation that could hold a
    // second byte, so only a full piece without a line end is walked.
    if (!line_end && length == PIECE_SIZE) {
        // The walk has to start at the front, since the value of the last byte alone does not tell
        // a lead byte from a second byte. After 127 double-byte characters pos is 254, the last
        // offset, and a lead byte there is cut off. If a pair starts at offset 253, pos jumps to
        // 255 and the last byte is a second byte, whatever its value.
        int pos = 0;
        while (pos < length - 1) pos += is_sjis_lead(byte_at(bytes, static_cast<std::size_t>(pos))) ? 2 : 1;
        if (pos == length - 1 && is_sjis_lead(byte_at(bytes, static_cast<std::size_t>(pos)))) {
            run.split_pending = true;
            run.split_lead = byte_at(bytes, static_cast<std::size_t>(pos));
            run.piece_split = true;
        }
    }
    // The next piece belongs to the same physical line unless this one ended it. A last line
    // without a newline leaves mid_line set, and finish_watch closes it.
    run.mid_line = !line_end;
    if (line_end) finish_physical_line(run);
}


// The option block that the reader took off the value line being watched, between `open` (its
// '<') and its '>'. False when the line had none, or its text ends before it anyway (at a NUL or
// at the inline comment), so that the block took nothing off.
bool find_taken_block(CheckRun& run, std::size_t& open, std::size_t& close) {
    const DataLine* read = run.value_read;
    // The block counts as taken only when the text stops exactly at its '<'. A text that stops
    // earlier was cut by something else.
    if (read == nullptr || read->option_at < 0 || read->option_at != read->length) return false;
    open = static_cast<std::size_t>(read->option_at);
    // option_end is one past the '>'. For "abc<r>" the text has length 3, option_at is 3 and
    // option_end is 6, so open is 3 and close is 5.
    close = static_cast<std::size_t>(read->option_end - 1);
    return true;
}

// A '<' with option letters and a '>' that is not at the end of the line: printed as text.
void check_loose_block(CheckRun& run, long line, const char* what, const char* text) {
    const std::size_t length = std::strlen(text);
    // Steps over double-byte characters as the reader does, so that a second byte is not looked at
    // as a character of its own.
    for (std::size_t pos = 0; pos < length; pos += is_sjis_lead(byte_at(text, pos)) ? 2 : 1) {
        if (text[pos] != '<') continue;
        std::size_t end = pos + 1;
        bool letters = false;
        // Collects what may stand in an option block. Blanks are allowed but do not count as
        // letters, so "<>" and "< >" are left alone, while "<r>" and "< c >" go on to the finding.
        while (end < length && (text[end] == 'r' || text[end] == 'c' || text[end] == '\\' || text[end] == ' ')) {
            letters = letters || text[end] != ' ';
            ++end;
        }
        if (!letters || end >= length || text[end] != '>') continue;
        // The block is copied out with both brackets, from '<' at pos to '>' at end, which makes
        // end - pos + 1 bytes before the NUL.
        char block[LINE_SIZE];
        std::memcpy(block, text + pos, end - pos + 1);
        block[end - pos + 1] = '\0';
        // What stands after the block on the line as read: the text's bytes are those of the piece.
        char after[QUOTE_SIZE];
        quote_start(after, sizeof after, run.piece + end + 1, std::strlen(run.piece + end + 1));
        // As text, the Latin font (OT1) has an inverted exclamation mark at '<' and an inverted
        // question mark at '>'; "\>" is LaTeX's medium space, which prints no '>'.
        const bool spaced = std::strstr(block, "\\>") != nullptr;
        add_finding(run.findings, line,
                    "%s \"%s\": \"%s\" is not at the very end of the line (\"%s\" follows it), so it is no option "
                    "block and is printed as text: '<' as an inverted exclamation mark%s, as the document's Latin "
                    "font (OT1) prints them; write %s and %s to print them as typed, or put the block at the end "
                    "of the line",
                    what, text, block, after,
                    spaced ? " and \"\\>\" as a medium space" : ", '>' as an inverted question mark",
                    printing_spelling('<').c_str(), printing_spelling('>').c_str());
        // The first loose block of a line is reported and the search stops there, so a line gets
        // at most one finding of this kind.
        return;
    }
}

// A line can have both kinds of block, so both are looked for: one left inside `text`, and one
// that the reader took off the end. The second is no longer in `text` and has to be read from
// run.piece.
void check_track_block(CheckRun& run, long line, const char* what, const char* text) {
    check_loose_block(run, line, what, text);
    std::size_t open = 0, close = 0;
    if (!find_taken_block(run, open, close)) return;
    char block[LINE_SIZE];
    std::memcpy(block, run.piece + open, close - open + 1);
    block[close - open + 1] = '\0';
    bool reported = false;
    bool other_bytes = false;
    std::size_t pos = open + 1;
    while (pos < close) {
        const unsigned char byte = byte_at(run.piece, pos);
        // A lead byte directly before the '>' has no partner inside the block. It fails this test
        // and is treated below as a single foreign byte, so that the '>' is not swallowed.
        if (is_sjis_lead(byte) && pos + 1 < close) {
            // The letters 'r' (0x72), 'c' (0x63) and the backslash (0x5C) all lie in the range of
            // Shift-JIS second bytes. The character 0x83 0x5C, for example, acts as a backslash
            // although the user typed no option.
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
                // The finding just added already quotes the block, so it stands in for the general
                // one on lost bytes at the end of the function.
                reported = true;
            }
            other_bytes = true;
            pos += 2;
            continue;
        }
        if (byte != 'r' && byte != 'c' && byte != '\\' && byte != ' ') other_bytes = true;
        ++pos;
    }
    // Reached for blocks such as "<live>", where text in angle brackets at the end of a track
    // disappears from the label without having been meant as options.
    if (other_bytes && !reported) {
        add_finding(run.findings, line,
                    "%s \"%s\": the line ends in \"%s\", which is taken off as an option block; only its 'r', 'c' "
                    "and '\\' act, the rest is lost; keep only those between '<' and '>'",
                    what, text, block);
    }
}

// Lines other than track lines lose an option block too, and nothing comes of its letters.
void check_untracked_block(CheckRun& run, long line, const char* what, const char* text) {
    std::size_t open = 0, close = 0;
    if (!find_taken_block(run, open, close)) return;
    char block[LINE_SIZE];
    std::memcpy(block, run.piece + open, close - open + 1);
    block[close - open + 1] = '\0';
    add_finding(run.findings, line,
                "%s \"%s\": the line ends in \"%s\", which is taken off as an option block and does nothing: only "
                "track lines have option blocks; remove it",
                what, text, block);
}


// ---- what the directives do with their value lines

// A '*' line that ends a block is consumed by it, so a directive that it names never runs.
void check_block_end(CheckRun& run, const char* block, const char* text) {
    // The second character is the directive letter. For a lone '*' it is the closing NUL, which
    // names no directive, so the normal end of a block gives no finding.
    const char* name = directive_name(byte_at(text, 1));
    if (name == nullptr) return;
    add_finding(run.findings, run.line,
                "the '*' line \"%s\" ends the %s and is consumed by it, so the %s directive that it names does not "
                "run; put a line with a lone '*' before it",
                text, block, name);
}

// What the reading knows of the text that a value line gives, for the checks on the final label
// data: whether a cut at byte 255 left a lead byte at its end, and whether quarn's inline comment
// took off a '%' meant as a percent sign (a '%' right after a character that is no blank).
void note_text(const CheckRun& run, TextNote& note, const char* text) {
    // piece_split describes the piece watched last, which is the one this value line came from.
    note.cut_at_piece = run.piece_split;
    const std::size_t length = std::strlen(text);
    // In "50%" the text is "50" with length 2, comment_at is 2 and the byte before it is '0', so
    // the '%' is taken for a percent sign. If the text ends in a blank before the '%', it is taken
    // for a real comment and percent_cut stays false.
    const DataLine* read = run.value_read;
    // The reader says where its inline comment cut the text.
    note.percent_cut = length > 0 && read != nullptr && read->comment_at >= 0 &&
                       static_cast<std::size_t>(read->comment_at) == length &&
                       !is_blank(byte_at(text, length - 1));
    note.percent_rest[0] = '\0';
    note.track_line = false;
    if (note.percent_cut) {
        // The label text ends before the '%', so the part cut off can be quoted only from the
        // piece, which has the same bytes at the same offsets.
        quote_start(note.percent_rest, sizeof note.percent_rest, run.piece + length, std::strlen(run.piece + length));
    }
}

// A later directive of the same kind replaces what an earlier one gave: one finding, on the
// earlier one's line.
void report_replaced(CheckRun& run, long earlier, const char* what, char letter) {
    // Zero stands for "not given so far", so the first directive of its kind passes without a
    // finding.
    if (earlier == 0) return;
    add_finding(run.findings, earlier,
                "this %s is replaced by the *%c on line %ld, so it is not printed: only the last one counts", what,
                letter, run.directive_line);
}

void watch_single_value(CheckRun& run, const ValueLine& value) {
    const char* name = directive_name(static_cast<unsigned char>(value.letter));
    // At the end of the file there is no value line to record. The finding goes to the directive's
    // own line, and the source line and note of an earlier directive stay as they are.
    if (value.result == READ_END) {
        add_finding(run.findings, run.directive_line, "the %s directive has no value line: the file ends after it",
                    name);
        return;
    }
    // Picks the two places where this directive's value is remembered: the line it came from and
    // the note on its text. The checks on the final label data need both.
    long* source = nullptr;
    TextNote* note = nullptr;
    switch (value.letter) {
    case 'D': source = &run.sources.date_line; note = &run.notes.date; break;
    case 'I': source = &run.sources.bias_line; note = &run.notes.bias; break;
    case 'N': source = &run.sources.nr_line; note = &run.notes.nr; break;
    default: source = &run.sources.source_line; note = &run.notes.source; break;
    }
    // Has to run before the source line is overwritten just below, because the finding is placed
    // on the earlier value's line.
    report_replaced(run, *source, name, value.letter);
    *source = run.line;
    note_text(run, *note, value.text);
    // The '*' line is a real value here and not an end mark, so its source line and note were
    // recorded above like those of other values.
    if (value.result == READ_STAR) {
        const char* named = directive_name(byte_at(value.text, 1));
        char also[80] = "";
        if (named != nullptr)
            std::snprintf(also, sizeof also, ", and the %s directive that it names does not run", named);
        add_finding(run.findings, run.line,
                    "the %s directive takes the '*' line \"%s\" as its value, since a one-line directive takes the "
                    "next line whatever it holds%s",
                    name, value.text, also);
        return;
    }
    check_untracked_block(run, run.line, name, value.text);
}

// Called for the title's lines in order, slot 0 and then slot 1. The two fields
// title_directive_line and title_two_lines outlive one directive, since they tell what a later *T
// replaces and what it leaves standing.
void watch_title_line(CheckRun& run, const ValueLine& value) {
    const int slot = value.index;
    if (value.result == READ_END) {
        if (slot == 0) {
            add_finding(run.findings, run.directive_line,
                        "the album title directive has no title line: the file ends after it");
        } else {
            add_finding(run.findings, run.directive_line,
                        "the album title runs to the end of the file without its '*' line, the sign of a file cut "
                        "short: end a one-line title with a '*' line");
        }
        return;
    }
    if (slot == 0) {
        if (run.title_directive_line != 0 && value.result == READ_STAR && run.title_two_lines) {
            // The later title stops at its first line, and quarn keeps the earlier one's count of
            // lines: this title's second line prints below the '*' line.
            add_finding(run.findings, run.title_directive_line,
                        "this album title's first line is replaced by the '*' line \"%s\" of the *T on line %ld, "
                        "but its second line \"%s\" still prints below it, on the card and the seals; give the "
                        "later title a line of text, or leave it out",
                        value.text, run.directive_line, run.earlier_title_second);
        } else if (run.title_directive_line != 0) {
            report_replaced(run, run.title_directive_line, "album title", 'T');
        }
        // A first line of text starts a new count. A '*' line leaves the flag as it is, because
        // the second line of the earlier title is then still printed.
        if (value.result != READ_STAR) run.title_two_lines = false;
        run.title_directive_line = run.directive_line;
    }
    if (slot == 1 && value.result == READ_LINE) {
        // Remembered in case a later *T stops at its first line: the finding on that case quotes
        // this second line.
        run.title_two_lines = true;
        quote_start(run.earlier_title_second, sizeof run.earlier_title_second, value.text, std::strlen(value.text));
    }
    run.sources.title_line[slot] = run.line;
    note_text(run, run.notes.title[slot], value.text);
    if (value.result == READ_STAR) {
        // A '*' in the second place is the regular end of a one-line title. In the first place it
        // is taken as the title's text, which the code below reports.
        if (slot == 1) {
            check_block_end(run, "one-line album title", value.text);
            return;
        }
        const char* named = directive_name(byte_at(value.text, 1));
        char also[80] = "";
        if (named != nullptr)
            std::snprintf(also, sizeof also, ", and the %s directive that it names does not run", named);
        add_finding(run.findings, run.line,
                    "the album title's first line is the '*' line \"%s\", which becomes the title's text%s", value.text,
                    also);
        return;
    }
    const char* what = slot == 0 ? "title line 1" : "title line 2";
    check_untracked_block(run, run.line, what, value.text);
    if (slot == 1) {
        // The title is now full without a '*' line having been read. begin_directive_line uses
        // this to recognise a third title line, which the reader will treat as a directive line.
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
    const char* list = side == SIDE_A ? "side A list" : "side B list";
    // Index 0 means that the list never got a line, and a higher index that it was cut off while
    // running. Neither case records a source line.
    if (value.result == READ_END) {
        if (value.index == 0) {
            add_finding(run.findings, run.directive_line, "the %s directive has no track line: the file ends after it",
                        list);
        } else {
            add_finding(run.findings, run.directive_line,
                        "the %s runs to the end of the file without its '*' line, the sign of a file cut short: end "
                        "the list with a '*' line",
                        list);
        }
        return;
    }
    // The count is still the earlier list's when the first line of a list is read.
    const int earlier_count = run.data.sides[side].count;
    // A list that ends at once leaves the earlier one standing, and so its directive line.
    if (value.index == 0 && (value.result == READ_LINE || earlier_count == 0)) {
        if (earlier_count > 0) report_replaced(run, run.list_directive_line[side], list, value.letter);
        run.list_directive_line[side] = run.directive_line;
    }
    // The line is recorded for a '*' line as well, because such a line can stay in the label data
    // as track 1 of a list that was not replaced.
    run.sources.entry_line[side][value.index] = run.line;
    note_text(run, run.notes.entry[side][value.index], value.text);
    // note_text sets track_line to false for every text, so this has to come after it.
    run.notes.entry[side][value.index].track_line = true;
    if (value.result == READ_STAR) {
        // The earlier list stays with this line as its track 1: a finding on what is printed.
        if (value.index == 0 && earlier_count > 0) return;
        check_block_end(run, list, value.text);
        return;
    }
    char what[32];
    // The index counts from 0 and the messages from 1: index 0 on side A is "side A track 1".
    std::snprintf(what, sizeof what, "side %c track %d", value.letter, value.index + 1);
    check_track_block(run, run.line, what, value.text);
    if (looks_like_directive_line(value.text)) {
        add_finding(run.findings, run.line,
                    "\"%s\" looks like a directive line, but the side %c list takes it as a track; end the list with "
                    "a '*' line first",
                    value.text, value.letter);
    }
    // The last place is filled by a track and no '*' line has closed the list, so the next line
    // will be read as a directive line. A '*' line in this place has returned above and leaves the
    // capacity unset.
    if (value.index == MAX_ENTRIES - 1) run.capacity = side == SIDE_A ? CAPACITY_LIST_A : CAPACITY_LIST_B;
}

// The names carry their own article because the messages use them both as the subject ("...
// becomes 3") and as the object ("sets ... again").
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
    // The third character has offset 2. In a line such as "xn1" the digit stands there and the
    // fourth character is missing, which earns the hint.
    const std::size_t length = std::strlen(text);
    return length >= 3 && is_digit(byte_at(text, 2)) ? " (the value must start at the fourth character)" : "";
}

void check_setting_key(CheckRun& run, const char* text) {
    const unsigned char key = byte_at(text, 1);
    // This test comes first because some letters are both directive letters and upper-case setting
    // keys: "xA" would otherwise be reported as a wrongly capitalised key, not as a lost
    // directive.
    if (looks_like_directive_line(text)) {
        add_finding(run.findings, run.line,
                    "\"%s\" looks like a directive line, but inside the print settings block it is a settings line "
                    "with key '%c' and does nothing: the %s directive does not run (end the settings block with a "
                    "'*' line before it)",
                    text, key, directive_name(key));
        return;
    }
    // strchr also finds the closing NUL of its string, so a key of 0 would count as known without
    // the test that follows.
    const char* known = std::strchr("NSTACWH", key);
    if (key != '\0' && known != nullptr) {
        add_finding(run.findings, run.line,
                    "settings line \"%s\": key '%c' selects no setting: keys are lower case ('%c')", text, key,
                    key - 'A' + 'a');
        return;
    }
    add_finding(run.findings, run.line,
                "settings line \"%s\": its key (second character) %s selects no setting, so the line does nothing",
                text, describe_byte(key).text);
}

void check_digit_setting(CheckRun& run, const ValueLine& value) {
    const char* text = value.text;
    const std::size_t length = std::strlen(text);
    const int stored = static_cast<int>(value.value);
    const char* name = setting_name(value.setting);
    // A line shorter than four characters gives NUL here, which is no digit, so both kinds of
    // missing value take the same branch and differ only in the reason given.
    const unsigned char digit = length >= 4 ? byte_at(text, 3) : '\0';
    if (!is_digit(digit)) {
        char reason[96];
        if (length < 4) {
            std::snprintf(reason, sizeof reason, "the line has no fourth character, where the value stands");
        } else {
            std::snprintf(reason, sizeof reason, "the value %s (fourth character) is not a digit",
                          describe_byte(digit).text);
        }
        // What a bad value leads to depends on the setting: numbering and case kind have an effect
        // of their own, and the remaining settings that come here are size codes.
        const char* effect = value.setting == SETTING_NUMBERING ? ", so the tracks get no numbers"
                             : value.setting == SETTING_CASE_KIND
                                 ? ", which is no case kind: quarn draws the normal case"
                                 : ", which selects no size: the size in force before stays";
        add_finding(run.findings, run.line, "settings line \"%s\": %s%s: %s becomes %d%s", text, reason,
                    value_place_hint(text), name, stored, effect);
        return;
    }
    // The value is a single digit at this point, so a test against the highest kind is enough: 3
    // to 9 get the finding.
    if (value.setting == SETTING_CASE_KIND && stored > CASE_SLIM_NO_DATA) {
        add_finding(run.findings, run.line,
                    "settings line \"%s\": case kind %d is none of 0 (normal case), 1 (slim case with data band) and 2 "
                    "(slim case without data band): quarn draws the normal case",
                    text, stored);
    }
    // The text has at least four characters here, so text + 4 is at worst its closing NUL.
    // Trailing blanks are passed over, while a value of "12" counts as 1 and has its "2" reported.
    const char* rest = text + 4;
    while (is_blank(static_cast<unsigned char>(*rest))) ++rest;
    if (*rest != '\0') {
        add_finding(
            run.findings, run.line,
            "settings line \"%s\": only the first character of the value counts: %s is %d, and \"%s\" is ignored", text,
            name, stored, text + 4);
    }
}

void check_measure_setting(CheckRun& run, const ValueLine& value) {
    const char* text = value.text;
    const char* value_text = std::strlen(text) >= 4 ? text + 3 : "";
    std::size_t used = 0;
    // Called for `used` alone, the number of bytes that the number takes. The value that counts is
    // the one the reader already stored in value.value.
    parse_decimal(value_text, used);
    const char* rest = value_text + used;
    while (is_blank(static_cast<unsigned char>(*rest))) ++rest;
    const char* name = setting_name(value.setting);
    // Written as a negation so that a NaN would be reported too, along with zero and negative
    // numbers.
    if (!(value.value > 0.0)) {
        add_finding(run.findings, run.line,
                    "settings line \"%s\": %s \"%s\" is not a positive number%s: it becomes %.2f mm", text, name,
                    value_text, value_place_hint(text), value.value);
        return;
    }
    // A value of "12.5mm" leaves "mm" as the rest. The number still counts, so the finding gives
    // the measure in force.
    if (*rest != '\0') {
        add_finding(run.findings, run.line,
                    "settings line \"%s\": the text \"%s\" after the number is ignored: %s is %.2f mm", text, rest,
                    name, value.value);
    }
}

// The half-width ASCII character that a full-width one stands for, or 0: the blank, digits,
// letters and the marks a settings or directive line uses.
char halfwidth_of(unsigned char lead, unsigned char trail) {
    if (lead == 0x81) {
        switch (trail) {
        case 0x40: return ' ';
        case 0x44: return '.';
        case 0x7B: return '+';
        case 0x7C: return '-';
        case 0x96: return '*';
        default: return 0;
        }
    }
    if (lead != 0x82) return 0;
    // Digits and letters lie in unbroken runs, so the distance from the start of the run gives the
    // character: 0x82 0x53 is '0' + 4 = '4', and 0x82 0x73 is 'A' + 19 = 'T'.
    if (trail >= 0x4F && trail <= 0x58) return static_cast<char>('0' + (trail - 0x4F));
    if (trail >= 0x60 && trail <= 0x79) return static_cast<char>('A' + (trail - 0x60));
    if (trail >= 0x81 && trail <= 0x9A) return static_cast<char>('a' + (trail - 0x81));
    return 0;
}

// Finds the first full-width character in `text` (as quarn's reader pairs the bytes) and writes
// the line with every full-width character that has a half-width form replaced into `fixed`
// (empty when some have none). False when the text holds no double-byte character.
bool find_fullwidth(const char* text, std::size_t& at, char* fixed, std::size_t size) {
    const std::size_t length = std::strlen(text);
    bool found = false;
    bool all_mapped = true;
    std::size_t used = 0;
    // The bound keeps one byte of `fixed` free for the NUL. The result is never longer than the
    // text, since two bytes become one.
    for (std::size_t pos = 0; pos < length && used + 1 < size;) {
        const unsigned char byte = byte_at(text, pos);
        if (is_sjis_lead(byte) && pos + 1 < length) {
            // `at` is set for the first double-byte character and left untouched when there is
            // none, so a caller may use it only after a true result.
            if (!found) at = pos;
            found = true;
            const char half = halfwidth_of(byte, byte_at(text, pos + 1));
            if (half == 0) all_mapped = false;
            // A character without a half-width form puts a NUL in the middle of `fixed`. That has
            // no effect, because the whole result is emptied below in that case.
            fixed[used++] = half;
            pos += 2;
            continue;
        }
        fixed[used++] = static_cast<char>(byte);
        ++pos;
    }
    fixed[used] = '\0';
    if (!all_mapped) fixed[0] = '\0';
    return found;
}

// A settings line written with full-width characters: keys and values are read byte by byte.
bool check_fullwidth_setting(CheckRun& run, const char* text) {
    std::size_t at = 0;
    char fixed[LINE_SIZE];
    if (!find_fullwidth(text, at, fixed, sizeof fixed)) return false;
    // The corrected line is offered only when all its full-width characters could be replaced. The
    // 16 extra bytes hold the colon, blank and quotes around it.
    char fix[LINE_SIZE + 16] = "";
    if (fixed[0] != '\0') std::snprintf(fix, sizeof fix, ": \"%s\"", fixed);
    add_finding(run.findings, run.line,
                "settings line \"%s\" holds the full-width character \"%.2s\" (0x%02X 0x%02X): settings lines are read "
                "byte by byte, so write the key and the value in half-width letters and digits%s",
                text, text + at, byte_at(text, at), byte_at(text, at + 1), fix);
    // True tells watch_setting to stop, since the checks on key and value would only report single
    // bytes of the same characters.
    return true;
}

void watch_setting(CheckRun& run, const ValueLine& value) {
    if (value.result == READ_STAR) {
        check_block_end(run, "print settings block", value.text);
        return;
    }
    if (value.result == READ_END) {
        add_finding(run.findings, run.directive_line,
                    "the print settings block runs to the end of the file without its '*' line, the sign of a file "
                    "cut short: end the block with a '*' line");
        return;
    }
    // The line is remembered by setting, not by key or text, and before the checks on its value,
    // so a later line replaces an earlier one even when its own value is bad.
    if (value.setting != SETTING_NONE) {
        long& earlier = run.setting_line[value.setting];
        if (earlier != 0) {
            add_finding(run.findings, earlier,
                        "this settings line is replaced by line %ld, which sets %s again: only the last one counts",
                        run.line, setting_name(value.setting));
        }
        earlier = run.line;
    }
    if (check_fullwidth_setting(run, value.text)) return;
    // From here on the key at offset 1 exists, which check_setting_key relies on.
    if (std::strlen(value.text) < 2) {
        add_finding(run.findings, run.line,
                    "settings line \"%s\" has no key (the second character), so it does nothing", value.text);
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
    // Set before the dispatch, because find_taken_block and note_text ask it where the option
    // block and the inline comment began.
    run.value_read = value.line;
    // The first call after a directive line tells which directive it started. The call also comes
    // when the file ends at once, so a directive without value lines still counts as selected in
    // end_directive_line.
    if (run.selected == 0) run.selected = static_cast<unsigned char>(value.letter);
    run.any_directive = true;
    switch (value.letter) {
    case 'T': watch_title_line(run, value); break;
    case 'A':
    case 'B': watch_entry(run, value); break;
    case 'P': watch_setting(run, value); break;
    default: watch_single_value(run, value); break;
    }
}

// The context is the CheckRun that watch_observer put into the observer, so the cast holds for
// that observer alone.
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
    // The tests run from the shortest text upwards, and the later ones build on them: once length
    // 0 and 1 are dealt with, the second character can be read. The result is the finding's index,
    // which close_idle_run uses to extend it.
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
        if (directive_name(byte_at(text, 0)) != nullptr)
            std::snprintf(example, sizeof example, " (as in \"*%c\")", text[0]);
        return add_finding(run.findings, run.directive_line,
                    "directive line \"%s\" has no second character, and the directive letter is the second "
                    "character%s: the line does nothing",
                    text, example);
    }
    std::size_t at = 0;
    char fixed[LINE_SIZE];
    // Both conditions are needed: 0x81 0x96 0x82 0x73 becomes "*T" and gets the advice, while
    // ordinary Japanese text falls through to the general finding.
    if (find_fullwidth(text, at, fixed, sizeof fixed) && looks_like_directive_line(fixed)) {
        return add_finding(run.findings, run.directive_line,
                    "directive line \"%s\" is written in full-width characters, which select no directive, so the "
                    "line does nothing: write \"%s\" in half-width characters",
                    text, fixed);
    }
    const unsigned char letter = byte_at(text, 1);
    char hint[80] = "";
    // The length without trailing blanks. "xt " has shape 2 and gets the hint about capitals, as
    // does "*title" for its '*', but "other" has shape 5 and no '*', so its 't' is not taken for a
    // directive letter.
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
    // `selected` is known only after the reader has acted on the line, which is why this is called
    // from end_directive_line.
    if (run.selected != 0) {
        std::snprintf(effect, sizeof effect, "starts the %s directive", directive_name(run.selected));
    } else {
        std::snprintf(effect, sizeof effect, "does nothing");
    }
    if (!first) {
        add_finding(run.findings, run.directive_line,
                    "\"%s\", past the end of the full %s, is read as a directive line and %s", run.directive,
                    run.spill == CAPACITY_TITLE    ? "album title"
                    : run.spill == CAPACITY_LIST_A ? "side A list"
                                                   : "side B list",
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
        extend_finding(run.findings, run.idle_finding, " (and so does the directive line after it, line %ld)",
                       run.idle_last_line);
    } else if (run.idle_after > 1) {
        extend_finding(run.findings, run.idle_finding, " (and so do the %d directive lines after it, up to line %ld)",
                       run.idle_after, run.idle_last_line);
    }
    run.idle_finding = -1;
    run.idle_after = 0;
}


}  // namespace

// The observer keeps the address of `run`, which therefore has to outlive it.
InputObserver watch_observer(CheckRun& run) {
    return {&run, on_piece, on_value_line};
}

// Has to be called before the reader acts on the line, and end_directive_line after it. In
// between, the value line callbacks set run.selected and perhaps run.capacity, which are cleared
// here for that purpose.
void begin_directive_line(CheckRun& run, const char* line) {
    const Capacity previous = run.capacity;
    run.capacity = CAPACITY_NONE;
    run.selected = 0;
    std::memcpy(run.directive, line, std::strlen(line) + 1);
    // Kept apart because run.line moves on with the directive's value lines, while the findings on
    // the directive belong to this line.
    run.directive_line = run.line;
    const bool star = line[0] == '*';
    bool first_spilled = false, spilled = false;
    // Straight after a full title or list, a '*' line or something shaped like a directive is what
    // the user meant to write. Other text is taken for a surplus title line or track.
    if (previous != CAPACITY_NONE && !star && !looks_like_directive_line(line)) {
        first_spilled = true;
        run.spill = previous;
        run.spilling = true;
    } else if (run.spilling) {
        // The '*' line meant to end the list closes the spill and is itself not counted as
        // spilled.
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
    // Idle means that the line started nothing and has no other explanation: it is neither surplus
    // from a full block nor a deliberate lone '*'.
    const bool idle = !first_spilled && !spilled && run.selected == 0 && !is_lone_star(line);
    // Done before this line's own finding, so that a run holds only idle lines with no other
    // directive line between them.
    if (!idle) close_idle_run(run);
    if (first_spilled) {
        report_spilled(run, true);
    } else if (spilled) {
        // Later surplus lines that start nothing are covered by the finding on the first one. One
        // that does start a directive changes the label, so it gets its own.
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
    // An idle run that lasts to the end of the file has no later line to close it, and a last line
    // without a newline has had no end of line, so both are completed here.
    close_idle_run(run);
    if (run.mid_line) finish_physical_line(run);
}
