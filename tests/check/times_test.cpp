// quarn-check's tape times: the overrun findings of a normal check, the "% tape:" line, and the
// --times report's table and tab-separated values.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "check/check.h"
#include "check/times.h"

namespace {

// Runs a whole check on a file held in memory and gives back the findings as one text. The name
// "T.DAT" passed below is the one that starts each expected finding.
std::string check(const std::string& file, const TapeChoice& tape = NO_TAPE_CHOICE) {
    // Static, so it still holds the last case's text when the next call begins; the cases that
    // want "" therefore also need the sink to start over with an empty text.
    static char memory[64 * 1024];
    FindingSink out;
    open_finding_memory(out, memory, sizeof memory);
    check_data_memory(file.data(), file.size(), "T.DAT", out, tape);
    // Copies the text up to its NUL into a string of its own, so a later call may overwrite the
    // buffer without touching this result.
    return memory;
}

// Side A of 10:00, 10:00, 9:50 and side B of one 4:00 track: both fit a C60 with its leader to
// the second.
const std::string FULL_C60 = "*A\r\nOne 10:00\r\nTwo 10:00\r\nThree 9:50\r\n*\r\n*B\r\nFour 4:00\r\n*\r\n";
// The same with side A one second longer.
const std::string OVER_C60 = "*A\r\nOne 10:00\r\nTwo 10:00\r\nThree 9:51\r\n*\r\n*B\r\nFour 4:00\r\n*\r\n";

const std::string OVER_BY_ONE =
    "side A's timed lines come to 29:51, 0:01 over what a side of the C60 named on line 1 holds (29:50 after a "
    "0:10 leader); this is the first line past the end of the tape: move a track to side B, which has 25:50 to "
    "spare (line 5's 9:51 is the shortest), or use a C64, the shortest tape that holds both sides as they are\n";

// Compares the whole output, so a second, unwanted finding fails a case just as a missing one
// does. The wanted texts also pin down which line is blamed and which of the two remedies, moving
// a track or a longer tape, is offered.
TEST(TapeTime, WarnsOfASideThatRunsOverItsTape) {
    struct Case {
        const char* shows;
        std::string file;
        // Minutes of both sides, then seconds of leader. Zero minutes leave the tape to the file:
        // {0, 9} keeps the C60 named there and makes its side 30:00 - 0:09 = 29:51, just enough
        // for side A.
        TapeChoice tape;
        std::string want;
    };
    const Case cases[] = {
        {"no tape named: no finding, however long", OVER_C60, NO_TAPE_CHOICE, ""},
        {"exactly at the limit", "% tape: C60\r\n" + FULL_C60, NO_TAPE_CHOICE, ""},
        {"one second over", "% tape: C60\r\n" + OVER_C60, NO_TAPE_CHOICE, "T.DAT:5: warning: " + OVER_BY_ONE},
        {"one second over, in the line that passes the end", "% tape: C60\r\n*A\r\nOne 29:51\r\nTwo 0:10\r\n*\r\n",
         NO_TAPE_CHOICE,
         "T.DAT:3: warning: side A's timed lines come to 30:01, 0:11 over what a side of the C60 named on line 1 "
         "holds (29:50 after a 0:10 leader); this is the first line past the end of the tape: move a track to side "
         "B, which has 29:50 to spare (line 4's 0:10 is the shortest), or use a C64, the shortest tape that holds "
         "both sides as they are\n"},
        {"the command line's tape before the file's", "% tape: C60\r\n" + OVER_C60, {64, 10}, ""},
        {"the command line's tape alone", OVER_C60, {60, 10},
         "T.DAT:4: warning: side A's timed lines come to 29:51, 0:01 over what a side of the C60 that --tape names "
         "holds (29:50 after a 0:10 leader); this is the first line past the end of the tape: move a track to side "
         "B, which has 25:50 to spare (line 4's 9:51 is the shortest), or use a C64, the shortest tape that holds "
         "both sides as they are\n"},
        {"a shorter leader makes room", "% tape: C60\r\n" + OVER_C60, {0, 9}, ""},
        {"no leader", OVER_C60, {46, 0},
         "T.DAT:4: warning: side A's timed lines come to 29:51, 6:51 over what a side of the C46 that --tape names "
         "holds (23:00 with no leader); this is the first line past the end of the tape: move a track to side B, "
         "which has 19:00 to spare (line 4's 9:51 is the shortest), or use a C60, the shortest tape that holds both "
         "sides as they are\n"},
        {"side B over, with a line that has no time",
         "% tape: C46\r\n*B\r\nOne 20:00\r\nTwo\r\nThree 2:51\r\n*\r\n", NO_TAPE_CHOICE,
         "T.DAT:5: warning: side B's timed lines come to 22:51, 0:01 over what a side of the C46 named on line 1 "
         "holds (22:50 after a 0:10 leader), and 1 of its lines has no time, so it runs over by more; this is the "
         "first line past the end of the tape: move a track to side A, which has 22:50 to spare (line 5's 2:51 is "
         "the shortest), or use a C54, the shortest tape that holds both sides with the lines that have a time\n"},
        {"untimed lines alone never run over", "% tape: C46\r\n*A\r\nOne\r\nTwo\r\n*\r\n", NO_TAPE_CHOICE, ""},
        {"a time in the comment counts", "% tape: C60\r\n*A\r\nOne 29:50\r\nInterlude % 0:01\r\n*\r\n",
         NO_TAPE_CHOICE,
         "T.DAT:4: warning: side A's timed lines come to 29:51, 0:01 over what a side of the C60 named on line 1 "
         "holds (29:50 after a 0:10 leader); this is the first line past the end of the tape: move a track to side "
         "B, which has 29:50 to spare (line 4's 0:01 is the shortest), or use a C64, the shortest tape that holds "
         "both sides as they are\n"},
        {"both sides of a C60 14:40 over: a C90 holds them, and neither side has room",
         "% tape: C60\r\n*A\r\nOne 22:15\r\nTwo 22:15\r\n*\r\n*B\r\nThree 22:15\r\nFour 22:15\r\n*\r\n",
         NO_TAPE_CHOICE,
         "T.DAT:4: warning: side A's timed lines come to 44:30, 14:40 over what a side of the C60 named on line 1 "
         "holds (29:50 after a 0:10 leader); this is the first line past the end of the tape: use a C90, the "
         "shortest tape that holds both sides as they are\n"
         "T.DAT:8: warning: side B's timed lines come to 44:30, 14:40 over what a side of the C60 named on line 1 "
         "holds (29:50 after a 0:10 leader); this is the first line past the end of the tape: use a C90, the "
         "shortest tape that holds both sides as they are\n"},
        {"the other side's room one second short of the shortest track",
         "% tape: C60\r\n*A\r\nOne 25:00\r\nTwo 4:51\r\n*\r\n*B\r\nThree 25:00\r\n*\r\n", NO_TAPE_CHOICE,
         "T.DAT:4: warning: side A's timed lines come to 29:51, 0:01 over what a side of the C60 named on line 1 "
         "holds (29:50 after a 0:10 leader); this is the first line past the end of the tape: use a C64, the "
         "shortest tape that holds both sides as they are\n"},
        {"the other side's room exactly the shortest track",
         "% tape: C60\r\n*A\r\nOne 25:00\r\nTwo 4:51\r\n*\r\n*B\r\nThree 24:59\r\n*\r\n", NO_TAPE_CHOICE,
         "T.DAT:4: warning: side A's timed lines come to 29:51, 0:01 over what a side of the C60 named on line 1 "
         "holds (29:50 after a 0:10 leader); this is the first line past the end of the tape: move a track to side "
         "B, which has 4:51 to spare (line 4's 4:51 is the shortest), or use a C64, the shortest tape that holds "
         "both sides as they are\n"},
        {"an untimed line on the other side leaves its room unknown",
         "% tape: C60\r\n*A\r\nOne 25:00\r\nTwo 4:51\r\n*\r\n*B\r\nThree 1:00\r\nFour\r\n*\r\n",
         NO_TAPE_CHOICE,
         "T.DAT:4: warning: side A's timed lines come to 29:51, 0:01 over what a side of the C60 named on line 1 "
         "holds (29:50 after a 0:10 leader); this is the first line past the end of the tape: use a C64, the "
         "shortest tape that holds both sides with the lines that have a time\n"},
        {"longer than a C120 holds, with room on the other side",
         "% tape: C120\r\n*A\r\nOne 59:00\r\nTwo 1:00\r\n*\r\n", NO_TAPE_CHOICE,
         "T.DAT:4: warning: side A's timed lines come to 1:00:00, 0:10 over what a side of the C120 named on line "
         "1 holds (59:50 after a 0:10 leader); this is the first line past the end of the tape: move a track to side "
         "B, which has 59:50 to spare (line 4's 1:00 is the shortest); no standard tape holds both sides as they "
         "are\n"},
        {"longer than a C120 holds, in one track",
         "% tape: C120\r\n*A\r\nOne 1:00:00\r\n*\r\n", NO_TAPE_CHOICE,
         "T.DAT:3: warning: side A's timed lines come to 1:00:00, 0:10 over what a side of the C120 named on line "
         "1 holds (59:50 after a 0:10 leader); this is the first line past the end of the tape: no standard tape "
         "holds both sides as they are\n"},
        {"the last tape line counts", "% tape: C46\r\n% tape: C60\r\n" + FULL_C60, NO_TAPE_CHOICE, ""},
        {"a tape line that names no tape",
         "% tape: TDK SA90\r\n*A\r\nOne 1:00\r\n*\r\n", NO_TAPE_CHOICE,
         "T.DAT:1: warning: comment line \"% tape: TDK SA90\" names no tape: write the tape's length as a 'C' and "
         "the minutes of both sides, such as \"% tape: C60\"\n"},
    };
    // Moving a track is offered only if the other side has room for the shortest one. With 25:00
    // on side B, 4:50 is left and a 4:51 track does not go in; with 24:59, exactly 4:51 is left
    // and it does. An untimed line on the other side makes its room unknown, so the offer is
    // dropped. The single 1:00:00 track on a C120 has no offer either, since side B holds 59:50.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(check(c.file, c.tape), c.want);
    }
}

