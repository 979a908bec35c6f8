// quarn-check's findings: one small data file per trap, each with every finding it must give.
#include <gtest/gtest.h>

#include <string>

#include "check/check.h"
#include "test_support.h"

namespace {

// The bytes of a literal, NUL bytes included.
template <std::size_t N>
std::string bytes(const char (&text)[N]) {
    // N counts the NUL that closes the literal, so N - 1 drops that one and keeps those inside:
    // the row for a NUL byte gives 11 bytes. A string made from the bare pointer would stop after
    // the 6 bytes before the NUL, and the row would test nothing.
    return std::string(text, N - 1);
}

std::string repeat(const std::string& piece, int times) {
    std::string all;
    // A count of zero or less gives an empty string.
    for (int i = 0; i < times; ++i) all += piece;
    return all;
}

// Checks a file held in memory and returns its findings as one text, in the form of the command's
// messages. The name "T.DAT" given here is the one that W repeats at the start of each expected
// finding, so the two have to change together.
std::string check(const std::string& file) {
    // Static, so that 256 KB do not lie on the stack. The calls share this buffer, which works
    // because they run one after another and each result is copied out before the next call.
    static char memory[256 * 1024];
    FindingSink out;
    // The buffer still holds the findings of the previous call. The rows that want "" rely on this
    // step to make it an empty text again, so it has to come before the check.
    open_finding_memory(out, memory, sizeof memory);
    // The size is passed along with the bytes, because a data file may hold a NUL or a Ctrl-Z and
    // its end cannot be found from its contents.
    check_data_memory(file.data(), file.size(), "T.DAT", out);
    // Becomes a std::string, a copy that ends at the first NUL, so later calls cannot change a
    // result already returned.
    return memory;
}

// One data file and everything the check must say about it. The whole output is compared, so a
// finding that is missing, added, moved or worded differently makes the row fail.
struct Case {
    const char* shows;
    // A std::string and not a C string, so that a file can hold NUL bytes and can be put together
    // from repeated parts.
    std::string file;
    // Findings in the order they are printed, each with its line end; "" means that the file must
    // give none.
    std::string want;
};

// An array becomes a pointer when it is passed, so its length has to come with it. The callers
// divide sizeof cases by the size of one row, which works only where the array itself is in scope.
void run(const Case* cases, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.shows);
        // EXPECT and not ASSERT: a failing row does not stop the others, and the trace names the
        // row.
        EXPECT_EQ(check(c.file), c.want);
    }
}

// A std::string, since two literals cannot be joined with '+'; with W in front, the rest of an
// expression may be literals. The line number follows it directly, as in W + "32: warning: ...".
// It has to stay above NO_DIRECTIVE, which is built from it: globals of one source file are
// initialised in the order in which they stand.
const std::string W = "T.DAT:";
// The note on a text with a formula that the width model cannot measure.
const std::string FORMULA_LEFT_OUT =
    " holds a formula whose size cannot be worked out here (only $<$, $>$, $|$, $\\backslash$, $\\{$ and $\\}$ "
    "are measured), so the fit checks leave the formula out; typeset it with quarn-pdf to see whether it fits\n";

// Guards against false alarms. Several rows sit exactly on a limit that a row further down crosses
// by one step, so the pair pins the limit from both sides: 30 list entries here and 31 in
// Structure, a line of 255 bytes here and of 256 in LineRules.
TEST(Check, CleanFilesGiveNothing) {
    // The tracks in Japanese hold second bytes that look like a backslash, '~' or '_', and a check
    // that went byte by byte would report them. The comment line is '%' and 254 letters, 255 bytes
    // without its line end, so it is read in one piece and nothing of it is left over as a
    // directive line. The Ctrl-Z gives no finding because no bytes follow it.
    const Case cases[] = {
        {"a file that uses every directive as meant",
         "% a cassette\r\n*T\r\nRoad Songs\r\n\x89\xC4\x82\xCC\x8F\x49\x82\xED\x82\xE8\x82\xC9\r\n"  // 夏の終わりに
         "*D\r\n2026.08.14\r\n*I\r\nHigh\r\n*N\r\nDolby B\r\n*S\r\nFM\r\n"
         "*A\r\nHighway Star\r\nRadar Love <r>\r\nInterlude <c\\>\r\n\x96\xE9\x82\xCC\x83h\x83\x89\x83" "C\x83u % x\r\n"
         "Rock \\& Roll\r\n\\textbf{Live}\r\n{\\small 2nd}\r\n*\r\n"
         "*B\r\n\x95\\\x8E\xA6 \x83~\x83_\r\n"        // 表示 ミダ: second bytes 0x5C, 0x7E, 0x5F
         "\x98r \xEA\xA4 \x81\xAC \x84\xBE\r\n"       // the last cells of the kanji levels, of row 2 and row 8
         "abcdefghijklmnopqrstuvwxyzab\r\n"             // 28 letters: 48.52 mm in its 49 mm box
         "\x82`\x82`\x82`\x82`\x82`\x82`\x82`\x82`\x82`\x82`\x82`\x82`\x82`\x82`\r\n"  // 14 full-width: 45.98 mm
         "*\r\n*P\r\n n 1\r\n c 1\r\n s 3\r\n t 5\r\n a 2\r\n w 80\r\n h 12.5\r\n*\r\n",
         ""},
        {"a list of exactly 30 entries and its '*' line", "*A\r\n" + lines(1, 30, "t") + "*\r\n", ""},
        {"a title of two lines and the next directive", "*T\r\nOne\r\nTwo\r\n*D\r\n1994\r\n", ""},
        {"a line of exactly 255 bytes is read whole", "*D\r\n%" + std::string(254, 'x') + "\r\n1994\r\n", ""},
        {"a Ctrl-Z as the file's last byte", "*D\r\n1994\r\n\x1A", ""},
        {"LF line ends", "*D\n1994\n", ""},
    };
    run(cases, sizeof cases / sizeof cases[0]);
}

// Shows which part of a file takes each line. A directive is chosen by the second character of its
// line, whatever the first is. A list holds up to 30 lines, a title two, a one-line directive the
// next line whatever it contains, and a settings block runs up to a '*' line. The '*' line that
// ends a block is used up by it, together with any letter behind the star. A line that lands in
// another place than its writer meant is what these findings explain.
TEST(Check, Structure) {
    const Case cases[] = {
        {"a 31st list line does nothing, a later one starts a directive",
         "*A\r\n" + lines(1, 31, "t") + "BBC Live\r\nx\r\n*\r\n",
         W + "32: warning: the side A list already has its 30 entries: this 31st line \"t31\" and the lines after it "
             "up to the next '*' line are read as directive lines, not as tracks; this one does nothing\n" +
             W + "33: warning: \"BBC Live\", past the end of the full side A list, is read as a directive line and "
                 "starts the side B list directive\n"},
        {"a 31st line that is a directive line is meant as one", "*A\r\n" + lines(1, 30, "t") + "xB\r\nu\r\n*\r\n", ""},
        {"a third title line",
         "*T\r\nOne\r\nTwo\r\nThree\r\n*\r\n",
         W + "4: warning: the album title already has its two lines: this third line \"Three\" and the lines after "
             "it up to the next '*' line are read as directive lines; this one does nothing\n"},
        {"a title's second line that looks like a directive line",
         "*T\r\nTitle\r\nxD\r\n1994\r\n",
         W + "3: warning: \"xD\" looks like a directive line, but the album title takes it as its second line; end "
             "a one-line title with a '*' line\n" +
             W + "4: warning: the album title already has its two lines: this third line \"1994\" and the lines "
                 "after it up to the next '*' line are read as directive lines; this one does nothing\n"},
        {"a settings block swallows a directive line",
         "*P\r\n n 1\r\nxT\r\nTitle\r\n*\r\n",
         W + "3: warning: \"xT\" looks like a directive line, but inside the print settings block it is a settings "
             "line with key 'T' and does nothing: the album title directive does not run (end the settings block "
             "with a '*' line before it)\n" +
             W + "4: warning: settings line \"Title\": its key (second character) 'i' selects no setting, so the "
                 "line does nothing\n"},
        {"a '*' directive line right after a list ends the list instead",
         "*A\r\nSong\r\n*B\r\nOther\r\nMore\r\n*\r\n",
         W + "3: warning: the '*' line \"*B\" ends the side A list and is consumed by it, so the side B list "
             "directive that it names does not run; put a line with a lone '*' before it\n" +
             W + "4: warning: directive line \"Other\": its second character 't' selects no directive, so the line "
                 "does nothing (and so does the directive line after it, line 5)\n"},
        {"a '*' directive line right after a one-line title",
         "*T\r\nTitle\r\n*D\r\n",
         W + "3: warning: the '*' line \"*D\" ends the one-line album title and is consumed by it, so the recording "
             "date directive that it names does not run; put a line with a lone '*' before it\n"},
        {"a '*' directive line ends a settings block",
         "*P\r\n n 1\r\n*S\r\n",
         W + "3: warning: the '*' line \"*S\" ends the print settings block and is consumed by it, so the source "
             "directive that it names does not run; put a line with a lone '*' before it\n"},
        {"a one-line directive takes a '*' line",
         "*D\r\n*S\r\nFM\r\n",
         W + "2: warning: the recording date directive takes the '*' line \"*S\" as its value, since a one-line "
             "directive takes the next line whatever it holds, and the source directive that it names does not "
             "run\n" +
             W + "3: warning: directive line \"FM\": its second character 'M' selects no directive, so the line does "
                 "nothing\n"},
        {"a one-line directive at the end of the file",
         "*N\r\n% only a comment\r\n",
         W + "1: warning: the noise reduction directive has no value line: the file ends after it\n"},
        {"a title whose first line is a '*' line", "*T\r\n*\r\n",
         W + "2: warning: the album title's first line is the '*' line \"*\", which becomes the title's text\n"},
        {"a title directive at the end of the file", "\r\n*T\r\n",
         W + "2: warning: the album title directive has no title line: the file ends after it\n"},
        {"letters that select nothing",
         "*d\r\n*S\r\nFM\r\nD\r\n",
         W + "1: warning: directive line \"*d\": its second character 'd' selects no directive, so the line does "
             "nothing (directive letters are capitals: 'D')\n" +
             W + "4: warning: directive line \"D\" has no second character, and the directive letter is the second "
                 "character (as in \"*D\"): the line does nothing\n"},
        {"a run of lines that do nothing gives one finding",
         "Song 1\r\nSong 2\r\n\r\nSong 3\r\n*\r\nSong 4\r\n",
         W + "1: warning: directive line \"Song 1\": its second character 'o' selects no directive, so the line "
             "does nothing (and so do the 2 directive lines after it, up to line 4)\n" +
             W + "1: warning: no line of this file starts a directive (such as \"*T\" for the album title or \"*A\" for "
                 "the side A list), so quarn prints an empty card\n" +
             W + "6: warning: directive line \"Song 4\": its second character 'o' selects no directive, so the line "
                 "does nothing\n"},
        {"directive lines with no text or only blanks",
         "<r>\r\n*D\r\n1\r\n   \r\n",
         W + "1: warning: this line is empty once its option block and comment are taken off: as a directive line "
             "it does nothing\n" +
             W + "4: warning: this line holds only blanks: it is no blank line but a directive line, and it does "
                 "nothing\n"},
        {"a list line of blanks", "*A\r\n   \r\n*\r\n",
         W + "2: warning: side A track 1 \"   \" holds only blanks: a line of blanks is no blank line, so it is not "
             "skipped but taken as this value; remove the blanks, or write the value\n"},
    };
    run(cases, sizeof cases / sizeof cases[0]);
}

