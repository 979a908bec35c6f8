// The tape-time findings and the --times report.
#include "times.h"

#include <cstring>
#include <memory>

#include "../platform/console.h"

namespace {

// Shared by the one buffer that takes a formatted duration; format_duration is told the size
// through sizeof.
constexpr std::size_t TIME_TEXT_SIZE = 32;

// A struct rather than a pointer, so that time_text can return it by value: several calls in one
// printf each have a buffer of their own, and each temporary lives until that full statement ends.
struct TimeText {
    char text[TIME_TEXT_SIZE];
};

TimeText time_text(long seconds) {
    TimeText shown;
    format_duration(seconds, shown.text, sizeof shown.text);
    return shown;
}

// Only exactly 1 takes the singular, so a count of 0 reads "0 lines".
const char* lines_word(int count) {
    return count == 1 ? "line" : "lines";
}

// What to do about side `side` running over, the same in a finding and in the report.
std::string advice_text(const OverAdvice& advice, int side) {
    // The advice is to move a track off the side that runs over, so the message names the opposite
    // side as the place for it.
    const char other = side == SIDE_A ? 'B' : 'A';
    char move[160] = "";
    // A negative move_entry means that there is no track to propose. `move` then stays empty, and
    // the tests on move[0] below drop the joining words with it.
    if (advice.move_entry >= 0) {
        char where[32] = "";
        // Without a line number the track is given by its time alone, and the sentence still reads
        // on.
        if (advice.move_line > 0) std::snprintf(where, sizeof where, "line %ld's ", advice.move_line);
        std::snprintf(move, sizeof move, "move a track to side %c, which has %s to spare (%s%s is the shortest)",
                      other, time_text(advice.other_room).text, where, time_text(advice.move_seconds).text);
    }
    char text[320];
    // With both remedies the text reads "move a track to side B, ... , or use a C90, the shortest
    // tape that holds both sides as they are"; without a move it starts at "use a C90".
    if (advice.tape_minutes > 0) {
        std::snprintf(text, sizeof text, "%s%suse a C%d, the shortest tape that holds both sides %s", move,
                      move[0] != '\0' ? ", or " : "", advice.tape_minutes,
                      advice.all_timed ? "as they are" : "with the lines that have a time");
    } else {
        // A move can still help when no tape does, so both halves stand, joined by "; " as they
        // are no alternatives here.
        std::snprintf(text, sizeof text, "%s%sno standard tape holds both sides %s", move,
                      move[0] != '\0' ? "; " : "", advice.all_timed ? "as they are" : "with the lines that have a time");
    }
    return text;
}

// What the report says of a side against its tape: "fits" only when every line has a time.
std::string result_text(const TimesRow& row) {
    char text[128];
    const int untimed = row.time.untimed;
    switch (row.fit) {
    case TAPE_FITS:
        std::snprintf(text, sizeof text, "fits, %s to spare", time_text(row.tape_seconds - row.time.seconds).text);
        break;
    case TAPE_OVER:
        // An untimed line can only add to the total, so the excess is a lower bound. 1,870 timed
        // seconds on a side of 1,800 are 70 seconds over, and with two untimed lines "at least"
        // that, "2 lines untimed".
        if (untimed > 0) {
            std::snprintf(text, sizeof text, "at least %s over, %d %s untimed",
                          time_text(row.time.seconds - row.tape_seconds).text, untimed, lines_word(untimed));
        } else {
            std::snprintf(text, sizeof text, "%s over", time_text(row.time.seconds - row.tape_seconds).text);
        }
        // Only an overrun carries advice. The row holds the side as a letter, while advice_text
        // wants the SIDE_A or SIDE_B index, hence the conversion.
        return std::string(text) + ": " + advice_text(row.advice, row.side == 'A' ? SIDE_A : SIDE_B);
    // The timed lines alone do not run over, but the untimed ones might, so the report gives the
    // time so far and promises no fit.
    case TAPE_UNKNOWN:
        std::snprintf(text, sizeof text, "at least %s, %d %s untimed", time_text(row.time.seconds).text, untimed,
                      lines_word(untimed));
        break;
    }
    return text;
}

// One fixed word per outcome for the tab-separated report, where result_text would give a whole
// sentence.
const char* result_word(TapeFit fit) {
    switch (fit) {
    case TAPE_FITS: return "fits";
    case TAPE_OVER: return "over";
    case TAPE_UNKNOWN: return "untimed";
    }
    return "";
}

// Returned by value for the same reason as TimeText: its text can be used directly inside a printf
// call.
struct TapeName {
    char text[16];
};

TapeName tape_name(int minutes) {
    TapeName name;
    std::snprintf(name.text, sizeof name.text, "C%d", minutes);
    return name;
}

// The columns that a terminal gives `name`: a name in UTF-8 (as a UTF-8 locale passes it) by its
// characters, the East Asian wide ones two columns each; any other name by its bytes, which is
// right for Shift-JIS too, whose double-byte characters are two columns wide.
int name_columns(const std::string& name) {
    int columns = 0;
    std::size_t pos = 0;
    while (pos < name.size()) {
        const unsigned char byte = static_cast<unsigned char>(name[pos]);
        // The lead byte gives the length of the UTF-8 sequence. 0x80-0xC1 and 0xF5-0xFF cannot
        // start one and give 0, which marks the name as something other than UTF-8.
        std::size_t length = byte < 0x80 ? 1 : byte >= 0xC2 && byte <= 0xDF ? 2 : byte >= 0xE0 && byte <= 0xEF ? 3
                             : byte >= 0xF0 && byte <= 0xF4                ? 4
                                                                           : 0;
        // One bad or truncated sequence decides for the whole name: the columns counted so far are
        // dropped and the byte count is returned.
        if (length == 0 || pos + length > name.size()) return static_cast<int>(name.size());
        // The shift leaves just the payload bits of the lead byte: mask 0x1F for two bytes, 0x0F
        // for three, 0x07 for four.
        unsigned long code = length == 1 ? byte : byte & (0x7Fu >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const unsigned char next = static_cast<unsigned char>(name[pos + i]);
            if ((next & 0xC0u) != 0x80u) return static_cast<int>(name.size());
            // Each following byte adds six bits. E3 81 82 goes 0x3, 0xC1, 0x3042, which lies in
            // the range 0x2E80-0xA4CF below and so counts two columns.
            code = code << 6 | (next & 0x3Fu);
        }
        // The range from 0xFF00 stops at 0xFF60 because the half-width katakana begin right after
        // it and take one column.
        const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                          (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                          (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                          (code >= 0xFFE0 && code <= 0xFFE6) || code >= 0x20000;
        columns += wide ? 2 : 1;
        pos += length;
    }
    return columns;
}

// snprintf returns the length of the text, so a minus sign would count as a column too.
int digits_of(long value) {
    char text[24];
    return std::snprintf(text, sizeof text, "%ld", value);
}

}  // namespace

void check_tape_line(FindingList& findings, const TimeNotes& notes) {
    // A tape_line of 0 stands for a file without such a line. check_tape_time calls this first, so
    // the finding comes even when --tape names a tape.
    if (notes.tape_line == 0 || notes.tape_minutes > 0) return;
    add_finding(findings, notes.tape_line,
                "comment line \"%s\" names no tape: write the tape's length as a 'C' and the minutes of both sides, "
                "such as \"%% tape: C60\"",
                notes.tape_text);
}

void check_tape_time(FindingList& findings, const LabelData& data, const TimeNotes& notes, const TapeChoice& choice) {
    check_tape_line(findings, notes);
    // --tape wins over the tape that the file names.
    const int minutes = choice.minutes > 0 ? choice.minutes : notes.tape_minutes;
    // With no tape from either place there is nothing to measure against.
    if (minutes <= 0) return;
    const long holds = tape_side_seconds(minutes, choice.leader_seconds);
    char tape[64];
    if (choice.minutes > 0) {
        std::snprintf(tape, sizeof tape, "the C%d that --tape names", minutes);
    } else {
        std::snprintf(tape, sizeof tape, "the C%d named on line %ld", minutes, notes.tape_line);
    }
    char leader[48];
    if (choice.leader_seconds > 0) {
        std::snprintf(leader, sizeof leader, "after a %s leader", time_text(choice.leader_seconds).text);
    } else {
        std::snprintf(leader, sizeof leader, "with no leader");
    }
    for (int side = SIDE_A; side <= SIDE_B; ++side) {
        const SideTime time = side_time(data, side, &notes);
        // A side that is merely untimed in part, with its timed lines inside the limit, gives no
        // finding here; only the --times report mentions it.
        if (fit_side(time, holds) != TAPE_OVER) continue;
        const int past = entry_past(data, side, &notes, holds);
        if (past < 0) continue;  // cannot be: the timed total runs over
        const char letter = side == SIDE_A ? 'A' : 'B';
        char untimed[96] = "";
        if (time.untimed > 0) {
            std::snprintf(untimed, sizeof untimed, ", and %d of its lines %s no time, so it runs over by more",
                          time.untimed, time.untimed == 1 ? "has" : "have");
        }
        const OverAdvice advice = advise_over(data, side, &notes, holds, choice.leader_seconds);
        // The index that comes back is kept to attach a fix to this very finding below.
        const int index = add_finding(
            findings, notes.entries[side][past].line,
            "side %c's timed lines come to %s, %s over what a side of %s holds (%s %s)%s; this is the first "
            "line past the end of the tape: %s",
            letter, time_text(time.seconds).text, time_text(time.seconds - holds).text, tape, time_text(holds).text,
            leader, untimed, advice_text(advice, side).c_str());
        // Only the change of tape becomes a fix that carries a value; moving a track stays advice
        // in words.
        if (advice.tape_minutes > 0) {
            FindingFix fix;
            fix.kind = FIX_TAPE;
            fix.value = advice.tape_minutes;
            set_finding_fix(findings, index, fix);
        }
    }
}

void read_timed_memory(const void* bytes, std::size_t size, TimedLabel& label) {
    // The stream lives on the heap for the length of this call, and unique_ptr frees it after the
    // reading is done.
    const std::unique_ptr<InputStream> in(new InputStream());
    open_input_memory(*in, bytes, size);
    read_timed_label(*in, label);
}

void add_times_rows(std::vector<TimesRow>& rows, const char* name, const TimedLabel& label, const TapeChoice& choice) {
    const SideTime a = side_time(label.data, SIDE_A, &label.notes);
    const SideTime b = side_time(label.data, SIDE_B, &label.notes);
    // The longer side goes to tape_for, and both rows then share the tape and the limit, as both
    // sides are on one cassette.
    const int minutes = tape_for(label.notes, choice, a.seconds > b.seconds ? a.seconds : b.seconds);
    const long holds = tape_side_seconds(minutes, choice.leader_seconds);
    // The values follow the order of the fields in TimesRow, so a field added there must be added
    // in both rows here. The advice is worked out for every row but shown only for one that runs
    // over.
    rows.push_back({name, 'A', a, minutes, holds, fit_side(a, holds),
                    advise_over(label.data, SIDE_A, &label.notes, holds, choice.leader_seconds)});
    rows.push_back({name, 'B', b, minutes, holds, fit_side(b, holds),
                    advise_over(label.data, SIDE_B, &label.notes, holds, choice.leader_seconds)});
}

// A side with untimed lines counts as not fitting, and an empty list gives true.
bool all_sides_fit(const std::vector<TimesRow>& rows) {
    for (const TimesRow& row : rows) {
        if (row.fit != TAPE_FITS) return false;
    }
    return true;
}

void write_times_table(std::FILE* out, const std::vector<TimesRow>& rows) {
    // The widths of the columns that vary: the file name, the counts and the time.
    int file = 4, lines = 5, untimed = 7, time = 4, tape = 4;
    // The starting widths are the lengths of the headings. This pass must see every row before the
    // heading is printed, or a later, longer value would break the alignment.
    for (const TimesRow& row : rows) {
        const int name = name_columns(row.file);
        if (name > file) file = name;
        if (digits_of(row.time.lines) > lines) lines = digits_of(row.time.lines);
        if (digits_of(row.time.untimed) > untimed) untimed = digits_of(row.time.untimed);
        const int shown = static_cast<int>(std::strlen(time_text(row.time.seconds).text));
        if (shown > time) time = shown;
        const int named = static_cast<int>(std::strlen(tape_name(row.tape_minutes).text));
        if (named > tape) tape = named;
    }
    console_printf(out, "%-*s  SIDE  %*s  %*s  %*s  %-*s  RESULT\n", file, "FILE", lines, "LINES", untimed,
                   "UNTIMED", time, "TIME", tape, "TAPE");
    // `file` is at least the column count of every name, so the number of padding blanks cannot
    // fall below zero.
    for (const TimesRow& row : rows) {
        // The name padded by its columns, not its bytes.
        const std::string name = row.file + std::string(static_cast<std::size_t>(file - name_columns(row.file)), ' ');
        console_printf(out, "%s  %-4c  %*d  %*d  %*s  %-*s  %s\n", name.c_str(), row.side, lines,
                       row.time.lines, untimed, row.time.untimed, time, time_text(row.time.seconds).text, tape,
                       tape_name(row.tape_minutes).text, result_text(row).c_str());
    }
}

// left_seconds is the tape's time minus the side's, so it is negative for a side that runs over.
// The heading and the row format below must keep the same nine columns in the same order.
void write_times_tsv(std::FILE* out, const std::vector<TimesRow>& rows) {
    console_puts("file\tside\tlines\tuntimed\tseconds\ttape\ttape_seconds\tresult\tleft_seconds\n", out);
    for (const TimesRow& row : rows) {
        console_printf(out, "%s\t%c\t%d\t%d\t%ld\tC%d\t%ld\t%s\t%ld\n", row.file.c_str(), row.side,
                       row.time.lines, row.time.untimed, row.time.seconds, row.tape_minutes, row.tape_seconds,
                       result_word(row.fit), row.tape_seconds - row.time.seconds);
    }
}