// Takes the files through the same two steps, reading and adding rows, in the order given. Each
// file adds two rows, side A and then side B, so the first file's side A is rows[0]. The names are
// string literals in the calls here, so they outlast the temporary list of files.
std::vector<TimesRow> rows_of(const std::vector<std::pair<const char*, std::string>>& files, const TapeChoice& tape) {
    std::vector<TimesRow> rows;
    // One label on the heap serves all the files; a file's rows are added before the next file is
    // read into it.
    const std::unique_ptr<TimedLabel> label(new TimedLabel());
    for (const auto& file : files) {
        read_timed_memory(file.second.data(), file.second.size(), *label);
        add_times_rows(rows, file.first, *label, tape);
    }
    return rows;
}

// What a writer puts into a file, read back.
template <typename Writer>
std::string written(Writer write, const std::vector<TimesRow>& rows) {
    // A temporary file, because the writers take a FILE*; it is removed when it is closed.
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
    // above and the function left by hand, before a null FILE* reaches the writer.
    if (file == nullptr) return "";
    write(file, rows);
    // Between writing to and reading from the same stream C requires a flush or a repositioning;
    // this does it and also goes back to the first byte.
    std::rewind(file);
    std::string text;
    char block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) text.append(block, got);
    std::fclose(file);
    return text;
}