// A settings line has its key in the second character and its value from the fourth on. A
// one-digit value is the character's code less that of '0', whatever the character is: 'A' gives
// 65 - 48 = 17, ':' gives 58 - 48 = 10, 'x' gives 120 - 48 = 72, and a line that ends too early
// gives 0 - 48 = -48. The messages name these numbers because they decide what is printed.
TEST(Check, SettingsValues) {
    const Case cases[] = {
        {"keys that select nothing",
         "*P\r\n q 1\r\n N 1\r\nx\r\n*\r\n",
         W + "2: warning: settings line \" q 1\": its key (second character) 'q' selects no setting, so the line "
             "does nothing\n" +
             W + "3: warning: settings line \" N 1\": key 'N' selects no setting: keys are lower case ('n')\n" + W +
             "4: warning: settings line \"x\" has no key (the second character), so it does nothing\n"},
        {"digits that are no digits",
         "*P\r\n n A\r\n s :\r\n t\r\nxa1\r\n c x\r\n*\r\n",
         W + "2: warning: settings line \" n A\": the value 'A' (fourth character) is not a digit: the numbering "
             "becomes 17, so the tracks get no numbers\n" +
             W + "3: warning: settings line \" s :\": the value ':' (fourth character) is not a digit: the track "
                 "lists' size code becomes 10, which selects no size: the size in force before stays\n" +
             W + "4: warning: settings line \" t\": the line has no fourth character, where the value stands: the "
                 "title's size code becomes -48, which selects no size: the size in force before stays\n" +
             W + "5: warning: settings line \"xa1\": the line has no fourth character, where the value stands (the "
                 "value must start at the fourth character): the seals' size code becomes -48, which selects no "
                 "size: the size in force before stays\n" +
             W + "6: warning: settings line \" c x\": the value 'x' (fourth character) is not a digit: the case kind "
                 "becomes 72, which is no case kind: quarn draws the normal case\n"},
        {"a second digit, and a case kind out of range",
         "*P\r\n s 12\r\n c 3\r\n n 1.5\r\n*\r\n",
         W + "2: warning: settings line \" s 12\": only the first character of the value counts: the track lists' "
             "size code is 1, and \"2\" is ignored\n" +
             W + "3: warning: settings line \" c 3\": case kind 3 is none of 0 (normal case), 1 (slim case with data "
                 "band) and 2 (slim case without data band): quarn draws the normal case\n" +
             W + "4: warning: settings line \" n 1.5\": only the first character of the value counts: the numbering "
                 "is 1, and \".5\" is ignored\n"},
        {"seal measures",
         "*P\r\n w 7.5mm\r\n h 0\r\n w -5\r\nxw60\r\n h abc\r\n*\r\n",
         W + "2: warning: settings line \" w 7.5mm\": the text \"mm\" after the number is ignored: the seal width is "
             "7.50 mm\n" +
             W + "2: warning: this settings line is replaced by line 4, which sets the seal width again: only the "
                 "last one counts\n" +
             W + "3: warning: settings line \" h 0\": the seal height \"0\" is not a positive number: it becomes "
                 "0.00 mm\n" +
             W + "3: warning: this settings line is replaced by line 6, which sets the seal height again: only the "
                 "last one counts\n" +
             W + "4: warning: settings line \" w -5\": the seal width \"-5\" is not a positive number: it becomes "
                 "-5.00 mm\n" +
             W + "4: warning: this settings line is replaced by line 5, which sets the seal width again: only the "
                 "last one counts\n" +
             W + "5: warning: settings line \"xw60\": the seal width \"0\" is not a positive number (the value must "
                 "start at the fourth character): it becomes 0.00 mm\n" +
             W + "6: warning: settings line \" h abc\": the seal height \"abc\" is not a positive number: it becomes "
                 "0.00 mm\n" +
             // A file without a title line still prints "A : /" on the seals: 6.0 pt + 2.0 pt at \footnotesize.
             W + "6: warning: the seal title \"A : /\" is 2.81 mm tall at \\footnotesize (8 pt), more than the 0.00 mm "
                 "of the seal label, so it runs over the label's edges\n" +
             // And "\underline{N.R. }" at \scriptsize: 4.78334 pt + 1.9999 pt (pLaTeX's \ht and \dp).
             W + "6: warning: the N.R. mark \"N.R. \" is 2.38 mm tall at \\scriptsize (7 pt), more than the 0.00 mm of "
                 "the seal label, so it runs over the label's edges; it is always set at \\scriptsize: set the seal "
                 "height ('h') to 2.4 mm or more\n"},
    };
    run(cases, sizeof cases / sizeof cases[0]);
}

