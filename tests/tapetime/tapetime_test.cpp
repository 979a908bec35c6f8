// Tape time: what is a time, the notes of a reading, side totals, the tapes and their leader.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tapetime/tapetime.h"

namespace {

// Reads `bytes` (exact size, NUL bytes counted) as a data file, with the time notes.
std::unique_ptr<TimedLabel> read_label(const std::string& bytes) {
    // Both objects live on the heap; the caller owns the label, while the stream ends with this
    // function, so `bytes` need only last for the call.
    std::unique_ptr<TimedLabel> label(new TimedLabel());
    const std::unique_ptr<InputStream> in(new InputStream());
    open_input_memory(*in, bytes.data(), bytes.size());
    // A failed read is reported here but does not stop the test, so the label still goes back to
    // the caller and is never null.
    EXPECT_TRUE(read_timed_label(*in, *label));
    return label;
}

// Gives the formatted time as a std::string, so that EXPECT_EQ compares the characters and not two
// pointers, and the text outlives the local buffer.
std::string duration_text(long seconds) {
    char text[32];
    format_duration(seconds, text, sizeof text);
    return text;
}

// Runs each text through read_duration and checks three things: that a time was found, its length
// in seconds, and where it begins. "Highway Star 6:08" gives 6 * 60 + 8 = 368, and its '6' is byte
// 13, after the 12 bytes of the name and one blank.
TEST(ReadDuration, TakesATimeAtTheEnd) {
    struct Case {
        const char* text;
        long seconds;
        // Counted in bytes, not characters: a full-width space after "Song" takes two, so the time
        // there starts at 6 and not 5. For a time in brackets it is the offset of the opening
        // bracket, which is why "Song(4:32)" has 4.
        std::size_t start;
        const char* shows;
    };
    // The texts are Shift_JIS bytes written as hex escapes. A \x escape swallows every hex digit
    // that follows it, so a literal is split in two wherever the next character is one: "\x81\x40"
    // "4:32" must not become a single string. A blank, a colon or another backslash ends the
    // escape by itself, and no split is needed.
    const Case cases[] = {
        {"Highway Star 6:08", 368, 13, "m:ss after a blank"},
        {"4:32", 272, 0, "a time that is the whole text"},
        {"Song 0:00", 0, 5, "no time at all is still a time"},
        {"Song 10:05", 605, 5, "mm:ss"},
        {"Song 99:59", 5999, 5, "the longest mm:ss"},
        {"Song 60:00", 3600, 5, "minutes of mm:ss past 59"},
        {"Song 1:02:03", 3723, 5, "h:mm:ss"},
        {"Song 0:59:59", 3599, 5, "h:mm:ss at its edges"},
        {"Song 4:32  ", 272, 5, "blanks after the time"},
        {"Song\t4:32", 272, 5, "a tab before it"},
        {"Song~4:32", 272, 5, "TeX's tie before it"},
        {"Song\x81\x40" "4:32", 272, 6, "a full-width space before it"},
        {"\x89\xC4 4:32", 272, 3, "after a double-byte character and a blank"},  // 夏
        {"\x82\x53:\x82\x52\x82\x51", 272, 0, "full-width digits"},                // ４:３２
        {"\x82\x53\x81\x46\x82\x52\x82\x51", 272, 0, "full-width digits and colon"}, // ４：３２
        {"Song 4:3\x82\x51", 272, 5, "half-width and full-width digits mixed"},  // 4:3２
        {"Song 4'32\"", 272, 5, "minute and second marks"},
        {"Song 4'32''", 272, 5, "two apostrophes for the seconds"},
        {"Song 4\x81\x8C" "32\x81\x8D", 272, 5, "full-width primes"},  // 4′32″
        {"Song 4\x95\xAA" "32\x95\x62", 272, 5, "minutes and seconds in kanji"},  // 4分32秒
        {"4\x95\xAA" "5\x95\x62", 245, 0, "one digit of seconds in kanji"},        // 4分5秒
        {"Song (4:32)", 272, 5, "in parentheses"},
        {"Song(4:32)", 272, 4, "in parentheses right after the text"},
        {"Song [4:32]", 272, 5, "in square brackets"},
        {"Song ( 4:32 ) ", 272, 5, "blanks inside the brackets"},
        {"Song \x81\x69" "4:32\x81\x6A", 272, 5, "in full-width parentheses"},  // （4:32）
        {"Song\x81\x6D" "1:02:03\x81\x6E", 3723, 4, "h:mm:ss in full-width brackets"},  // ［1:02:03］
        {"Song (4'32\")", 272, 5, "marks in parentheses"},
        {"24:07 Love 3:15", 195, 11, "only the time at the end counts"},
        {"\x81 4:32", 272, 2, "a lead byte without a valid second byte is a character of its own"},
    };
    for (const Case& c : cases) {
        // All rows fail on the same few lines, so the trace is what names the row in a failure
        // message.
        SCOPED_TRACE(c.shows);
        const Duration found = read_duration(c.text);
        EXPECT_TRUE(found.found);
        EXPECT_EQ(found.seconds, c.seconds);
        EXPECT_EQ(found.start, c.start);
    }
}

// The counterpart of the test above: each row misses an accepted form by one detail, and the
// result must be both "not found" and NO_TIME. No offset is checked, because there is no time for
// it to point to.
TEST(ReadDuration, RefusesTheNearMisses) {
    struct Case {
        const char* text;
        const char* shows;
    };
    // Many rows pair with an accepted one, so loosening a rule for one form shows up here. The row
    // ending in \x83\x5D needs the text to be read by characters: the last byte equals an ASCII
    // ']', and a scan by bytes would close the '[' with it and find 4:32.
    const Case cases[] = {
        {"", "an empty text"},
        {"Song", "no digits"},
        {"24:7 Love", "a title that begins like a time"},
        {"Love 24:7", "one digit of seconds"},
        {"Song 4:5", "one digit of seconds, short"},
        {"Song 4:60", "seconds past 59"},
        {"Song 4:99", "seconds far past 59"},
        {"Track4:32", "glued to the word before"},
        {"Song -4:32", "a dash right before"},
        {"Song/4:32", "a slash right before"},
        {"Song 4:32.", "a full stop after"},
        {"Song 4:32:", "a colon after"},
        {"Song 4:32.5", "a decimal fraction"},
        {"Song 123:45", "three digits of minutes"},
        {"Song 12:34:56", "two digits of hours"},
        {"Song 1:60:00", "minutes past 59 in h:mm:ss"},
        {"Song 1:2:03", "one digit of minutes in h:mm:ss"},
        {"Song 4 : 32", "blanks around the colon"},
        {"Song 4.32", "a full stop for the colon"},
        {"Song 4'32'", "one apostrophe for the seconds"},
        {"Song 4'32", "no seconds mark"},
        {"Song 4'5\"", "one digit of seconds with marks"},
        {"Song 4\"32'", "the marks swapped"},
        {"Song 4\x95\xAA" "60\x95\x62", "kanji seconds past 59"},  // 4分60秒
        {"Song 4\x95\xAA", "kanji minutes alone"},                    // 4分
        {"Song 32\x95\x62", "kanji seconds alone"},                   // 32秒
        {"Song (4:32", "an opening bracket without its close"},
        {"Song 4:32)", "a closing bracket without its opening"},
        {"Song (4:32]", "brackets that do not pair"},
        {"Song \x81\x69" "4:32)", "a full-width bracket closed by a half-width one"},
        {"Song (live 4:32)", "more than the time in the brackets"},
        {"Song [4:32\x83\x5D", "a ']' byte that is the second byte of a character"},  // ゾ
        {"Song \x82\x53:\x82\x52", "full-width, one digit of seconds"},
        {"4:32 Song", "a time that does not end the text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const Duration found = read_duration(c.text);
        EXPECT_FALSE(found.found);
        EXPECT_EQ(found.seconds, NO_TIME);
    }
}

// With an explicit length the reader must neither look past it nor stop at a NUL byte before it.
// Nine bytes are exactly "Song 4:32", so the text behind them does not spoil the time.
TEST(ReadDuration, ReadsOnlyTheBytesGiven) {
    const char text[] = "Song 4:32 and more";
    EXPECT_EQ(read_duration(text, 9).seconds, 272);
    EXPECT_EQ(read_duration(text, 8).seconds, NO_TIME);  // "Song 4:3"
    const char with_nul[] = "Song\0 4:32";
    // sizeof counts the terminator, so one is taken off: "Song", the NUL, a blank and "4:32" make
    // 10 bytes. The NUL in the middle is just another byte before the time.
    EXPECT_EQ(read_duration(with_nul, sizeof with_nul - 1).seconds, 272);
}

// The answer 0 means "no tape name", and "C0" gives the same, so a caller cannot tell the two
// apart. Blanks and tabs around the name are dropped but not those inside it, the letter may have
// either case, and one to three digits are taken: "C045" is 45, while "C1000" is refused.
TEST(ReadTapeName, TakesCAndTheMinutes) {
    struct Case {
        const char* text;
        int minutes;
    };
    const Case cases[] = {
        {"C60", 60},   {"c90", 90},  {" C46 ", 46}, {"\tC120\t", 120}, {"C045", 45}, {"C999", 999},
        {"C1", 1},     {"C0", 0},    {"C1000", 0},  {"C", 0},          {"60", 0},    {"C60x", 0},
        {"C 60", 0},   {"CC60", 0},  {"", 0},       {"C-60", 0},       {"D60", 0},   {"C6 0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_tape_name(c.text), c.minutes);
    }
}

// Each edge is tested on both sides: 3599 is still "59:59", and 3600 brings in the hour field,
// from where the minutes are padded to two digits. A negative length prints as "0:00".
TEST(FormatDuration, CrossesTheMinuteAndHourEdges) {
    struct Case {
        long seconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "0:00"},       {59, "0:59"},       {60, "1:00"},       {61, "1:01"},         {599, "9:59"},
        {600, "10:00"},    {3599, "59:59"},    {3600, "1:00:00"},  {3661, "1:01:01"},    {35999, "9:59:59"},
        {36000, "10:00:00"}, {-5, "0:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(duration_text(c.seconds), c.text);
    }
}

// Goes the whole way from the bytes of a data file through read_label and side_time to the printed
// total. The sums carry over: 0:59 and 0:02 make 61 seconds, shown as "1:01", and 59:59 with 0:01
// reaches the first total with an hour.
TEST(SideTime, SumsAcrossTheSecondAndMinuteEdges) {
    struct Case {
        const char* bytes;
        long seconds;
        const char* total;
    };
    const Case cases[] = {
        {"*A\r\nOne 0:30\r\nTwo 0:29\r\n*\r\n", 59, "0:59"},
        {"*A\r\nOne 0:59\r\nTwo 0:01\r\n*\r\n", 60, "1:00"},
        {"*A\r\nOne 0:59\r\nTwo 0:02\r\n*\r\n", 61, "1:01"},
        {"*A\r\nOne 58:59\r\nTwo 1:00\r\n*\r\n", 3599, "59:59"},
        {"*A\r\nOne 59:59\r\nTwo 0:01\r\n*\r\n", 3600, "1:00:00"},
        {"*A\r\nOne 30:00\r\nTwo 30:00\r\nThree 0:01\r\n*\r\n", 3601, "1:00:01"},
        {"*A\r\nOne 1:59:59\r\nTwo 0:01\r\n*\r\n", 7200, "2:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto label = read_label(c.bytes);
        // The notes must come from the same reading as the data, since side_time combines the two
        // for each line of the side.
        const SideTime side = side_time(label->data, SIDE_A, &label->notes);
        EXPECT_EQ(side.seconds, c.seconds);
        EXPECT_EQ(side.untimed, 0);
        EXPECT_EQ(duration_text(side.seconds), c.total);
    }
}

// Pins down which lines of a side count, which of them lack a time, and whether the printed text
// or the inline comment supplies it. In "Song 4:00 % 4:05" the comment wins and the side takes 245
// seconds; with "% live" the printed 4:00 stays, giving 240.
TEST(SideTime, CountsUntimedLinesSpacersAndCommentTimes) {
    struct Case {
        const char* bytes;
        int lines;
        // A part of `lines`, not an addition to it: "One 4:00", "Two", "Three 1:00" gives 3 lines,
        // 1 of them untimed, and 300 seconds from the other two.
        int untimed;
        long seconds;
        const char* shows;
    };
    // In the row with two lists for side A, neither the printed nor the commented times of the
    // first may survive: only "New" is left, untimed, so notes from an earlier list must not stick
    // to a later entry at the same position.
    const Case cases[] = {
        {"*A\r\nOne 4:00\r\nTwo\r\nThree 1:00\r\n*\r\n", 3, 1, 300, "a line without a time"},
        {"*A\r\nOne\r\nTwo\r\n*\r\n", 2, 2, 0, "no time at all"},
        {"*A\r\n*\r\n", 0, 0, 0, "an empty side"},
        {"*A\r\nOne 4:00\r\n \r\n<c>\r\n\x81\x40~\r\nTwo 1:00\r\n*\r\n", 2, 0, 300,
         "lines of blanks and empty lines print nothing and need no time"},
        {"*A\r\nInterlude % 0:45\r\n*\r\n", 1, 0, 45, "a time in the inline comment alone"},
        {"*A\r\nInterlude %0:45\r\n*\r\n", 1, 0, 45, "a comment that is the time"},
        {"*A\r\nSong 4:00 % 4:05\r\n*\r\n", 1, 0, 245, "the comment's time before the printed one"},
        {"*A\r\nSong 4:00 % live\r\n*\r\n", 1, 0, 240, "a comment without a time leaves the printed one"},
        {"*A\r\nSong % live\r\n*\r\n", 1, 1, 0, "a comment without a time, nothing printed either"},
        {"*A\r\nCoda % 0:15 <c>\r\n*\r\n", 1, 0, 15, "the option block after the comment's time"},
        {"*A\r\nCoda % 0:15<>\r\n*\r\n", 1, 1, 0, "\"<>\" is no option block, so the time does not end the line"},
        {"*A\r\n \x81\x40 % 0:05\r\n*\r\n", 1, 0, 5, "a line of blanks with a time counts"},
        {"*A\r\nSong \x83\x25 0:05\r\n*\r\n", 1, 0, 5,
         "a '%' byte inside a double-byte character starts no comment for quarn"},
        {"*A\r\nOld 9:00 % 9:00\r\nGone 1:00\r\n*\r\n*A\r\nNew\r\n*\r\n", 1, 1, 0,
         "a later list replaces the earlier one's times"},
        {"*A\r\nOne 1:00\r\nTwo 2:00\r\n*\r\n*B\r\nThree 3:00\r\n*\r\n", 2, 0, 180, "side B is not side A"},
        {"*A\r\nOne 1:00\r\nTwo 2:00", 2, 0, 180, "a file without its last line end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const auto label = read_label(c.bytes);
        const SideTime side = side_time(label->data, SIDE_A, &label->notes);
        EXPECT_EQ(side.lines, c.lines);
        EXPECT_EQ(side.untimed, c.untimed);
        EXPECT_EQ(side.seconds, c.seconds);
    }
}

// The times in comments reach side_time only through the notes. With a null pointer "Interlude"
// becomes untimed, and "Song" falls back from 4:05 to its printed 4:00, so the total is 240.
TEST(SideTime, WithoutNotesOnlyPrintedTimesCount) {
    const auto label = read_label("*A\r\nInterlude % 0:45\r\nSong 4:00 % 4:05\r\n*\r\n");
    const SideTime side = side_time(label->data, SIDE_A, nullptr);
    EXPECT_EQ(side.lines, 2);
    EXPECT_EQ(side.untimed, 1);
    EXPECT_EQ(side.seconds, 240);
}

TEST(TimeNotes, KnowTheLinesAndTheTape) {
    const auto label = read_label(
        "% tape: C90\r\n*A\r\nOne\r\n\r\n% tape: C60\r\n"
        "Two\r\n*\r\n");
    EXPECT_EQ(label->notes.entries[SIDE_A][0].line, 3);
    EXPECT_EQ(label->notes.entries[SIDE_A][1].line, 6);
    EXPECT_EQ(label->notes.tape_line, 5);  // the last one counts
    EXPECT_EQ(label->notes.tape_minutes, 60);
    EXPECT_STREQ(label->notes.tape_text, "% tape: C60");
}

TEST(TimeNotes, TakeOnlyTheTapeCommentForm) {
    struct Case {
        const char* bytes;
        long line;
        int minutes;
        const char* shows;
    };
    const Case cases[] = {
        {"% tape: C60\r\n", 1, 60, "the documented form"},
        {"%tape:c90\n", 1, 90, "no blanks, lower case, LF only"},
        {"%  Tape\t:  C46  \r\n", 1, 46, "blanks between the parts, any case"},
        {"% tape: TDK SA90\r\n", 1, 0, "a tape line that names no tape"},
        {"% tape: C 60\r\n", 1, 0, "a blank inside the name"},
        {"% tape\x81\x46" "C60\r\n", 1, 60, "a full-width colon"},                        // ：
        {"% tape: \x82\x62\x82\x55\x82\x4F\r\n", 1, 0, "a full-width name names no tape"},  // Ｃ６０
        {"% tape C60\r\n", 0, 0, "no colon: a comment like any other"},
        {"% tapes: C60\r\n", 0, 0, "another word"},
        {"% my tape: C60\r\n", 0, 0, "a word before"},
        {"*T\r\nX % tape: C60\r\n*\r\n", 0, 0, "an inline comment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const auto label = read_label(c.bytes);
        EXPECT_EQ(label->notes.tape_line, c.line);
        EXPECT_EQ(label->notes.tape_minutes, c.minutes);
    }
}

// read_timed_label watches the stream itself, so an observer that the caller had already set must
// still hear everything and must be back in place afterwards. The stream is built by hand because
// read_label offers no way to set one.
TEST(TimeNotes, PassEverythingOnToTheNextObserver) {
    struct Log {
        int pieces = 0;
        int values = 0;
    } log;
    // The lambdas capture nothing, so they can serve as plain function pointers; the counters
    // reach them through the context pointer, and `log` must therefore outlive the reading.
    const InputObserver next = {
        &log, [](void* context, const char*, int) { ++static_cast<Log*>(context)->pieces; },
        [](void* context, const ValueLine&) { ++static_cast<Log*>(context)->values; }};
    const std::string bytes = "% c\r\n*A\r\nOne 1:00\r\n*\r\n";
    const std::unique_ptr<InputStream> in(new InputStream());
    open_input_memory(*in, bytes.data(), bytes.size());
    in->observer = &next;
    const std::unique_ptr<TimedLabel> label(new TimedLabel());
    EXPECT_TRUE(read_timed_label(*in, *label));
    // One piece for each of the four lines, the full-line comment and the "*A" line included.
    EXPECT_EQ(log.pieces, 4);
    EXPECT_EQ(log.values, 2);  // "One 1:00" and the '*' line
    EXPECT_EQ(in->observer, &next);
}

// Cnn holds nn minutes on both sides together, so a side gets nn * 30 seconds less the leader: C60
// with 10 seconds gives 1800 - 10 = 1790. For C45 the half minute must not be lost. A leader
// longer than the side gives 0, never a negative length.
TEST(TapeSideSeconds, TakesTheLeaderOff) {
    EXPECT_EQ(tape_side_seconds(60, 10), 1790);
    EXPECT_EQ(tape_side_seconds(60, 0), 1800);
    EXPECT_EQ(tape_side_seconds(45, 0), 1350);  // 22:30 a side
    EXPECT_EQ(tape_side_seconds(120, 10), 3590);
    EXPECT_EQ(tape_side_seconds(1, 30), 0);
    EXPECT_EQ(tape_side_seconds(1, 40), 0);
}

// Each limit is tested with its successor, which must go to the next longer tape. C60 with a
// leader of 10 takes 1790 seconds exactly, and 1791 needs C64. Past C120, the longest on offer,
// the answer is 0.
TEST(ShortestTape, AtTheLimitAndOneSecondOver) {
    struct Case {
        long side;
        long leader;
        int tape;
    };
    // A side of Cnn holds nn * 30 seconds, less the leader.
    const Case cases[] = {
        {0, 10, 46},     {1370, 10, 46},  {1371, 10, 54},  {1610, 10, 54},  {1611, 10, 60},
        {1790, 10, 60},  {1791, 10, 64},  {1910, 10, 64},  {1911, 10, 74},  {2210, 10, 74},
        {2211, 10, 90},  {2690, 10, 90},  {2691, 10, 100}, {2990, 10, 100}, {2991, 10, 120},
        {3590, 10, 120}, {3591, 10, 0},   {1800, 0, 60},   {1801, 0, 64},   {1780, 20, 60},
        {1781, 20, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        EXPECT_EQ(shortest_tape(c.side, c.leader), c.tape);
    }
}

// A line without a time can only add to the total. A timed sum within the limit therefore proves
// nothing while one is left, but a sum already above it is over in any case: 1790 with one untimed
// line is unknown, 1791 with two is over.
TEST(FitSide, SaysFitsOnlyWhenEveryLineIsTimed) {
    struct Case {
        long seconds;
        int untimed;
        TapeFit fit;
    };
    const Case cases[] = {
        {1790, 0, TAPE_FITS}, {1791, 0, TAPE_OVER}, {1790, 1, TAPE_UNKNOWN}, {1791, 2, TAPE_OVER}, {0, 0, TAPE_FITS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // The fields are lines, untimed and seconds, in that order; one line more than the untimed
        // ones keeps the count consistent.
        const SideTime side = {c.untimed + 1, c.untimed, c.seconds};
        EXPECT_EQ(fit_side(side, 1790), c.fit);
    }
}

TEST(EntryPast, FindsTheLineThatPassesTheEnd) {
    // The timed total runs 10:00, 20:00, 29:51, 29:52; "Two" has no time.
    const auto label = read_label("*A\r\nOne 10:00\r\nTwo\r\nThree 10:00\r\nFour 9:51\r\nFive 0:01\r\n*\r\n");
    struct Case {
        long side_seconds;
        int entry;
    };
    // The first entry whose running total is greater than the side is wanted, and -1 if none is.
    // With 1790 the sum after "Four" is 1791, so entry 3 is the answer; with 1791 that still fits
    // and "Five" passes the end. With 600 "One" fits exactly, and "Two", which adds nothing,
    // cannot be the one that passes, so it is entry 2.
    const Case cases[] = {{1790, 3}, {1791, 4}, {1792, -1}, {599, 0}, {600, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side_seconds);
        EXPECT_EQ(entry_past(label->data, SIDE_A, &label->notes, c.side_seconds), c.entry);
    }
}

}  // namespace