// Three outcomes: a side that fits a C60 to the second, one that is a second too long for it, and
// one with an untimed line that no standard tape holds. FULL_C60 and OVER_C60 must stay defined
// above this list, since objects in one source file are constructed in order.
const std::vector<std::pair<const char*, std::string>> REPORTED = {
    {"FULL.DAT", FULL_C60},
    {"OVER.DAT", OVER_C60},
    {"PART.DAT", "*A\r\nOne 1:00:00\r\nTwo\r\n*\r\n*B\r\n*\r\n"},
};

TEST(TimesReport, ChoosesTheShortestTapeThatBothSidesFit) {
    const std::vector<TimesRow> rows = rows_of(REPORTED, NO_TAPE_CHOICE);
    // No tape is named, so each file gets the shortest one that holds both of its sides. 29:51
    // does not go on a C60, and a C64 side has 32:00 - 0:10 = 31:50, which leaves 1:59. For
    // 1:00:00 there is no such tape: the row shows the C120 and what is over its 59:50. The TIME
    // column is as wide as its longest entry, 7 here for "1:00:00".
    EXPECT_EQ(written(write_times_table, rows),
              "FILE      SIDE  LINES  UNTIMED     TIME  TAPE  RESULT\n"
              "FULL.DAT  A         3        0    29:50  C60   fits, 0:00 to spare\n"
              "FULL.DAT  B         1        0     4:00  C60   fits, 25:50 to spare\n"
              "OVER.DAT  A         3        0    29:51  C64   fits, 1:59 to spare\n"
              "OVER.DAT  B         1        0     4:00  C64   fits, 27:50 to spare\n"
              "PART.DAT  A         2        1  1:00:00  C120  at least 0:10 over, 1 line untimed: no standard tape holds "
              "both sides with the lines that have a time\n"
              "PART.DAT  B         0        0     0:00  C120  fits, 59:50 to spare\n");
    // The same rows with times as plain seconds: 29:50 is 1790. The last column goes below zero
    // for a side that is over: 3590 - 3600 = -10.
    EXPECT_EQ(written(write_times_tsv, rows),
              "file\tside\tlines\tuntimed\tseconds\ttape\ttape_seconds\tresult\tleft_seconds\n"
              "FULL.DAT\tA\t3\t0\t1790\tC60\t1790\tfits\t0\n"
              "FULL.DAT\tB\t1\t0\t240\tC60\t1790\tfits\t1550\n"
              "OVER.DAT\tA\t3\t0\t1791\tC64\t1910\tfits\t119\n"
              "OVER.DAT\tB\t1\t0\t240\tC64\t1910\tfits\t1670\n"
              "PART.DAT\tA\t2\t1\t3600\tC120\t3590\tover\t-10\n"
              "PART.DAT\tB\t0\t0\t0\tC120\t3590\tfits\t3590\n");
    // One side that is over, PART.DAT's side A, is enough to make the answer false; the first two
    // files alone give true.
    EXPECT_FALSE(all_sides_fit(rows));
    EXPECT_TRUE(all_sides_fit(rows_of({REPORTED[0], REPORTED[1]}, NO_TAPE_CHOICE)));
}