// Shows what happens to a line before any directive sees it: it is cut into pieces of 255 bytes,
// ends early at a NUL, is not read at all after a Ctrl-Z, and loses an option block only when that
// stands at the very end. A mistake at this level changes which text is printed, so the findings
// here quote bytes and places as well as the text.
TEST(Check, LineRules) {
    // 254 letters and a lead byte make exactly 255 bytes, so the first piece ends between the two
    // halves of a double-byte character. The 0xA0 that the row adds begins the second piece.
    const std::string split_track = std::string(254, 'a') + "\x82";
    const Case cases[] = {
        {"a long comment line: its rest is no comment",
         "%" + std::string(299, 'x') + "\r\n",
         W + "1: warning: this line is 300 bytes long, more than the 255 that quarn reads at once: it is read in 2 "
             "pieces, each taken as a line of its own, so the bytes from byte 256 on (\"" +
             std::string(36, 'x') + "...\") are read as a separate line and are no comment any more; keep each line to 255 bytes\n" + W +
             "1: warning: directive line \"" + std::string(45, 'x') +
             "\": its second character 'x' selects no directive, so the line does nothing\n" +
             W + "1: warning: no line of this file starts a directive (such as \"*T\" for the album title or \"*A\" for "
                 "the side A list), so quarn prints an empty card\n"},
        {"a double-byte character cut at the piece boundary",
         "*A\r\n" + split_track + "\xA0\r\n*\r\n",
         W + "2: warning: a double-byte character is cut at the 255-byte piece boundary: its lead byte 0x82 ends one "
             "piece and its second byte 0xA0 begins the next, so both halves are broken\n" +
             W + "2: warning: this line is 256 bytes long, more than the 255 that quarn reads at once: it is read in "
                 "2 pieces, each taken as a line of its own, so the bytes from byte 256 on (\"\xA0\") are read as a "
                 "separate line; keep each line to 255 bytes\n" +
             W + "2: warning: side A track 1 \"" + split_track +
             "\": the text ends in the lead byte 0x82, and LaTeX takes the '}' that quarn writes after the text as its "
             "second byte: LaTeX stops with an error (\"File ended while scanning use of \\put\"); shorten the line, "
             "so that no character is cut at byte 255\n" +
             W + "2: warning: side A track 2 \"\xA0\": invalid Shift-JIS: the byte 0xA0 is no Shift-JIS "
                 "character; remove the byte or type the character again\n" +
             // "1." and 254 letters, with no room for the thin spaces: 415.40 mm at \small in pLaTeX.
             W + "2: warning: side A track 1 \"" + split_track +
             "\" is too wide for its box: 415.40 mm at \\small (9 pt) with its number and spacing, the box is "
             "49.00 mm; shorten it by 366.5 mm\n"},
        {"a long line whose rest ends in a lead byte: the quote stops at the line end",
         "%" + std::string(254, 'x') + "ab\x82\r\n",
         W + "1: warning: this line is 258 bytes long, more than the 255 that quarn reads at once: it is read in 2 "
             "pieces, each taken as a line of its own, so the bytes from byte 256 on (\"ab\x82\") are read as a "
             "separate line and are no comment any more; keep each line to 255 bytes\n" +
             W + "1: warning: directive line \"ab\x82\": its second character 'b' selects no directive, so the line "
                 "does nothing\n" +
             W + "1: warning: no line of this file starts a directive (such as \"*T\" for the album title or \"*A\" for "
                 "the side A list), so quarn prints an empty card\n"},
        {"a loose option block before a lead byte and the line end",
         "*A\r\nSong <c>\x82\r\n*\r\n",
         W + "2: warning: side A track 1 \"Song <c>\x82\": \"<c>\" is not at the very end of the line (\"\x82\" "
             "follows it), so it is no option block and is printed as text"
             ": '<' as an inverted exclamation mark, '>' as an inverted question mark, as the document's Latin font (OT1) prints them; write \\textless{} and \\textgreater{} to print them as typed, or put the block at the end of the line\n" +
             W + "2: warning: side A track 1 \"Song <c>\x82\": the text ends in the lead byte 0x82, and LaTeX takes "
                 "the '}' that quarn writes after the text as its second byte: LaTeX stops with an error (\"File "
                 "ended while scanning use of \\put\"); remove the byte or write the whole character\n"},
        {"a NUL byte", bytes("*D\r\n19\x00" "94\r\n"),
         W + "2: warning: a NUL byte (0x00) at byte 3 cuts this line there: quarn never sees the bytes after it; remove the NUL byte\n"},
        {"a Ctrl-Z before the end", "*D\r\n1994\r\n\x1A*D\r\n1995\r\n",
         W + "3: warning: a Ctrl-Z byte (0x1A) at byte 1 of this line ends the file for quarn: the 10 bytes after it "
             "are never read; remove the Ctrl-Z if they belong to the label\n"},
        {"option blocks that are not at the end of the line",
         "*A\r\nSong <r> % live\r\nSong <c> \r\n*\r\n",
         W + "2: warning: side A track 1 \"Song <r> \": \"<r>\" is not at the very end of the line (\" % live\" "
             "follows it), so it is no option block and is printed as text"
             ": '<' as an inverted exclamation mark, '>' as an inverted question mark, as the document's Latin font (OT1) prints them; write \\textless{} and \\textgreater{} to print them as typed, or put the block at the end of the line\n" +
             W + "3: warning: side A track 2 \"Song <c> \": \"<c>\" is not at the very end of the line (\" \" follows "
                 "it), so it is no option block and is printed as text"
             ": '<' as an inverted exclamation mark, '>' as an inverted question mark, as the document's Latin font (OT1) prints them; write \\textless{} and \\textgreater{} to print them as typed, or put the block at the end of the line\n"},
        // pdftotext of quarn's PDF reads "Song ¡r¿ live" and "Take ¡c two".
        {"loose option blocks print with OT1's inverted marks, and \\> as a space",
         "*A\r\nSong <r> live\r\nTake <c\\> two\r\n*\r\n",
         W + "2: warning: side A track 1 \"Song <r> live\": \"<r>\" is not at the very end of the line (\" live\" "
             "follows it), so it is no option block and is printed as text: '<' as an inverted exclamation mark, '>' "
             "as an inverted question mark, as the document's Latin font (OT1) prints them; write \\textless{} and \\textgreater{} to print "
             "them as typed, or put the block at the end of the line\n" +
             W + "3: warning: side A track 2 \"Take <c\\> two\": \"<c\\>\" is not at the very end of the line (\" two\" "
                 "follows it), so it is no option block and is printed as text: '<' as an inverted exclamation mark "
                 "and \"\\>\" as a medium space, as the document's Latin font (OT1) prints them; write \\textless{} and \\textgreater{} to "
                 "print them as typed, or put the block at the end of the line\n"},
        {"double-byte characters inside option blocks",
         "*A\r\nSong <\x83\\>\r\nSong <\x83r>\r\n*\r\n",  // ソ and ビ
         W + "2: warning: side A track 1: the option block \"<\x83\\>\" holds the double-byte character \"\x83\\\" "
             "(0x83 0x5C), whose second byte counts as a backslash: the track gets no number\n" +
             W + "3: warning: side A track 2: the option block \"<\x83r>\" holds the double-byte character \"\x83r\" "
                 "(0x83 0x72), whose second byte counts as the letter 'r': the track is set flush right\n"},
        {"an option block with other letters, and one on a title line",
         "*A\r\nSong <live>\r\n*\r\n*T\r\nBest <remix>\r\n*\r\n",
         W + "2: warning: side A track 1 \"Song \": the line ends in \"<live>\", which is taken off as an option "
             "block; only its 'r', 'c' and '\\' act, the rest is lost; keep only those between '<' and '>'\n" +
             W + "5: warning: title line 1 \"Best \": the line ends in \"<remix>\", which is taken off as an option "
                 "block and does nothing: only track lines have option blocks; remove it\n"},
    };
    // Neither a blank nor a comment may follow an option block, or it stays in the text and
    // prints. Inside a block single bytes count: the second byte of the double-byte character 0x83
    // 0x5C acts as a backslash and takes the number away, and that of 0x83 0x72 acts as 'r' and
    // moves the track to the right. A block at the end of a title line is taken off as well,
    // though a title has no options, so its words are lost.
    run(cases, sizeof cases / sizeof cases[0]);
}

// Covers single characters and TeX's special ones. The rows spread their texts over the date,
// bias, noise reduction, source, titles and tracks, so they also show that each of these texts is
// checked and that the finding calls it by its own name.
TEST(Check, TextsThatDoNotPrintAsMeant) {
    const Case cases[] = {
        {"half-width katakana", "*T\r\nMy \xB6\xBE\xAF\xC4\r\n*\r\n",  // ｶｾｯﾄ
         W + "2: warning: title line 1 \"My \xB6\xBE\xAF\xC4\": the half-width katakana \"\xB6\xBE\xAF\xC4\" (from "
             "byte 0xB6) will not print as meant: pLaTeX has no half-width katakana, so write them full-width\n"},
        {"codes outside JIS X 0208",
         "*D\r\n\x87\x90\r\n*I\r\n\xED@\r\n*N\r\n\xFA@\xFA\x41\r\n*S\r\n\xF0@\r\n"
         "*T\r\n\x85@\r\n\x81\xAD\r\n*A\r\n\x98s\r\n\xEA\xA5\r\n*\r\n",
         W + "2: warning: recording date \"\x87\x90\": the double-byte character \"\x87\x90\" (0x87 0x90) is an NEC "
             "special character (row 13), outside JIS X 0208, and not one that prints as meant through quarn's font map; write a character of JIS X 0208 in its place\n" +
             W + "4: warning: tape bias \"\xED@\": the double-byte character \"\xED@\" (0xED 0x40) is an NEC-selected "
                 "IBM extension character, outside JIS X 0208, and not one that prints as meant through quarn's font map; write a character of JIS X 0208 in its place\n" +
             W + "6: warning: noise reduction \"\xFA@\xFA\x41\": the double-byte character \"\xFA@\" (0xFA 0x40) is an "
                 "IBM extension character, outside JIS X 0208, and not one that prints as meant "
                 "through quarn's font map (and so are others in this text); write a character of JIS X 0208 in its place\n" +
             W + "8: warning: source \"\xF0@\": the double-byte character \"\xF0@\" (0xF0 0x40) is a user-defined "
                 "character, outside JIS X 0208, and not one that prints as meant through quarn's font map; write a character of JIS X 0208 in its place\n" +
             W + "10: warning: title line 1 \"\x85@\": the double-byte character \"\x85@\" (0x85 0x40) is an "
                 "unassigned code, outside JIS X 0208, and not one that prints as meant through quarn's font map; write a character of JIS X 0208 in its place\n" +
             W + "11: warning: title line 2 \"\x81\xAD\": the double-byte character \"\x81\xAD\" (0x81 0xAD) is an "
                 "unassigned code, outside JIS X 0208, and not one that prints as meant through quarn's font map; write a character of JIS X 0208 in its place\n" +
             W + "13: warning: side A track 1 \"\x98s\": the double-byte character \"\x98s\" (0x98 0x73) is an "
                 "unassigned code, outside JIS X 0208, and not one that prints as meant through quarn's font map; write a character of JIS X 0208 in its place\n" +
             W + "14: warning: side A track 2 \"\xEA\xA5\": the double-byte character \"\xEA\xA5\" (0xEA 0xA5) is an "
                 "unassigned code, outside JIS X 0208, and not one that prints as meant through quarn's font map; write a character of JIS X 0208 in its place\n"},
        // pLaTeX and dvipdfmx print these through quarn's font map, and pdftotext reads them back:
        // the circled digit one, the Roman numeral one, "No." (0x8740, 0x8754, 0x8782).
        {"NEC special characters that print", "*T\r\n\x87\x40\x87\x54\x87\x82\r\n*\r\n", ""},
        {"invalid double-byte sequences",
         "*D\r\nA\x82 B\r\n*I\r\nAB\x82\r\n*N\r\n\x80\r\n*S\r\n\xFD@\r\n",
         W + "2: warning: recording date \"A\x82 B\": invalid Shift-JIS: the lead byte 0x82 is followed by 0x20, "
             "which is no second byte; remove the byte or type the character again\n" +
             W + "4: warning: tape bias \"AB\x82\": the text ends in the lead byte 0x82, and LaTeX takes the '}' that "
                 "quarn writes after the text as its second byte: LaTeX stops with an error (\"File ended while "
                 "scanning use of \\put\"); remove the byte or write the whole character\n" +
             W + "6: warning: noise reduction \"\x80\": invalid Shift-JIS: the byte 0x80 is no Shift-JIS character; remove the byte or type the character again\n" +
             W + "8: warning: source \"\xFD@\": invalid Shift-JIS: the byte 0xFD is no Shift-JIS character; remove the byte or type the character again\n"},
        {"TeX special characters outside math",
         "*T\r\nR&B #1 a_b x^2 ~ &\r\n*\r\n",
         W + "2: warning: title line 1 \"R&B #1 a_b x^2 ~ &\": '&' is a TeX special character: LaTeX stops with "
             "an error here; write \\& to print it\n" +
             W + "2: warning: title line 1 \"R&B #1 a_b x^2 ~ &\": '#' is a TeX special character: LaTeX stops "
                 "with an error here; write \\# to print it\n" +
             W + "2: warning: title line 1 \"R&B #1 a_b x^2 ~ &\": '_' is a TeX special character: it works only "
                 "in math mode, so LaTeX stops with an error; write \\texttt{\\char95} to print it\n" +
             W + "2: warning: title line 1 \"R&B #1 a_b x^2 ~ &\": '^' is a TeX special character: it works only "
                 "in math mode, so LaTeX stops with an error; write \\texttt{\\char94} to print it\n" +
             W + "2: warning: title line 1 \"R&B #1 a_b x^2 ~ &\": '~' is a TeX special character: it prints as a "
                 "space, not as a tilde; write \\texttt{\\char126} to print a tilde\n"},
        {"braces and a final backslash",
         "*A\r\n{x\r\nx}\r\nabc\\\r\n*\r\n",
         W + "2: warning: side A track 1 \"{x\": the braces do not balance (a '{' is never closed): LaTeX stops with "
             "an error or mixes up the box that quarn writes around the text; write \\{ and \\} to print braces\n" +
             W + "3: warning: side A track 2 \"x}\": the braces do not balance (there are more '}' than '{'): LaTeX "
                 "stops with an error or mixes up the box that quarn writes around the text; write \\{ and \\} to print braces\n" +
             W + "4: warning: side A track 3 \"abc\\\": the text ends with a backslash, which takes the '}' that quarn "
                 "writes after the text: LaTeX stops with an error; write $\\backslash$ to print a backslash\n"},
    };
    // Braces are counted for each text alone. Tracks 1 and 2 would balance if they were read
    // together, but quarn writes each into a box with braces of its own, so an open brace in one
    // cannot be closed in the next. The last backslash is a case apart: the text itself is
    // balanced, yet the backslash turns the closing brace written after it into a printed one.
    run(cases, sizeof cases / sizeof cases[0]);
}

