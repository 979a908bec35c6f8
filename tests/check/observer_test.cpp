// The input observer: what the reading reports to a watcher, and that it changes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "datafile/datafile.h"
#include "test_support.h"

namespace {

// Keeps what the two callbacks were given, in the order of the calls, as plain text, so that one
// string comparison checks the number, the order and the content of the reports at once.
struct Log {
    std::string pieces;  // each piece's bytes, then "|"
    std::string values;  // each value line as "letter index result text setting value;"
};

// Builds the string from the pointer and the length, not from a NUL-ended text, so a NUL inside a
// piece stays in the log; the "a\0b" case needs that.
void log_piece(void* context, const char* bytes, int length) {
    static_cast<Log*>(context)->pieces += std::string(bytes, static_cast<std::size_t>(length)) + "|";
}

void log_value(void* context, const ValueLine& line) {
    char entry[LINE_SIZE + 64];
    std::snprintf(entry, sizeof entry, "%c %d %d %s %d %g;", line.letter, line.index, line.result, line.text,
                  line.setting, line.value);
    static_cast<Log*>(context)->values += entry;
}

// Reads `bytes` into `data` as quarn does, watched by `log` unless it is null.
void read_into(const std::string& bytes, Log* log, LabelData& data) {
    // The log travels as the observer's context and comes back to both callbacks as a void
    // pointer. The observer is a local, so it lasts only as long as this load_label call.
    const InputObserver observer = {log, log_piece, log_value};
    load_label(bytes, data, log != nullptr ? &observer : nullptr);
}

void read_watched(const std::string& bytes, Log& log) {
    static LabelData data;
    read_into(bytes, &log, data);
}

TEST(InputObserver, ReportsEveryPieceAsRead) {
    struct Case {
        std::string file;
        std::string pieces;
        const char* shows;
    };
    // The 300 x's come as one piece of 255 and one of 45 with the line feed. "1994" has no line
    // end in the file, so its piece has none either.
    const Case cases[] = {
        {"% c\r\n\r\n*D\r\n1994", "% c\n|\n|*D\n|1994|", "comment, blank and last line, CR bytes dropped"},
        {std::string("a\0b\r\n", 5), std::string("a\0b\n|", 5), "a NUL byte is kept"},
        {std::string(300, 'x') + "\n", std::string(255, 'x') + "|" + std::string(45, 'x') + "\n|",
         "a long line in pieces"},
        {"*D\n1\x1A" "2\n", "*D\n|1|", "nothing after a Ctrl-Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        Log log;
        read_watched(c.file, log);
        EXPECT_EQ(log.pieces, c.pieces);
    }
}

TEST(InputObserver, ReportsEveryValueLineWithItsDirective) {
    struct Case {
        std::string file;
        const char* values;
        const char* shows;
    };
    // To read "S 0 -1  0 0;": directive S, line index 0, result -1 at the end of the file, an
    // empty text (hence the two blanks), then setting 0 and value 0. Result 1 marks the line that
    // ends a list.
    const Case cases[] = {
        {"*D\r\n1994\r\n*S\r\n", "D 0 0 1994 0 0;S 0 -1  0 0;", "one-line directives, end of file"},
        {"*T\r\nA\r\n*\r\n", "T 0 0 A 0 0;T 1 1 * 0 0;", "a one-line title and its '*' line"},
        {"*A\r\nx <r>\r\ny\r\n*B\r\n", "A 0 0 x  0 0;A 1 0 y 0 0;A 2 1 *B 0 0;", "list entries and the end line"},
        {"*P\r\n n A\r\n w 7.5mm\r\n q 1\r\nx\r\n h\r\n*\r\n",
         "P 0 0  n A 1 17;P 1 0  w 7.5mm 6 7.5;P 2 0  q 1 0 0;P 3 0 x 0 0;P 4 0  h 7 0;P 5 1 * 0 0;",
         "settings lines with the field and the value stored"},
        {"*Q\r\nx\r\n", "", "a line that selects nothing reads nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        Log log;
        read_watched(c.file, log);
        EXPECT_EQ(log.values, c.values);
    }
}

TEST(InputObserver, ChangesNothingThatIsRead) {
    const std::string file = "*T\r\nA\r\nB\r\n*A\r\nx <r\\>\r\n*\r\n*P\r\n s 4\r\n w 60\r\n*\r\n";
    // memcmp looks at padding bytes too. Static objects start out zeroed, while locals could
    // differ in their padding although the fields agreed.
    static LabelData watched, plain;
    Log log;
    read_into(file, &log, watched);
    read_into(file, nullptr, plain);
    EXPECT_EQ(std::memcmp(&watched, &plain, sizeof plain), 0);
    EXPECT_EQ(watched.sides[SIDE_A].entries[0].unnumbered, 1);  // the reading was not a trivial one
    EXPECT_EQ(watched.settings.seal_width, 60.0);
}

TEST(ParseDecimal, SaysHowManyBytesTheNumberTook) {
    struct Case {
        const char* text;
        double value;
        std::size_t used;
    };
    // The count includes leading blanks ("  12" takes 4 bytes), and an exponent without digits is
    // left unread: "1e" gives 1 and takes 1 byte.
    const Case cases[] = {{"7.5mm", 7.5, 3}, {"  12", 12.0, 4}, {"abc", 0.0, 0}, {"", 0.0, 0},
                          {"-5 x", -5.0, 2}, {"1e2x", 100.0, 3}, {"1e", 1.0, 1},  {".", 0.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // 99 is no case's answer, so a parse_decimal that left the count untouched when it reads
        // no number would fail here.
        std::size_t used = 99;
        EXPECT_EQ(parse_decimal(c.text, used), c.value);
        EXPECT_EQ(used, c.used);
    }
}

}  // namespace