TEST(TimesReport, MeasuresAgainstTheNamedTape) {
    // The given C60 with its 0:10 leader goes before the C90 that FULL.DAT names itself, so all
    // three files are measured against 29:50.
    const std::vector<TimesRow> rows =
        rows_of({{"FULL.DAT", "% tape: C90\r\n" + FULL_C60}, {"OVER.DAT", OVER_C60},
                 {"SOME.DAT", "*A\r\nOne 1:00\r\nTwo\r\nThree\r\n*\r\n"}},
                {60, 10});
    // SOME.DAT has two lines without a time, so its 1:00 is only a lower bound: the row says "at
    // least" and does not claim that the side fits.
    EXPECT_EQ(written(write_times_table, rows),
              "FILE      SIDE  LINES  UNTIMED   TIME  TAPE  RESULT\n"
              "FULL.DAT  A         3        0  29:50  C60   fits, 0:00 to spare\n"
              "FULL.DAT  B         1        0   4:00  C60   fits, 25:50 to spare\n"
              "OVER.DAT  A         3        0  29:51  C60   0:01 over: move a track to side B, which has 25:50 to spare "
              "(line 4's 9:51 is the shortest), or use a C64, the shortest tape that holds both sides as they are\n"
              "OVER.DAT  B         1        0   4:00  C60   fits, 25:50 to spare\n"
              "SOME.DAT  A         3        2   1:00  C60   at least 1:00, 2 lines untimed\n"
              "SOME.DAT  B         0        0   0:00  C60   fits, 29:50 to spare\n");
    // Without a choice from the caller the file's own tape counts: a C90 side is 45 minutes, 2700
    // seconds, less 10 of leader, which gives 2690.
    const std::vector<TimesRow> named = rows_of({{"FULL.DAT", "% tape: C90\r\n" + FULL_C60}}, NO_TAPE_CHOICE);
    EXPECT_EQ(named[0].tape_minutes, 90);
    EXPECT_EQ(named[0].tape_seconds, 2690);
}

TEST(TimesReport, AlignsNamesByTheColumnsTheyTake) {
    // 夏.DAT in UTF-8 takes 6 columns in 8 bytes, in Shift-JIS 6 columns in 6 bytes; "ab" two.
    const std::string side = "*A\r\nOne 1:00\r\n*\r\n";
    const std::vector<TimesRow> rows =
        rows_of({{"\xE5\xA4\x8F.DAT", side}, {"\x89\xC4.DAT", side}, {"ab", side}}, NO_TAPE_CHOICE);
    // The first column is 6 wide, the two columns of the kanji and the four of ".DAT", and 2
    // blanks follow. Padding by bytes would set the UTF-8 rows two columns off from the Shift-JIS
    // ones.
    EXPECT_EQ(written(write_times_table, rows),
              "FILE    SIDE  LINES  UNTIMED  TIME  TAPE  RESULT\n"
              "\xE5\xA4\x8F.DAT  A         1        0  1:00  C46   fits, 21:50 to spare\n"
              "\xE5\xA4\x8F.DAT  B         0        0  0:00  C46   fits, 22:50 to spare\n"
              "\x89\xC4.DAT  A         1        0  1:00  C46   fits, 21:50 to spare\n"
              "\x89\xC4.DAT  B         0        0  0:00  C46   fits, 22:50 to spare\n"
              "ab      A         1        0  1:00  C46   fits, 21:50 to spare\n"
              "ab      B         0        0  0:00  C46   fits, 22:50 to spare\n");
}

}  // namespace