// The findings that need the whole file read: there is no directive at all.
const std::string NO_DIRECTIVE = W + "1: warning: no line of this file starts a directive (such as \"*T\" for the album "
                                     "title or \"*A\" for the side A list), so quarn prints an empty card\n";
// Stands in the middle of a sentence: the cause goes before it and the advice after it, and both
// differ from row to row.
const std::string PUT_ENDED = "LaTeX stops with an error (\"File ended while scanning use of \\put\")";

// Here TeX and quarn do not split the bytes in the same way. For TeX a lead byte makes a character
// only with a valid second byte; otherwise the next byte keeps its own meaning. The findings have
// to follow TeX's reading, because that decides where the run stops.
TEST(Check, TexReadsTheBytesItsOwnWay) {
    // '%' is 0x25, below the range of second bytes, so after 0x82 TeX sees a comment, while the
    // title still holds "%B" and was not cut there by quarn's own comment. '}' is 0x7D and inside
    // the range, so a lead byte at the end of a text swallows it. The first seal row sets width
    // and height again, so only the last width, 5760, is judged; the height 2878.17 passes. One
    // hundredth more does not: 2 x 2878.18 + 2 = 5758.36, above the limit of 5758.34.
    const Case cases[] = {
        {"a lead byte before '%': TeX takes no character and starts a comment",
         "*T\r\nA\x82%B\r\n*\r\n",
         W + "2: warning: title line 1 \"A\x82%B\": the byte 0x82 before '%' makes no character for LaTeX ('%' is no "
             "second byte), so the '%' starts a TeX comment that takes the rest of the line, the braces that quarn "
             "writes after the text included: " + PUT_ENDED + "; remove the byte 0x82\n"},
        {"a lead byte last in a text takes the closing brace",
         "*N\r\nDolby\x88\r\n",
         W + "2: warning: noise reduction \"Dolby\x88\": the text ends in the lead byte 0x88, and LaTeX takes the '}' "
             "that quarn writes after the text as its second byte: " + PUT_ENDED +
             "; remove the byte or write the whole character\n"},
        {"a special character after 0xFF, which never leads",
         "*T\r\nR\xFF&B\r\n*\r\n",
         W + "2: warning: title line 1 \"R\xFF&B\": invalid Shift-JIS: the byte 0xFF is no Shift-JIS character; remove the byte or type the character again\n" +
             W + "2: warning: title line 1 \"R\xFF&B\": '&' is a TeX special character (the byte 0xFF before it makes "
                 "no character with it for LaTeX): LaTeX stops with an error here; write \\& to print it\n"},
        {"commands that no jarticle document defines",
         "*T\r\nC:\\DOS\\TAPE\r\n*\r\n*A\r\n\\6 Songs\r\n\\\x95\\\x8E\xA6\r\n\\textbf{Live} \\'{e} {\\ss} \\,x\r\n*\r\n",
         W + "2: warning: title line 1 \"C:\\DOS\\TAPE\": \"\\DOS\" is no command of a plain jarticle document, so "
             "LaTeX stops with an error (\"Undefined control sequence\") (and so do others in this text); to print a "
             "backslash write $\\backslash$\n" +
             W + "5: warning: side A track 1 \"\\6 Songs\": \"\\6\" is no command of a plain jarticle document, so "
                 "LaTeX stops with an error (\"Undefined control sequence\"); to print a backslash write "
                 "$\\backslash$\n" +
             W + "6: warning: side A track 2 \"\\\x95\\\x8E\xA6\": \"\\\x95\\\x8E\xA6\" is no command of a plain "
                 "jarticle document, so LaTeX stops with an error (\"Undefined control sequence\"); to print a "
                 "backslash write $\\backslash$\n"},
        {"a seal too large for TeX's dimensions, and the largest it takes",
         "*P\r\n w 5760\r\n h 2878.18\r\n*\r\n*P\r\n w 5758.34\r\n h 2878.17\r\n*\r\n*P\r\n w 5760\r\n*\r\n",
         W + "2: warning: this settings line is replaced by line 6, which sets the seal width again: only the last "
             "one counts\n" +
             W + "3: warning: this settings line is replaced by line 7, which sets the seal height again: only the "
                 "last one counts\n" +
             W + "6: warning: this settings line is replaced by line 10, which sets the seal width again: only the "
                 "last one counts\n" +
             W + "10: warning: the seal width 5760.00 mm is beyond the largest dimension TeX takes (5758.34 mm): "
                 "LaTeX stops with \"Dimension too large\"; give the seal's real width in mm\n"},
        {"a seal height whose picture is too high",
         "*P\r\n h 2878.18\r\n*\r\n",
         W + "2: warning: the seal height 2878.18 mm makes the seal picture 5758.36 mm high, beyond the largest "
             "dimension TeX takes (5758.34 mm): LaTeX stops with \"Dimension too large\"; give the seal's real height "
             "in mm\n"},
        {"a title's \"<c>\" is no option block, and a track's \"< >\" none either",
         "*T\r\nA <c> B\r\n*\r\n*A\r\nx < > y\r\nSong <rc> live\r\n*\r\n",
         W + "2: warning: title line 1 \"A <c> B\": '<' prints as an inverted exclamation mark in the document's "
             "Latin font (OT1); write \\textless{} to print it\n" +
             W + "2: warning: title line 1 \"A <c> B\": '>' prints as an inverted question mark in the document's "
                 "Latin font (OT1); write \\textgreater{} to print it\n" +
             W + "5: warning: side A track 1 \"x < > y\": '<' prints as an inverted exclamation mark in the "
                 "document's Latin font (OT1); write \\textless{} to print it\n" +
             W + "5: warning: side A track 1 \"x < > y\": '>' prints as an inverted question mark in the "
                 "document's Latin font (OT1); write \\textgreater{} to print it\n" +
             W + "6: warning: side A track 2 \"Song <rc> live\": \"<rc>\" is not at the very end of the line "
                 "(\" live\" follows it), so it is no option block and is printed as text"
             ": '<' as an inverted exclamation mark, '>' as an inverted question mark, as the document's Latin font (OT1) prints them; write \\textless{} and \\textgreater{} to print them as typed, or put the block at the end of the line\n"},
        {"'<', '>' and '|' in the Latin font, and in math",
         "*T\r\na<b>c|d $<$\r\n*\r\n",
         W + "2: warning: title line 1 \"a<b>c|d $<$\": '<' prints as an inverted exclamation mark in the document's "
             "Latin font (OT1); write \\textless{} to print it\n" +
             W + "2: warning: title line 1 \"a<b>c|d $<$\": '>' prints as an inverted question mark in the "
                 "document's Latin font (OT1); write \\textgreater{} to print it\n" +
             W + "2: warning: title line 1 \"a<b>c|d $<$\": '|' prints as an em dash in the document's Latin font "
                 "(OT1); write \\textbar{} to print it\n"},
        {"TeX's ^^ notation for a line end, a '%' and an '&'",
         "*A\r\nA^^MB\r\nA^^25B\r\nA^^26B\r\n*\r\n",
         W + "2: warning: side A track 1 \"A^^MB\": \"^^M\" is TeX's notation for the line end, so TeX drops the rest "
             "of the line, the braces that quarn writes after the text included: LaTeX stops with an error; write "
             "\\texttt{\\char94} to print a circumflex\n" +
             W + "3: warning: side A track 2 \"A^^25B\": \"^^25\" is TeX's notation for '%', which starts a comment, "
                 "so TeX drops the rest of the line, the braces that quarn writes after the text included: LaTeX "
                 "stops with an error; write \\texttt{\\char94} to print a circumflex\n" +
             W + "4: warning: side A track 3 \"A^^26B\": '&' is a TeX special character: LaTeX stops with an error "
                 "here; write \\& to print it\n"},
        {"'$' that is never closed, and one around words",
         "*A\r\nOnly $5\r\n$5 and $10\r\n*\r\n",
         W + "2: warning: side A track 1 \"Only $5\": '$' starts math mode and no '$' ends it: LaTeX stops with an "
             "error (\"Extra }, or forgotten $\"); write \\$ to print a dollar sign\n" +
             W + "3: warning: side A track 2 \"$5 and $10\": '$' starts math mode, so \"$5 and $\" is set as a "
                 "formula: its blanks vanish and its letters are set in italics; write \\$ to print a dollar sign\n" +
             W + "3: warning: side A track 2 \"$5 and $10\"" + FORMULA_LEFT_OUT},
        {"a '*' line that a list takes as its first line is printed",
         "*A\r\nOne\r\nTwo\r\n*\r\n*A\r\n*&first\r\n",
         W + "6: warning: the '*' line \"*&first\" ends the side A list at once, so the earlier list stays, but with "
             "this line printed as its track 1; put a track line before it, or leave the empty list out\n" +
             W + "6: warning: side A track 1 \"*&first\": '&' is a TeX special character: LaTeX stops with an error "
                 "here; write \\& to print it\n"},
    };
    // The ^^ notation is decoded before the character is judged. "^^M" is the code of 'M' less 64,
    // which is 13, the line end; "^^25" and "^^26" are hex codes for '%' and '&', and the last one
    // gives the usual finding for '&'. Dollar signs are paired from the left: "$5 and $10" has one
    // pair around "5 and ", and the 10 stands outside it, while the single one in "Only $5" stays
    // open.
    run(cases, sizeof cases / sizeof cases[0]);
}

// TeX's commands for files, the shell and the driver, each as pLaTeX took it in a title line and
// in a track of quarn's document, run as quarn-pdf runs it (-no-shell-escape, openin_any=p,
// guess_input_kanji_encoding=0, a directory of its own): "\immediate" went by with status 0;
// "\write18{touch pwned}" logged "runsystem(touch pwned)...disabled." with status 0 and no file
// made, while "\write B" stopped on "Missing number, treated as zero"; "\global B" stopped on
// "You can't use a prefix with `the letter B'"; "\input{/etc/hostname}" logged "Not reading from
// /etc/hostname (openin_any = p)" and stopped on "File `/etc/hostname.tex' not found", and
// "\input{nosuchfile}" on "File `nosuchfile.tex' not found"; "\special{...}" went through to
// the driver, which quarn-pdf and quarn-sheet refuse. In math, "$\input{none}$" stopped the same.
TEST(Check, FileCommandsAsPlatexTakesThem) {
    // Closes each message of this test, line end included, so it has to be the last part of a
    // finding.
    const std::string BACKSLASH = "; to print a backslash write $\\backslash$\n";
    // Each of these strings is what follows the quoted text and the colon. One string serves the
    // title row and the track row, so the rows also show that the wording does not depend on where
    // the command stands.
    const std::string IMMEDIATE = "\"\\immediate\" is TeX's prefix for writing to a file at once: it prints "
                                  "nothing, and before anything but \\write LaTeX passes over it" + BACKSLASH;
    // One message covers "\write18" and a bare "\write": a command's name in TeX is made of
    // letters, so the 18 is its argument and not part of the name.
    const std::string WRITE = "\"\\write\" writes the text in the braces after it to LaTeX's log, not on the label "
                              "(\\write18 asks for a shell command, which pLaTeX refuses: quarn-pdf runs it without "
                              "shell escape); without a number and braces after it LaTeX stops with an error "
                              "(\"Missing number, treated as zero\")" + BACKSLASH;
    // The three dots are part of the printed message and are compared as they stand; they take the
    // place of the letter that LaTeX would name.
    const std::string GLOBAL = "\"\\global\" only makes the definition after it global: before anything else LaTeX "
                               "stops with an error (\"You can't use a prefix with ...\")" + BACKSLASH;
    // One message for two causes, a file outside the directory and a file that does not exist,
    // because LaTeX stops with the same kind of error in both.
    const std::string INPUT = "\"\\input\" reads a file into the label: as quarn-pdf runs pLaTeX, a file outside its "
                              "directory is refused (openin_any=p) and LaTeX stops with an error (\"File `...' not "
                              "found\"), as it does for a file that is not there" + BACKSLASH;
    // LaTeX itself goes on after this command, so the message names the programs that refuse the
    // file and no LaTeX error.
    const std::string SPECIAL = "\"\\special\" passes the text in the braces after it to the PDF driver, not to the "
                                "label: quarn-pdf and quarn-sheet refuse a data file that holds one (the run stops "
                                "with a message and nothing is written)" + BACKSLASH;
    // The last row holds "\immediate" twice and gets one finding for it. "\bogus" stands before
    // "\input" in the text but is reported after it: the commands named in this test come first,
    // in their own order, and undefined ones follow. "\input" is found although it stands inside a
    // formula, and the formula brings the note of the fit checks as the last finding.
    const Case cases[] = {
        {"\\immediate in a title and in a track",
         "*T\r\nA \\immediate B\r\n*\r\n*A\r\nA \\immediate B\r\n*\r\n",
         W + "2: warning: title line 1 \"A \\immediate B\": " + IMMEDIATE +
             W + "5: warning: side A track 1 \"A \\immediate B\": " + IMMEDIATE},
        {"\\write18 with braces, and \\write without them",
         "*T\r\nA \\write18{touch pwned} B\r\n*\r\n*A\r\nA \\write B\r\n*\r\n",
         W + "2: warning: title line 1 \"A \\write18{touch pwned} B\": " + WRITE +
             W + "5: warning: side A track 1 \"A \\write B\": " + WRITE},
        {"\\global before a letter",
         "*T\r\nA \\global B\r\n*\r\n*A\r\nA \\global B\r\n*\r\n",
         W + "2: warning: title line 1 \"A \\global B\": " + GLOBAL +
             W + "5: warning: side A track 1 \"A \\global B\": " + GLOBAL},
        {"\\input of a file outside the directory, and of one that is not there",
         "*T\r\nA \\input{/etc/hostname} B\r\n*\r\n*A\r\nA \\input{nosuchfile} B\r\n*\r\n",
         W + "2: warning: title line 1 \"A \\input{/etc/hostname} B\": " + INPUT +
             W + "5: warning: side A track 1 \"A \\input{nosuchfile} B\": " + INPUT},
        {"\\special in a title and in a track",
         "*T\r\nA \\special{pdf:literal 0 0 m} B\r\n*\r\n*A\r\nA \\special{pdf:literal 0 0 m} B\r\n*\r\n",
         W + "2: warning: title line 1 \"A \\special{pdf:literal 0 0 m} B\": " + SPECIAL +
             W + "5: warning: side A track 1 \"A \\special{pdf:literal 0 0 m} B\": " + SPECIAL},
        {"each once in a text, in its order, an undefined command after them, and math changes nothing",
         "*A\r\n\\immediate\\write18{x}\\immediate \\bogus $\\input{none}$\r\n*\r\n",
         W + "2: warning: side A track 1 \"\\immediate\\write18{x}\\immediate \\bogus $\\input{none}$\": " + IMMEDIATE +
             W + "2: warning: side A track 1 \"\\immediate\\write18{x}\\immediate \\bogus $\\input{none}$\": " + WRITE +
             W + "2: warning: side A track 1 \"\\immediate\\write18{x}\\immediate \\bogus $\\input{none}$\": " + INPUT +
             W + "2: warning: side A track 1 \"\\immediate\\write18{x}\\immediate \\bogus $\\input{none}$\": \"\\bogus\" is no "
                 "command of a plain jarticle document, so LaTeX stops with an error (\"Undefined control sequence\"); "
                 "to print a backslash write $\\backslash$\n" +
             W + "2: warning: side A track 1 \"\\immediate\\write18{x}\\immediate \\bogus $\\input{none}$\"" +
             FORMULA_LEFT_OUT},
    };
    run(cases, sizeof cases / sizeof cases[0]);
}
// The counterpart of the tests above: it uses the same characters where they are harmless, so a
// check made stricter than TeX fails here. The rows for '^' and '_', for braces and for '|' each
// have a row above that looks much the same and does give a finding.
TEST(Check, WhatTexTakesAsMeantIsNoAlarm) {
    // "^^41" is 'A' and "^^I" a tab, and neither stops TeX. In "A}{B" the first brace closes the
    // one that quarn writes before the text and the second opens one for the brace that it writes
    // after it, so the count comes out even. The comment in "Song % live take" has a blank before
    // it and counts as meant, unlike "100% Pure Love" in TrapsOfANewUser. The bars after "\verb"
    // only mark the ends of its text and do not print as dashes.
    const Case cases[] = {
        // Only the fit checks speak, of what they cannot measure.
        {"'^' and '_' in math", "*T\r\n$x^2_3$ and $y$\r\n*\r\n", W + "2: warning: title line 1 \"$x^2_3$ and $y$\"" + FORMULA_LEFT_OUT},
        {"TeX's ^^ notation", "*T\r\n^^41BC ^^I\r\n*\r\n", ""},
        {"balanced braces, '}' before '{'", "*A\r\nA}{B\r\n{\\tiny small} text\r\n*\r\n", ""},
        {"an inline comment after a blank", "*A\r\nSong % live take\r\n*\r\n", ""},
        {"escaped specials and accents", "*T\r\n\\& \\$ \\# \\_ \\{x\\} \\~{} \\^{} \\\"{o} \\ldots\r\n*\r\n", ""},
        // pLaTeX typesets both in quarn's boxes: "x" in the typewriter font, a medium math space.
        {"verbatim text and a medium space", "*T\r\n\\verb|x| and a\\>b\r\n*\r\n", ""},
    };
    run(cases, sizeof cases / sizeof cases[0]);
}

// When a directive is given again, the later one is printed. The earlier value gets one finding
// that says so, and its text is not checked further: the "R&B" in a replaced date or track brings
// no finding about '&'. The advice stays on what reaches the paper.
TEST(Check, OnlyWhatIsPrintedIsChecked) {
    const Case cases[] = {
        {"a date replaced by a later *D",
         "*D\r\nR&B\r\n*D\r\n1995\r\n",
         W + "2: warning: this recording date is replaced by the *D on line 3, so it is not printed: only the last "
             "one counts\n"},
        {"the tracks past a later, shorter list",
         "*A\r\nOne\r\nR&B\r\n*\r\n*A\r\nNew\r\n*\r\n",
         W + "1: warning: this side A list is replaced by the *A on line 5, so it is not printed: only the last one "
             "counts\n"},
        {"a list that ends at once leaves the earlier one, which a third one replaces",
         "*A\r\nOne\r\n*\r\n*A\r\n*\r\n*A\r\nNew\r\n*\r\n",
         W + "1: warning: this side A list is replaced by the *A on line 6, so it is not printed: only the last one "
             "counts\n"},
        {"a title replaced by a later *T",
         "*T\r\nOld & Gold\r\n*\r\n*T\r\nNew\r\n*\r\n",
         W + "1: warning: this album title is replaced by the *T on line 4, so it is not printed: only the last one "
             "counts\n"},
        // quarn's document then holds "Second" below "*" on the card, and "A : */Second" on the seals.
        {"a two-line title whose later *T starts with a '*' line: its second line still prints",
         "*T\r\nFirst\r\nSecond\r\n*T\r\n*\r\n",
         W + "1: warning: this album title's first line is replaced by the '*' line \"*\" of the *T on line 4, but its "
             "second line \"Second\" still prints below it, on the card and the seals; give the later title a line of "
             "text, or leave it out\n" +
             W + "5: warning: the album title's first line is the '*' line \"*\", which becomes the title's text\n"},
        {"a two-line title replaced by a one-line title: none of it prints",
         "*T\r\nFirst\r\nSecond\r\n*T\r\nThird\r\n*\r\n",
         W + "1: warning: this album title is replaced by the *T on line 4, so it is not printed: only the last one "
             "counts\n"},
        {"data fields on the case without a data band; the noise reduction is on the seals",
         "*P\r\n c 2\r\n*\r\n*D\r\n1994\r\n*I\r\nHigh\r\n*N\r\nDolby B\r\n*S\r\nR&B\r\n",
         W + "5: warning: the recording date \"1994\" is not printed: case 2, the slim case without data band, has no "
             "data band (\" c 1\" selects the slim case with one)\n" +
             W + "7: warning: the tape bias \"High\" is not printed: case 2, the slim case without data band, has no "
                 "data band (\" c 1\" selects the slim case with one)\n" +
             W + "11: warning: the source \"R&B\" is not printed: case 2, the slim case without data band, has no "
                 "data band (\" c 1\" selects the slim case with one)\n"},
        {"a setting given twice",
         "*P\r\n s 3\r\n*\r\n*P\r\n s 4\r\n*\r\n",
         W + "2: warning: this settings line is replaced by line 5, which sets the track lists' size code again: "
             "only the last one counts\n"},
    };
    // For a setting given twice the finding names the settings lines, 2 and 5, and not the lines
    // on which their blocks start.
    run(cases, sizeof cases / sizeof cases[0]);
}

// Files that someone would write who does not know the format yet. Each row reads sensibly as
// plain text, and each message gives the spelling that does what was meant.
TEST(Check, TrapsOfANewUser) {
    // The end of both messages on the percent sign, line end included. The two bytes are the
    // full-width percent sign in Shift-JIS, which quarn does not take for the start of a comment.
    const std::string percent = "to print a percent sign write \\symbol{37} or the full-width \x81\x93\n";
    // quarn cuts at '%' even after a backslash, so "100\% Pure" leaves "100\" and the backslash
    // then takes the closing brace. Digits at the start of a track count as its own number only
    // with a dot or a bracket after them: "01." and "2)" are reported and "1999 Live" is not. "01.
    // Intro" is left alone because its option block turns the number off, and the file with " n 0"
    // because no track is numbered there.
    const Case cases[] = {
        {"a percent sign cut as a comment",
         "*T\r\n100% Pure Love\r\n*\r\n",
         W + "2: warning: title line 1 \"100\": the '%' after it starts quarn's inline comment, so \"% Pure Love\" is "
             "not printed (\"\\%\" is cut the same way); " + percent},
        {"\\% is cut too, and leaves a backslash",
         "*A\r\n100\\% Pure\r\n*\r\n",
         W + "2: warning: side A track 1 \"100\\\": \"\\%\" prints no percent sign here: quarn's inline comment "
             "starts at any '%', so the text ends with the backslash, which takes the '}' that quarn writes after "
             "the text: LaTeX stops with an error; " + percent},
        {"a track's own number under numbering",
         "*A\r\n01. Take On Me\r\n2) Two\r\n1999 Live\r\n01. Intro <\\>\r\n*\r\n",
         W + "2: warning: side A track 1 \"01. Take On Me\" begins with a number of its own, and quarn numbers the "
             "tracks itself: it prints \"1. 01. Take On Me\"; leave the number out, end the line with <\\> for no "
             "number, or set \" n 0\" to number no track\n" +
             W + "3: warning: side A track 2 \"2) Two\" begins with a number of its own, and quarn numbers the "
                 "tracks itself: it prints \"2. 2) Two\"; leave the number out, end the line with <\\> for no "
                 "number, or set \" n 0\" to number no track\n"},
        {"a track's own number with numbering off", "*P\r\n n 0\r\n*\r\n*A\r\n01. Take On Me\r\n*\r\n", ""},
        {"a tab", "*T\r\nA\tB\r\n*\r\n",
         W + "2: warning: title line 1 \"A\tB\": a tab prints as one blank (LaTeX reads a run of blanks as one); for "
             "a wider gap write \\quad\n"},
        {"full-width characters in settings lines",
         "*P\r\n\x81\x40s 3\r\n s\x81\x40\x82\x52\r\n \x82\x93 3\r\n*\r\n",
         W + "2: warning: settings line \"\x81\x40s 3\" holds the full-width character \"\x81\x40\" (0x81 0x40): "
             "settings lines are read byte by byte, so write the key and the value in half-width letters and digits: "
             "\" s 3\"\n" +
             W + "3: warning: settings line \" s\x81\x40\x82\x52\" holds the full-width character \"\x81\x40\" (0x81 "
                 "0x40): settings lines are read byte by byte, so write the key and the value in half-width letters "
                 "and digits: \" s 3\"\n" +
             W + "4: warning: settings line \" \x82\x93 3\" holds the full-width character \"\x82\x93\" (0x82 0x93): "
                 "settings lines are read byte by byte, so write the key and the value in half-width letters and "
                 "digits: \" s 3\"\n"},
        {"a directive line in full-width characters",
         "\x81\x96\x82\x73\r\nTitle\r\n*\r\n",
         W + "1: warning: directive line \"\x81\x96\x82\x73\" is written in full-width characters, which select no "
             "directive, so the line does nothing: write \"*T\" in half-width characters (and so does the directive "
             "line after it, line 2)\n" + NO_DIRECTIVE},
    };
    // A full-width character takes two bytes, so it moves the key and the value away from the
    // second and fourth places. The advice is worked out from the line: the three settings lines,
    // each with other characters in full width, lead to the same " s 3". In the directive row the
    // line selects nothing, "Title" is read as a directive line as well and joins its finding, and
    // the file as a whole then has no directive.
    run(cases, sizeof cases / sizeof cases[0]);
}

// Files that are not yet in the right form as a whole: empty, in another encoding, without
// directives, or cut off before their end.
TEST(Check, FilesThatAreNoDataFilesYet) {
    // This finding stands alone. Once a file is known to be UTF-8 its text is not checked as
    // Shift-JIS, so the "R&B" after the byte order mark gives nothing.
    const std::string utf8 = W + "1: warning: this file is UTF-8, not Shift-JIS: convert it with quarn-convert T.DAT\n";
    const Case cases[] = {
        {"an empty file", "", W + "1: warning: the file is empty, so quarn prints an empty card\n"},
        {"a byte order mark", "\xEF\xBB\xBF*T\r\nR&B\r\n*\r\n", utf8},
        {"a byte order mark alone", "\xEF\xBB\xBF", utf8},
        {"UTF-8 Japanese, LF line ends", "*T\n\xE5\xA4\x8F\xE3\x81\xAE\n*\n", utf8},
        {"Shift-JIS Japanese is no UTF-8", "*T\r\n\x89\xC4\x82\xCC\r\n*\r\n", ""},
        {"a file of comments only", "% a tape\r\n\r\n", NO_DIRECTIVE},
        {"a list that runs to the end of the file", "*A\r\nOne\r\nTwo\r\n",
         W + "1: warning: the side A list runs to the end of the file without its '*' line, the sign of a file cut "
             "short: end the list with a '*' line\n"},
        {"a one-line title that runs to the end of the file", "*T\r\nOne\r\n",
         W + "1: warning: the album title runs to the end of the file without its '*' line, the sign of a file cut "
             "short: end a one-line title with a '*' line\n"},
        {"a settings block that runs to the end of the file", "*P\r\n n 1\r\n",
         W + "1: warning: the print settings block runs to the end of the file without its '*' line, the sign of a "
             "file cut short: end the block with a '*' line\n"},
        {"a list directive at the end of the file", "*B\r\n",
         W + "1: warning: the side B list directive has no track line: the file ends after it\n"},
    };
    run(cases, sizeof cases / sizeof cases[0]);
}

// Three things can fail to fit: a text wider than its box, a text taller than its row, band or
// seal, and a seal title and an N.R. mark that share one line and meet. Where a smaller size would
// do, the advice names the largest one that fits; where the size is fixed or none would help, it
// only says by how much to shorten. That amount is rounded up to a tenth, so following it is
// enough: 49.94 - 49.00 = 0.94 gives 1.0 mm.
TEST(Check, Fit) {
    // Every width and height below is pLaTeX's own, read from \wd, \ht and \dp of the text set
    // alone at each size in quarn's document class. A track box is 49 mm, the title band and the
    // data band 102 mm, an 80 mm seal's text box 78 mm.
    const std::string a_15 = repeat("\x82\xA0", 15);                   // あ
    // 21 characters are just too wide for the title band at \Large, 102.27 mm against 102 mm, and
    // fit one size lower.
    const std::string full_a_21 = repeat("\x82`", 21);                 // Ａ
    // Five characters, and three in the one below: short enough to fit across the band even at
    // \Huge, so only their height can give a finding.
    const std::string summer_end = "\x89\xC4\x82\xCC\x8F\x49\x82\xED\x82\xE8";  // 夏の終わり
    const std::string way_home = "\x8B\x41\x82\xE8\x93\xB9";                   // 帰り道
    // A full list of 30 tracks, which makes the rows as narrow as they can get.
    std::string songs_30;
    for (int i = 1; i <= 30; ++i) {
        // The '{' is the second byte of a kanji, 0x96 0x7B, and no brace. If it were counted as
        // one, each of these tracks would also be reported for braces that do not balance.
        songs_30 += "\x93\xFA\x96{\x82\xCC\x89\xCC\x82\xBB\x82\xCC" + std::to_string(i) + "\r\n";  // 日本の歌その
    }
    // For the seal the two widths are added: 6.55 + 121.00 - 78.00 = 49.55, so the advice is 49.6
    // mm together. The row with 51.13 + 30.37 mm skips a size: at \scriptsize the title would
    // still be 47.97 mm, and 47.97 + 30.37 = 78.34 is more than 78, so only \tiny is offered. For
    // the 30 tracks the pitch is 65 / 31 = 2.10 mm; all of them are taller than that, and one
    // finding on the first speaks for the 29 others.
    const Case cases[] = {
        // Without a title line the seals print "A : /": 6.55 mm at \\footnotesize (18.64471 pt), 8.73 mm
        // tall at \\Huge (18.6376 pt + 6.19919 pt), as pLaTeX sets it.
        {"no title: the seal text and a long N.R. mark overprint, on the N.R. line",
         "*N\r\nDolby B NR with dbx Type II and a very long name of the noise reduction system used here\r\n",
         W + "2: warning: noise reduction \"Dolby B NR with dbx Type II and a very long name of the noise reduction "
             "system used here\" is too wide for the data band: 147.30 mm at \\small (9 pt) with its label \"DOLBY : \", "
             "the box is 102.00 mm; shorten it by 45.4 mm (the data band is always set at \\small)\n" +
             W + "2: warning: the seal title \"A : /\" and the N.R. mark \"N.R. Dolby B NR with dbx Type II and a very "
                 "long name of the noise reduction system used here\" overprint each other on the seal label: 6.55 mm "
                 "at \\footnotesize (8 pt) and 121.00 mm at \\scriptsize (7 pt) in a box of 78.00 mm; shorten them by "
                 "49.6 mm together\n"},
        {"no title: the seal text too tall for a low seal, on the settings line",
         "*P\r\n a 9\r\n h 5\r\n*\r\n",
         W + "2: warning: the seal title \"A : /\" is 8.73 mm tall at \\Huge (24.88 pt), more than the 5.00 mm of the "
             "seal label, so it runs over the label's edges; set the seal size ('a') to 5 (\\large) or less\n"},
        {"capitals: 55.10 mm at \\small, 47.16 mm at \\scriptsize",
         "*A\r\nHIGHWAY STAR - RADAR LOVE\r\n*\r\n",
         W + "2: warning: side A track 1 \"HIGHWAY STAR - RADAR LOVE\" is too wide for its box: 55.10 mm at \\small "
             "(9 pt) with its number and spacing, the box is 49.00 mm; shorten it by 6.2 mm, or set the list size "
             "('s') to 1 (\\scriptsize) or less\n"},
        {"narrow letters: 42.47 mm at \\small fit", "*A\r\nilliterate little lilies fill it ill\r\n*\r\n", ""},
        {"15 full-width characters after \"1.\": 49.03 mm at \\small, 43.75 mm at \\footnotesize",
         "*B\r\n" + a_15 + "\r\n*\r\n",
         W + "2: warning: side B track 1 \"" + a_15 +
             "\" is too wide for its box: 49.03 mm at \\small (9 pt) with its number and spacing, the box is 49.00 "
             "mm; shorten it by 0.1 mm, or set the list size ('s') to 2 (\\footnotesize) or less\n"},
        {"the en-dash ligature: 48.96 mm at \\normalsize fits, 49.94 mm with one more '!' does not",
         "*P\r\n s 4\r\n*\r\n*A\r\nTake On Me -- Extended Mix\r\nTake On Me -- Extended Mix!\r\n*\r\n",
         W + "6: warning: side A track 2 \"Take On Me -- Extended Mix!\" is too wide for its box: 49.94 mm at "
             "\\normalsize (10 pt) with its number and spacing, the box is 49.00 mm; shorten it by 1.0 mm, or set "
             "the list size ('s') to 3 (\\small) or less\n"},
        {"a size change inside the text: 36.05 mm with {\\tiny}, 69.03 mm at \\Large without",
         "*P\r\n s 6\r\n*\r\n*A\r\n{\\tiny Take On Me -- Extended Mix}\r\nTake On Me -- Extended Mix\r\n*\r\n",
         W + "6: warning: side A track 2 \"Take On Me -- Extended Mix\" is too wide for its box: 69.03 mm at "
             "\\Large (14.4 pt) with its number and spacing, the box is 49.00 mm; shorten it by 20.1 mm, or set the "
             "list size ('s') to 4 (\\normalsize) or less\n"},
        {"an invalid list size leaves the title's \\large: 48.09 mm fits",
         "*P\r\n s x\r\n*\r\n*A\r\nabcdefghijklmnopqrstuv\r\n*\r\n",
         W + "2: warning: settings line \" s x\": the value 'x' (fourth character) is not a digit: the track lists' "
             "size code becomes 72, which selects no size: the size in force before stays\n"},
        {"a title of 21 full-width characters: 102.27 mm at \\Large, 85.22 mm at \\large",
         "*P\r\n t 6\r\n*\r\n*T\r\n" + full_a_21 + "\r\n*\r\n",
         W + "5: warning: title line 1 \"" + full_a_21 +
             "\" is too wide for the title band: 102.27 mm at \\Large (14.4 pt), the box is 102.00 mm; shorten it by "
             "0.3 mm, or set the title size ('t') to 5 (\\large) or less\n"},
        {"seal title and N.R. mark: 51.13 + 30.37 mm in 78 mm; 47.97 mm at \\scriptsize is still too much",
         "*T\r\nSummer Highway Songs 1989 Vol.2\r\n*\r\n*N\r\nDolby B + HX Pro\r\n",
         W + "2: warning: the seal title \"A : Summer Highway Songs 1989 Vol.2\" and the N.R. mark \"N.R. Dolby B + "
             "HX Pro\" overprint each other on the seal label: 51.13 mm at \\footnotesize (8 pt) and 30.37 mm at "
             "\\scriptsize (7 pt) in a box of 78.00 mm; shorten them by 3.5 mm together, or set the seal size ('a') "
             "to 0 (\\tiny)\n"},
        {"a data-band field: 125.82 mm at \\small",
         "*S\r\nNHK-FM Sunday Special Live Concert from the Budokan 1989 (Part 2 of 3)\r\n",
         W + "2: warning: source \"NHK-FM Sunday Special Live Concert from the Budokan 1989 (Part 2 of 3)\" is too "
             "wide for the data band: 125.82 mm at \\small (9 pt) with its label \"SOURCE : \", the box is 102.00 mm; "
             "shorten it by 23.9 mm (the data band is always set at \\small)\n"},
        {"the same field on a case without a data band is not printed: no fit finding",
         "*P\r\n c 2\r\n*\r\n*S\r\nNHK-FM Sunday Special Live Concert from the Budokan 1989 (Part 2 of 3)\r\n",
         W + "5: warning: the source \"NHK-FM Sunday Special Live Concert from the Budokan 1989 (Part 2 of 3)\" is not "
             "printed: case 2, the slim case without data band, has no data band (\" c 1\" selects the slim case with "
             "one)\n"},
        {"30 Japanese tracks: 2.90 mm tall at \\small, 1.61 mm at \\tiny, rows 65/31 mm apart",
         "*A\r\n" + songs_30 + "*\r\n",
         W + "2: warning: side A track 1 \"\x93\xFA\x96{\x82\xCC\x89\xCC\x82\xBB\x82\xCC" "1\" is 2.90 mm tall at "
             "\\small (9 pt), more than the row pitch of 2.10 mm (30 rows), so the rows overprint each other (and 29 "
             "more of the side's tracks are taller than the pitch); set the list size ('s') to 0 (\\tiny)\n"},
        {"30 Japanese tracks at \\tiny fit their rows", "*P\r\n s 0\r\n*\r\n*A\r\n" + songs_30 + "*\r\n", ""},
        {"two title lines at \\Huge on the slim case: 8.01 mm in halves of 4 mm, 3.87 mm at \\large",
         "*P\r\n t 9\r\n c 1\r\n*\r\n*T\r\n" + summer_end + "\r\n" + way_home + "\r\n",
         W + "6: warning: title line 1 \"" + summer_end +
             "\" is 8.01 mm tall at \\Huge (24.88 pt), more than the 4.00 mm of its half of the title band, so the "
             "two title lines overprint; set the title size ('t') to 5 (\\large) or less\n" +
             W + "7: warning: title line 2 \"" + way_home +
             "\" is 8.01 mm tall at \\Huge (24.88 pt), more than the 4.00 mm of its half of the title band, so the "
             "two title lines overprint; set the title size ('t') to 5 (\\large) or less\n"},
        {"a seal title at \\Huge on a 5 mm seal: 5.97 mm tall, 4.98 mm at \\huge",
         "*T\r\nSummer\r\n*\r\n*P\r\n a 9\r\n h 5\r\n*\r\n",
         W + "2: warning: the seal title \"A : Summer\" is 5.97 mm tall at \\Huge (24.88 pt), more than the 5.00 mm "
             "of the seal label, so it runs over the label's edges; set the seal size ('a') to 8 (\\huge) or less\n"},
        // "\underline{N.R. Dolby B}" at \scriptsize: 4.8611 pt + 3.361 pt, 2.89 mm; "A : /" 2.81 mm.
        {"the N.R. mark under its rule is taller than a 2.85 mm seal that holds the seal text, on the N.R. line",
         "*N\r\nDolby B\r\n*P\r\n h 2.85\r\n*\r\n",
         W + "2: warning: the N.R. mark \"N.R. Dolby B\" is 2.89 mm tall at \\scriptsize (7 pt), more than the 2.85 mm "
             "of the seal label, so it runs over the label's edges; it is always set at \\scriptsize: set the seal "
             "height ('h') to 2.9 mm or more\n"},
        // The seal size does not reach the mark: the document sets it at \scriptsize after the title.
        {"a \\Huge seal size on the 12 mm seal leaves the N.R. mark as it is",
         "*P\r\n a 9\r\n*\r\n*N\r\nDolby B\r\n", ""},
        // pLaTeX at \small: "1 Track $E=mc^2$" is 12.64 mm wider than the model can know.
        {"a formula in a track: said once that the fit checks leave it out",
         "*A\r\nTrack $E=mc^2$\r\n*\r\n", W + "2: warning: side A track 1 \"Track $E=mc^2$\"" + FORMULA_LEFT_OUT},
    };
    // The printed widths are rounded, which is why 55.10 mm in a box of 49.00 mm can ask for 6.2
    // mm and not 6.1. The mark on the 2.85 mm seal is 4.8611 + 3.361 = 8.2221 pt tall, or 2.89 mm,
    // while the seal title is 2.81 mm and fits, so there is one finding. As the mark's size cannot
    // be changed, the advice is a greater seal height.
    run(cases, sizeof cases / sizeof cases[0]);
}

// A caller may offer less memory than the findings need. What it then reads has to be whole lines
// and a proper C string, never the first half of a message.
TEST(Check, MemoryThatIsTooSmallKeepsOnlyWholeFindings) {
    const std::string file = "*d\r\n*D\r\n1\r\nFM\r\n";
    // The first finding takes about 150 of these bytes. The rest is too little for the second, but
    // enough that cutting it off in the middle would show in the comparison.
    char memory[200];
    FindingSink out;
    open_finding_memory(out, memory, sizeof memory);
    check_data_memory(file.data(), file.size(), "T.DAT", out);
    // The second finding does not fit after the first and is dropped whole.
    EXPECT_STREQ(memory,
                 "T.DAT:1: warning: directive line \"*d\": its second character 'd' selects no directive, so the "
                 "line does nothing (directive letters are capitals: 'D')\n");
    // The count covers the findings made and not those kept, so a caller can tell from it that
    // some are missing in the memory.
    EXPECT_EQ(out.count, 2);
}

}  // namespace

namespace {

// The last `n` lines of `text`.
std::string last_lines(const std::string& text, int n) {
    // The text must not be empty and has to end in a line end, as the output of a check with
    // findings does. On an empty text the subtraction would wrap round, size() being unsigned.
    std::size_t at = text.size() - 1;  // the last line's line end
    // Each pass steps back to the line end before. For "a\nb\nc\n" and two lines, the position
    // goes from 5 to 3 to 1, and the text after it is "b\nc\n".
    for (int i = 0; i < n; ++i) {
        // At position 0 nothing is left to search, and at - 1 would wrap round to the largest
        // value, from which rfind would start again at the end of the text.
        at = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
        // The text has no more than n lines, so it is the answer as a whole.
        if (at == std::string::npos) return text;
    }
    // The position is on the line end before the lines wanted, so they start one character later.
    return text.substr(at + 1);
}

// At most 400 findings are shown, and a closing line counts the others. The buffer in check() has
// room for far more text than these 400 short findings need, so it is the limit on their number
// that drops one here and not the memory.
TEST(Check, FindingsPastTheLimitAreCountedInLineOrder) {
    // Starts at the colon, so that the same text serves for any line number put before it.
    const std::string no_key = ": warning: settings line \" q\": its key (second character) 'q' selects no setting, so "
                               "the line does nothing\n";
    // 401 findings, on lines 2 to 402: the last one is only counted.
    EXPECT_EQ(last_lines(check("*P\r\n" + repeat(" q\r\n", 401) + "*\r\n"), 2),
              W + "401" + no_key + W + "402: warning: 1 more finding is not shown, the first on line 402\n");
    // The checks on the printed texts come after the reading, so the first finding dropped can lie
    // before the last one shown: the count still comes last.
    const std::string file = "*T\r\nR&B\r\n*\r\n*P\r\n" + repeat(" q\r\n", 400) + "*\r\n";
    EXPECT_EQ(last_lines(check(file), 2),
              W + "404" + no_key + W + "404: warning: 1 more finding is not shown, the first on line 2\n");
}

}  // namespace

// A finding can carry its advice as data besides the words, for a program that wants to apply it.
// The two must not drift apart, so each proposed setting is looked up in the message of the same
// finding.
TEST(Check, FixesBesideTheirFindings) {
    // Side A's 25:00 runs over a C46's 22:50 a side; 25:10 with the leader needs a side of 26
    // minutes at least: the C54. The title is too wide at \large (5).
    const std::string file = "% tape: C46\r\n*T\r\nRoad Songs for the Long Summer Drive Along the Coast\r\n*\r\n"
                             "*A\r\nOne \\hfill 25:00\r\n*\r\n*P\r\n t 5\r\n*\r\n";
    // This way in returns the findings as structures and not as text; the printed form has no
    // place for the fix.
    FindingList findings;
    check_data_findings(file, findings);
    // Kept in a variable of its own because the two pointers below point into it: they are valid
    // only as long as this vector lives and is not changed.
    const std::vector<Finding> ordered = ordered_findings(findings);
    // Null until the loop meets a fitting finding, so that one that was never made is told apart
    // from one with wrong values. If several fit, the last one is kept.
    const Finding* title = nullptr;
    const Finding* tape = nullptr;

    // By reference, since the addresses of the elements are kept after the loop; with a copy they
    // would point to something already gone.
    for (const Finding& f : ordered) {
        if (f.fix.kind == FIX_TAPE) tape = &f;
        // Only a fix for a setting has a key and a value that the message words as "set the ...
        // size"; the tape's fix and findings without one are passed over.
        if (f.fix.kind != FIX_SETTING) continue;
        if (f.fix.key == 't') title = &f;
        // The fix is the advice that the message words (the seal title is too wide too).
        const char* owner = f.fix.key == 't' ? "title size" : f.fix.key == 'a' ? "seal size" : "list size";
        // For key 't' and value 4 this is "set the title size ('t') to 4 (". It stops at the
        // bracket, so the name of the size is not spelled out here, and the bracket also makes
        // sure that the whole number has matched and not just its first digit.
        const std::string advice = std::string("set the ") + owner + " ('" + f.fix.key + "') to " +
                                   std::to_string(f.fix.value) + " (";
        // The message is printed on a failure, since the loop has no trace that would tell which
        // finding it was.
        EXPECT_NE(f.message.find(advice), std::string::npos) << f.message;
    }
    // ASSERT, because the lines below follow the pointer and would crash on a null one.
    ASSERT_NE(tape, nullptr);
    EXPECT_EQ(tape->line, 6);
    // The value is the tape's length in minutes, both sides together: 54 gives 27 a side. With 50
    // a side would have 25:00, ten seconds less than the 25:10 needed.
    EXPECT_EQ(tape->fix.value, 54);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->line, 3);
    // Asks only for a size below the one that the file sets, so the test does not depend on which
    // size the widths lead to; the loop has already compared the exact value with the message.
    EXPECT_LT(title->fix.value, 5);
}
