// quarn-studio's model: the text opened and written back, the form read from it, the edits, the
// findings with their fixes, the new tape and the tracks brought in.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "studio/model.h"

namespace {

// Reads in binary mode, so the CR LF ends and the Shift-JIS bytes arrive as they are on disk. A
// file that cannot be opened gives an empty string and no failure here.
std::string read_example(const char* name) {
    std::ifstream in(std::string(QUARN_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Only the names listed here take the round trip below, so a new example joins the test when its
// name is added.
const char* const EXAMPLES[] = {"AIRCHECK.DAT", "AUTUMN.DAT", "KIDS30.DAT", "LIVE.DAT", "MIXTAPE.DAT", "TAPE.DAT"};

// TAPE.DAT as the editor shows it, line by line (worked out from its bytes with iconv).
std::vector<std::string> tape_lines() {
    return {"% TAPE.DAT: ドライブ用テープ (road tape), recorded 2026-08",
            "% 各行の % より後はコメントです",
            "",
            "*T",
            "Road Songs",
            "夏の終わりに",
            "*D",
            "2026.08.14",
            "*A",
            "Highway Star",
            "Radar Love <r>",
            "夜のドライブ % 名曲",
            "*",
            "*B",
            "Born to Run",
            "帰り道 <c>",
            "*",
            "% 印刷設定",
            "*P",
            " n 1",
            " c 0",
            " s 3",
            " t 5",
            " a 2",
            " w 80",
            " h 12",
            "*",
            ""};
}

// The "\n" goes before each line but the first, so {"a", "b", ""} gives "a\nb\n". Line ends are LF
// alone, as in the text that open_data_text gives; CR LF belongs to the bytes only.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i > 0 ? "\n" : "") + lines[i];
    return text;
}

// Returns a reference into the inspection, which must live as long as the reference is used. With
// a temporary inspection that is until the end of the full expression, as in the source checks of
// StudioEdit. An unknown id is recorded as a failure and an empty field returned, so the test goes
// on to its other checks.
const FormField& field(const Inspection& inspection, const char* id) {
    for (const FormField& f : inspection.fields) {
        if (f.id == id) return f;
    }
    // Static, because the function returns a reference to it.
    static const FormField none;
    ADD_FAILURE() << "no field " << id;
    return none;
}

std::string span_text(const TextSpan& span) {
    return std::to_string(span.line) + ":" + std::to_string(span.start) + "-" + std::to_string(span.end);
}

}  // namespace

TEST(StudioOpen, ExamplesComeBackByteForByte) {
    for (const char* name : EXAMPLES) {
        SCOPED_TRACE(name);
        const std::string bytes = read_example(name);
        // An unreadable example would be empty bytes, and a round trip of nothing proves nothing.
        ASSERT_FALSE(bytes.empty());
        const OpenedText opened = open_data_text(bytes);
        EXPECT_FALSE(opened.read_only) << opened.reason;
        // The original bytes go in beside the text, since the text alone does not tell which code
        // or line end a line had.
        const EncodedText encoded = encode_data_text(opened.text, bytes);
        EXPECT_TRUE(encoded.ok);
        EXPECT_TRUE(encoded.bytes == bytes);
    }
    // The round trip alone would also pass with a conversion that is wrong the same way in both
    // directions; this compares the text itself with one worked out independently.
    EXPECT_EQ(open_data_text(read_example("TAPE.DAT")).text, joined(tape_lines()));
}

TEST(StudioOpen, KeepsTheBytesOfLinesLeftAlone) {
    // What the conversion would write otherwise: the IBM code 0xFA 0x4A of U+2160 (the conversion
    // writes NEC's 0x87 0x54), and "\&" read back as "&"; and a line with an LF end alone. The
    // edited line alone is new, in CR LF and with the conversion's codes.
    const std::string original = "*T\r\nA\xFA\x4A" "B\r\nRock \\& Roll\n*\r\n";
    const OpenedText opened = open_data_text(original);
    ASSERT_FALSE(opened.read_only);
    EXPECT_EQ(opened.text, "*T\nA\xE2\x85\xA0" "B\nRock & Roll\n*\n");
    EXPECT_TRUE(encode_data_text(opened.text, original).bytes == original);
    const EncodedText edited = encode_data_text("*T\nA\xE2\x85\xA0" "B\nRock & Pop \xE2\x85\xA0\n*\n", original);
    EXPECT_TRUE(edited.ok);
    EXPECT_TRUE(edited.bytes == "*T\r\nA\xFA\x4A" "B\r\nRock \\& Pop \x87\x54\r\n*\r\n");
    // An edit on TAPE.DAT changes its line and nothing else.
    const std::string tape = read_example("TAPE.DAT");
    std::vector<std::string> lines = tape_lines();
    lines[9] = "Highway Star 2";
    const EncodedText one = encode_data_text(joined(lines), tape);
    const std::string at = "Highway Star\r\n";
    std::string want = tape;
    // The searched text includes the CR LF, so the whole end of the line is matched and replaced.
    // Were it not in the file, find would give npos and replace would throw, so the test cannot
    // pass by comparing an unchanged tape.
    want.replace(want.find(at), at.size(), "Highway Star 2\r\n");
    EXPECT_TRUE(one.bytes == want);
}

TEST(StudioOpen, RefusesWhatItCannotKeep) {
    // A UTF-8 text opens for editing, as the companions read it (converted), and says that it
    // is saved as Shift-JIS: its bytes, valid CP932 by chance (E5 A4 is a double-byte code),
    // are no original lines to keep.
    const std::string utf8_bytes = "\xEF\xBB\xBF*T\r\n\xE5\xA4\x8F\r\n";
    const OpenedText utf8 = open_data_text(utf8_bytes);
    EXPECT_FALSE(utf8.read_only);
    EXPECT_EQ(utf8.text, "*T\n\xE5\xA4\x8F\n");
    EXPECT_EQ(utf8.reason, "this file is UTF-8 text, which quarn-pdf and the other companions read as converted to "
                           "Shift-JIS; saving it here writes it as that Shift-JIS data file, the one quarn reads");
    const EncodedText saved = encode_data_text(utf8.text, utf8_bytes);
    EXPECT_TRUE(saved.ok);
    EXPECT_TRUE(saved.bytes == "*T\r\n\x89\xC4\r\n");  // 夏 is 0x89C4 (iconv -t CP932)
    // Without a byte order mark, with LF ends and with UTF-8 bytes that read as CP932 too (アイ
    // is E382 A2 E382 A4, 繧｢繧､ to CP932): what is saved and typeset is the conversion, CR LF
    // on every line, never a line of the UTF-8 file kept with its own end.
    const std::string plain = "*T\n\xE3\x82\xA2\xE3\x82\xA4\n*\n";
    const OpenedText no_mark = open_data_text(plain);
    EXPECT_FALSE(no_mark.read_only);
    const EncodedText as_sjis = encode_data_text(no_mark.text, plain);
    EXPECT_TRUE(as_sjis.bytes == "*T\r\n\x83\x41\x83\x43\r\n*\r\n");  // ア 0x8341, イ 0x8343
    EXPECT_TRUE(inspect_text(no_mark.text, plain).encoded.bytes == as_sjis.bytes);
    // 0x81 0x20 on line 2, column 3: a lead byte without its second byte.
    const OpenedText broken = open_data_text("*T\r\nab\x81 c\r\n");
    EXPECT_TRUE(broken.read_only);
    EXPECT_EQ(broken.reason, "this file's bytes are not Shift-JIS (line 2, column 3: the lead byte 0x81 at byte "
                             "offset 6 is followed by 0x20, which ends no double-byte character), so it is shown "
                             "read-only and never mended on save");
    // An emoji in a track: an error at its column, nothing written.
    std::vector<std::string> lines = tape_lines();
    lines[9] = "Highway \xF0\x9F\x98\x80 Star";
    const EncodedText emoji = encode_data_text(joined(lines), read_example("TAPE.DAT"));
    EXPECT_FALSE(emoji.ok);
    EXPECT_TRUE(emoji.bytes.empty());
    ASSERT_EQ(emoji.errors.size(), 1u);
    EXPECT_EQ(emoji.errors[0].line, 10);
    EXPECT_EQ(emoji.errors[0].column, 9);
    // The form still shows it, read with the character as '?'.
    const Inspection inspection = inspect_text(joined(lines), read_example("TAPE.DAT"));
    ASSERT_EQ(inspection.sides[0].size(), 3u);
    EXPECT_EQ(inspection.sides[0][0].text, "Highway \xF0\x9F\x98\x80 Star");
    EXPECT_EQ(inspection.encoded.errors.size(), 1u);
}

TEST(StudioInspect, FormOfTape) {
    const std::string tape = read_example("TAPE.DAT");
    const Inspection inspection = inspect_text(open_data_text(tape).text, tape);
    struct Case {
        const char* id;
        const char* value;
        const char* span;
    };
    const Case cases[] = {
        {"title1", "Road Songs", "5:0-10"}, {"title2", "夏の終わりに", "6:0-6"}, {"date", "2026.08.14", "8:0-10"},
        {"bias", "", "0:0-0"},              {"nr", "", "0:0-0"},               {"source", "", "0:0-0"},
        {"numbering", "1", "20:3-4"},       {"case_kind", "0", "21:3-4"},      {"list_size", "3", "22:3-4"},
        {"title_size", "5", "23:3-4"},      {"seal_size", "2", "24:3-4"},      {"seal_width", "80", "25:3-5"},
        {"seal_height", "12", "26:3-5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(field(inspection, c.id).value, c.value);
        EXPECT_EQ(span_text(field(inspection, c.id).span), c.span);
    }
    ASSERT_EQ(inspection.sides[0].size(), 3u);
    ASSERT_EQ(inspection.sides[1].size(), 2u);
    struct Row {
        int side, row;
        const char* text;
        char align;
        const char* span;
    };
    // A track's text ends where its option block or comment begins but keeps the blank before it:
    // "Radar Love <r>" gives "Radar Love ", 11 characters, hence 11:0-11. A track without a block
    // is aligned 'l'.
    const Row rows[] = {{0, 0, "Highway Star", 'l', "10:0-12"}, {0, 1, "Radar Love ", 'r', "11:0-11"},
                        {0, 2, "夜のドライブ ", 'l', "12:0-7"}, {1, 0, "Born to Run", 'l', "15:0-11"},
                        {1, 1, "帰り道 ", 'c', "16:0-4"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const TrackRow& row = inspection.sides[r.side][static_cast<std::size_t>(r.row)];
        EXPECT_EQ(row.text, r.text);
        EXPECT_EQ(row.align, r.align);
        EXPECT_EQ(span_text(row.span), r.span);
        EXPECT_EQ(row.time, "");
        // -1 stands for no time, which keeps it apart from a time of zero seconds.
        EXPECT_EQ(row.seconds, -1);
    }
    EXPECT_TRUE(inspection.findings.empty());
    // TAPE.DAT has neither a "% tape:" line nor a track time, and the tape's text is then empty.
    EXPECT_EQ(inspection.tape_text, "");
}

TEST(StudioInspect, TimesOfMixtape) {
    const std::string mix = read_example("MIXTAPE.DAT");
    const Inspection inspection = inspect_text(open_data_text(mix).text, mix);
    const TrackRow& first = inspection.sides[0][0];
    EXPECT_EQ(first.text, "Highway Star");
    EXPECT_EQ(first.time, "6:08");
    // The time keeps the file's spelling while the seconds are worked out from it: 6 * 60 + 8 =
    // 368. The Japanese form below goes the same way, 4 * 60 + 2 = 242.
    EXPECT_EQ(first.seconds, 368);
    const TrackRow& minutes = inspection.sides[1][1];
    EXPECT_EQ(minutes.text, "月夜の散歩道");
    EXPECT_EQ(minutes.time, "4分02秒");
    EXPECT_EQ(minutes.seconds, 242);
    // The jingle's time stands in its comment: counted, not printed.
    const TrackRow& jingle = inspection.sides[1][2];
    EXPECT_EQ(jingle.text, "(ジングル) ");
    EXPECT_EQ(jingle.time, "");
    EXPECT_EQ(jingle.seconds, 20);
    EXPECT_EQ(jingle.align, 'c');
    EXPECT_TRUE(jingle.unnumbered);
    // 368+353+252+271+227+319 = 1790 s, just what a C60's side holds after 10 s of leader;
    // 285+242+20+310+238 = 1095 s.
    EXPECT_EQ(inspection.times[0].text, "29:50");
    // The limit is inclusive: a C60 side is 1800 s, less 10 s of leader 1790 s, which is 29:50
    // exactly, and a side filled to the last second still fits.
    EXPECT_EQ(inspection.times[0].fit, "fits");
    EXPECT_EQ(inspection.times[1].text, "18:15");
    EXPECT_EQ(inspection.tape_minutes, 60);
    // Named, because MIXTAPE.DAT has a "% tape: C60" line; the next test rewrites that line.
    EXPECT_TRUE(inspection.tape_named);
    EXPECT_EQ(inspection.tape_text, "C60, fits");
}

TEST(StudioInspect, FindingsOfferTheirFixes) {
    // A C46 holds 22:50 a side: side A's 29:50 runs over, and a C60 holds both.
    std::string mix = open_data_text(read_example("MIXTAPE.DAT")).text;
    // 11 is the length of "% tape: C60". If the example lost that line, find would give npos and
    // replace would throw, instead of the test going on with an unchanged text.
    mix.replace(mix.find("% tape: C60"), 11, "% tape: C46");
    const Inspection over = inspect_text(mix, "");
    // Points into over.findings, so it is valid only while over lives and is not changed.
    const TextFinding* tape_fix = nullptr;
    for (const TextFinding& f : over.findings) {
        if (f.has_fix && f.fix.kind == TextEdit::set_tape) tape_fix = &f;
    }
    ASSERT_NE(tape_fix, nullptr);
    EXPECT_EQ(tape_fix->fix_label, "name the tape C60");
    std::string mended, error;
    // A finding's fix is an ordinary TextEdit, applied by the same function as an edit made by
    // hand. The new text comes back in mended, and inspecting it again is what shows that the
    // finding is settled.
    ASSERT_TRUE(apply_edit(mix, tape_fix->fix, mended, error)) << error;
    // The line ends on both sides make sure the tape stands on a line of its own.
    EXPECT_NE(mended.find("\n% tape: C60\n"), std::string::npos);
    EXPECT_EQ(inspect_text(mended, "").tape_text, "C60, fits");

    // A title too wide for the title band: the size that fits, and after it no finding.
    std::vector<std::string> lines = tape_lines();
    lines[4] = "Road Songs for the Long Summer Drive Along the Coast";
    const Inspection wide = inspect_text(joined(lines), "");
    const TextFinding* size_fix = nullptr;
    for (const TextFinding& f : wide.findings) {
        if (f.line == 5 && f.has_fix && f.fix.field == "title_size") size_fix = &f;
    }
    ASSERT_NE(size_fix, nullptr);
    EXPECT_EQ(size_fix->fix.kind, TextEdit::set_field);
    EXPECT_EQ(size_fix->fix.field, "title_size");
    // The size itself is not pinned, only that the label names the same value that the edit sets.
    // The inspection after the edit decides whether the size was right.
    EXPECT_EQ(size_fix->fix_label, "set the title size to " + size_fix->fix.value);
    ASSERT_TRUE(apply_edit(joined(lines), size_fix->fix, mended, error)) << error;
    for (const TextFinding& f : inspect_text(mended, "").findings) EXPECT_NE(f.fix.field, "title_size") << f.message;
}

TEST(StudioEdit, ChangesOnlyItsLines) {
    // One line's difference between TAPE.DAT and the wanted text. The changes of a case are
    // applied in the order listed, and each line number counts in the text as the changes before
    // it left it.
    struct Change {
        int line;           // from 1
        // SET replaces the line, INSERT puts the text before the line that has this number at that
        // moment, and ERASE drops the line and ignores the text.
        enum { SET, INSERT, ERASE } what;
        const char* text;
    };
    struct Case {
        const char* shows;
        TextEdit edit;
        std::vector<Change> changes;
    };
    // Sides are 0 for A and 1 for B, and rows count from 0. The last two arguments are the
    // destination of a moved track; the other kinds of edit leave them at 0.
    auto edit = [](TextEdit::Kind kind, const char* field, int side, int row, const char* part, const char* value,
                   int to_side = 0, int to = 0) {
        TextEdit e;
        e.kind = kind;
        e.field = field;
        e.side = side;
        e.row = row;
        e.part = part;
        e.value = value;
        e.to_side = to_side;
        e.to = to;
        return e;
    };
    const Case cases[] = {
        {"a date replaced", edit(TextEdit::set_field, "date", 0, 0, "", "2027.01.02"), {{8, Change::SET, "2027.01.02"}}},
        {"a source added before the lists", edit(TextEdit::set_field, "source", 0, 0, "", "CD"),
         {{9, Change::INSERT, "*S"}, {10, Change::INSERT, "CD"}}},
        {"the second title line gone", edit(TextEdit::set_field, "title2", 0, 0, "", ""), {{6, Change::SET, "*"}}},
        {"a size", edit(TextEdit::set_field, "list_size", 0, 0, "", "2"), {{22, Change::SET, " s 2"}}},
        {"a track's text, its block kept", edit(TextEdit::set_track, "", 0, 1, "text", "Radar Love (live)"),
         {{11, Change::SET, "Radar Love (live) <r>"}}},
        {"a time", edit(TextEdit::set_track, "", 0, 0, "time", "4:05"), {{10, Change::SET, "Highway Star \\hfill 4:05"}}},
        {"a time before a comment", edit(TextEdit::set_track, "", 0, 2, "time", "3:00"),
         {{12, Change::SET, "夜のドライブ \\hfill 3:00 % 名曲"}}},
        {"right-aligned", edit(TextEdit::set_track, "", 0, 0, "align", "r"), {{10, Change::SET, "Highway Star <r>"}}},
        {"left again", edit(TextEdit::set_track, "", 1, 1, "align", "l"), {{16, Change::SET, "帰り道"}}},
        {"a track added", edit(TextEdit::add_track, "", 1, 0, "", "New One"), {{17, Change::INSERT, "New One"}}},
        {"a track removed", edit(TextEdit::remove_track, "", 0, 1, "", ""), {{11, Change::ERASE, ""}}},
        {"a track moved to side B", edit(TextEdit::move_track, "", 0, 0, "", "", 1, 0),
         {{10, Change::ERASE, ""}, {14, Change::INSERT, "Highway Star"}}},
        {"a tape named after the opening comments", edit(TextEdit::set_tape, "", 0, 0, "", "C46"),
         {{3, Change::INSERT, "% tape: C46"}}},
    };
    // The wanted text is made from a fresh copy of the whole tape, so a change to a line that the
    // case does not list fails the comparison too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        std::vector<std::string> want = tape_lines();
        for (const Change& change : c.changes) {
            // Found anew for each change, because an insert or erase invalidates iterators into
            // the vector.
            const auto at = want.begin() + (change.line - 1);
            if (change.what == Change::SET) *at = change.text;
            if (change.what == Change::INSERT) want.insert(at, change.text);
            if (change.what == Change::ERASE) want.erase(at);
        }
        std::string result, error;
        ASSERT_TRUE(apply_edit(joined(tape_lines()), c.edit, result, error)) << error;
        EXPECT_EQ(result, joined(want));
    }
    // Lines of other shapes: a settings line or a date with a comment keeps it; a title that ends at once
    // gets its line before its '*' line, so that the directive after it still runs; a block
    // open at the end of the file is ended before a new directive, which it would take as its
    // '*' line.
    struct Shape {
        // These inputs are not TAPE.DAT, so the whole text before and after is written out instead
        // of line changes.
        const char* text;
        TextEdit edit;
        const char* want;
    };
    const Shape shapes[] = {
        {"*P\n s 3 % small\n*\n", edit(TextEdit::set_field, "list_size", 0, 0, "", "2"), "*P\n s 2 % small\n*\n"},
        {"*T\n*\n*D\n1990\n", edit(TextEdit::set_field, "title1", 0, 0, "", "New"), "*T\nNew\n*\n*D\n1990\n"},
        {"*D\n1990 % the year\n", edit(TextEdit::set_field, "date", 0, 0, "", "1991"), "*D\n1991 % the year\n"},
        {"*A\nOne\n", edit(TextEdit::add_track, "", 1, 0, "", "Two"), "*A\nOne\n*\n*B\nTwo\n*\n"},
        {"*T\nTitle\n", edit(TextEdit::set_field, "list_size", 0, 0, "", "2"), "*T\nTitle\n*\n*P\n s 2\n*\n"},
    };
    // Thirty tracks fill the list, so "*B" may follow with no '*' line between. With one removed,
    // the list has 29 and needs that line: otherwise "*B" would be taken as its end and side B
    // would be lost.
    std::string full = "*A\n";
    for (int i = 1; i <= 30; ++i) full += "T" + std::to_string(i) + "\n";
    std::string shorter = full;
    // The line end in the search keeps it from matching T20 to T29.
    shorter.replace(shorter.find("T2\n"), 3, "");
    const std::string shapes_full[] = {full + "*B\nB1\n*\n", shorter + "*\n*B\nB1\n*\n"};
    {
        SCOPED_TRACE("a full list without its '*' line, one track fewer");
        std::string result, error;
        ASSERT_TRUE(apply_edit(shapes_full[0], edit(TextEdit::remove_track, "", 0, 1, "", ""), result, error)) << error;
        EXPECT_EQ(result, shapes_full[1]);
    }
    for (const Shape& c : shapes) {
        SCOPED_TRACE(c.text);
        std::string result, error;
        ASSERT_TRUE(apply_edit(c.text, c.edit, result, error)) << error;
        EXPECT_EQ(result, c.want);
    }
    // Read back: the value stands where the form shows it.
    std::string result, error;
    ASSERT_TRUE(apply_edit(joined(tape_lines()), edit(TextEdit::set_field, "source", 0, 0, "", "CD"), result, error));
    EXPECT_EQ(field(inspect_text(result, ""), "source").value, "CD");
    EXPECT_EQ(span_text(field(inspect_text(result, ""), "source").span), "10:0-2");
    ASSERT_TRUE(apply_edit(joined(tape_lines()), edit(TextEdit::set_track, "", 0, 0, "time", "4:05"), result, error));
    // Copied, not referenced: the inspection it lies in is a temporary that is gone after this
    // line.
    const TrackRow row = inspect_text(result, "").sides[0][0];
    // The "\hfill" and the blank before it belong to neither the text nor the time; the seconds
    // are 4 * 60 + 5 = 245.
    EXPECT_EQ(row.text, "Highway Star");
    EXPECT_EQ(row.time, "4:05");
    EXPECT_EQ(row.seconds, 245);
}

TEST(StudioEdit, RefusesWhatWouldChangeTheFile) {
    struct Case {
        TextEdit::Kind kind;
        const char* field;
        const char* part;
        int row;
        const char* value;
        const char* error;
    };
    // Most of these values would be written without trouble but read back as something else: a
    // second line, the end of a list, a comment, an option block or a time. The others are not of
    // the form their field takes, or name a track that is not there. The full message is compared,
    // as it is what the user gets to read.
    const Case cases[] = {
        {TextEdit::set_field, "date", "", 0, "a\nb", "a value is one line: a line break would make the rest another line"},
        {TextEdit::set_field, "title1", "", 0, "*new",
         "a line that begins with '*' ends the title or the track list for quarn, instead of being read as one of its "
         "lines"},
        {TextEdit::set_field, "bias", "", 0, "% x", "a line that begins with '%' is a comment for quarn, and is not read as a value"},
        {TextEdit::set_field, "list_size", "", 0, "12", "the list size is one digit, 0 to 9"},
        {TextEdit::set_field, "seal_width", "", 0, "wide", "the seal width is a number of millimetres, such as 12.5"},
        {TextEdit::set_track, "", "text", 0, "", "an empty line is skipped by quarn's reader, so the next line would be read in its place"},
        {TextEdit::set_track, "", "time", 0, "soon", "a time is m:ss, such as 4:05"},
        {TextEdit::set_track, "", "text", 5, "x", "side A has no track 6"},
        {TextEdit::set_tape, "", "", 0, "C", "a tape is named as C60: a C and its minutes"},
        {TextEdit::set_field, "title1", "", 0, "Road % Songs",
         "quarn reads a '%' after a blank as the start of a comment, so the text would end there"},
        {TextEdit::set_track, "", "text", 0, "Song <r>",
         "a line that ends in <...> has it read by quarn as its option block (alignment and numbering), not as text"},
        {TextEdit::set_track, "", "text", 0, "Song 4:05",
         "a time at the end of a track's text is read by quarn as the track's time: set it as the time instead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The side is not set, so the edits go to the default one, which the message about track 6
        // shows to be side A. Rows count from 0 and messages from 1, so row 5 is reported as track
        // 6.
        TextEdit e;
        e.kind = c.kind;
        e.field = c.field;
        e.part = c.part;
        e.row = c.row;
        e.value = c.value;
        std::string result, error;
        EXPECT_FALSE(apply_edit(joined(tape_lines()), e, result, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(StudioNew, PassesTheCheck) {
    const Inspection inspection = inspect_text(new_tape_text(), "");
    EXPECT_TRUE(inspection.encoded.ok);
    // Each finding becomes a failure with its line and message, which tells more than a wrong
    // count would.
    for (const TextFinding& f : inspection.findings) ADD_FAILURE() << f.line << ": " << f.message;
    EXPECT_EQ(field(inspection, "title1").value, "New Tape");
    EXPECT_EQ(inspection.sides[0].size(), 1u);
    EXPECT_EQ(inspection.sides[1].size(), 1u);
    EXPECT_EQ(field(inspection, "list_size").value, "3");
    // The date is today's, as a recording date is written: YYYY.MM.DD.
    const std::string date = field(inspection, "date").value;
    // Guards the two index reads below: four digits, a dot, two digits, a dot and two digits make
    // 10 characters, with dots at 4 and 7. Only this shape is checked, not the day, so a run
    // across midnight cannot fail.
    ASSERT_EQ(date.size(), 10u);
    EXPECT_EQ(date[4], '.');
    EXPECT_EQ(date[7], '.');
}

TEST(StudioImport, FillsASide) {
    // A pasted list into side B: its two lines replaced by the timed tracks, the rest kept.
    const ImportOutcome pasted = import_into_side(joined(tape_lines()), "", 1,
                                                  {{"(pasted)", "Highway Star 6:08\nRadar Love 5:53\n"}}, "");
    EXPECT_TRUE(pasted.ok);
    std::vector<std::string> want = tape_lines();
    want[14] = "Highway Star \\hfill 6:08";
    want[15] = "Radar Love \\hfill 5:53";
    EXPECT_EQ(pasted.text, joined(want));

    // A CUE sheet into a text without a title: the first track runs to the second's INDEX
    // (3:30), the last has no audio file to end it; its title and performer fill the title, and
    // a CUE sheet's source is a CD.
    const std::string cue = "PERFORMER \"The Band\"\nTITLE \"Live Album\"\nFILE \"a.wav\" WAVE\n"
                            "  TRACK 01 AUDIO\n    TITLE \"First\"\n    INDEX 01 00:00:00\n"
                            "  TRACK 02 AUDIO\n    TITLE \"Second\"\n    INDEX 01 03:30:00\n";
    const ImportOutcome sheet = import_into_side("*A\nOld\n*\n", "", 0, {{"live.cue", cue}}, "/nonexistent");
    EXPECT_TRUE(sheet.ok);
    EXPECT_EQ(sheet.text, "*T\nLive Album\nThe Band\n*S\nCD\n*A\nFirst \\hfill 3:30\nSecond\n*\n");

    // A CSV export into an empty text: one artist for every track is the album's, the album
    // names the title; durations in milliseconds, 61 000 ms = 1:01.
    const std::string csv = "Track Name,Artist Name(s),Album Name,Duration (ms)\nOne,Band,Alb,61000\nTwo,Band,Alb,120000\n";
    const ImportOutcome table = import_into_side("", "", 0, {{"list.csv", csv}}, "");
    EXPECT_TRUE(table.ok);
    EXPECT_EQ(table.text, "*T\nAlb\nBand\n*A\nOne \\hfill 1:01\nTwo \\hfill 2:00\n*\n");
    // Texts with TeX's and quarn's own characters, by the plain-text rule: the editor's text
    // converts to a data file that prints each as typed, no line a directive, a comment or an
    // option block, the album title too.
    const std::string specials = "Title,Album,Time\n*B Injected,R&B #1 ~ 50 % off,125\n"
                                 "a\\b {c} <r>,R&B #1 ~ 50 % off,3:05\n% Done,R&B #1 ~ 50 % off,60\n";
    const ImportOutcome plain = import_into_side("", "", 0, {{"list.csv", specials}}, "");
    EXPECT_TRUE(plain.ok);
    ConvertResult converted;
    ASSERT_TRUE(convert_to_data_file(plain.text, converted));
    EXPECT_EQ(converted.output,
              "*T\r\nR\\&B \\#1 \\texttt{\\char126} 50 \\symbol{37} off\r\n*\r\n*A\r\n"
              "\\symbol{42}B Injected \\hfill 2:05\r\n"
              "a\\textbackslash{}b \\{c\\} \\textless{}r\\textgreater{} \\hfill 3:05\r\n"
              "\\symbol{37} Done \\hfill 1:00\r\n*\r\n");
    // Nothing to bring in: an error, the text as it was.
    const ImportOutcome none = import_into_side("*A\nx\n*\n", "", 0, {{"(pasted)", ""}}, "");
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(none.text, "*A\nx\n*\n");
}

TEST(StudioInspect, SpansHoldTheWholeSpelling) {
    // Texts that the data file spells otherwise than --to-utf8 gives them back ("---" as "—",
    // "``" as "“", half-width kana as full-width): a field's value is the text as typed, its
    // span every character of it, and a '!' typed at its end goes at the end. The expected
    // spans are the typed lines' lengths in characters, counted by hand.
    struct Case {
        const char* line;   // as typed, on line 2 of a title and of side A's list
        const char* value;  // the title field and the row's text
        long end;           // the span's end; it starts at 0
        const char* typed;  // the value with '!' typed at its end
        const char* after;  // the line after that edit
    };
    const Case cases[] = {
        {"ﾊﾟﾗﾀﾞｲｽ･ｼﾃｨ", "ﾊﾟﾗﾀﾞｲｽ･ｼﾃｨ", 11, "ﾊﾟﾗﾀﾞｲｽ･ｼﾃｨ!", "ﾊﾟﾗﾀﾞｲｽ･ｼﾃｨ!"},
        {"Road Songs---", "Road Songs---", 13, "Road Songs---!", "Road Songs---!"},
        {"Rock -- Roll", "Rock -- Roll", 12, "Rock -- Roll!", "Rock -- Roll!"},
        {"``Quoted''", "``Quoted''", 10, "``Quoted''!", "``Quoted''!"},
        {"Track---B", "Track---B", 9, "Track---B!", "Track---B!"},
        {"Rock -- Roll % live", "Rock -- Roll ", 13, "Rock -- Roll!", "Rock -- Roll! % live"},
        {"Café ``Noir'' <r>", "Café ``Noir'' ", 14, "Café ``Noir''!", "Café ``Noir''! <r>"},
        {"Don't \"Stop\" ﾃﾞｨｽｺ", "Don't \"Stop\" ﾃﾞｨｽｺ", 18, "Don't \"Stop\" ﾃﾞｨｽｺ!", "Don't \"Stop\" ﾃﾞｨｽｺ!"},
        // The control: a text the data file spells as typed.
        {"Tom & Jerry #2 ~ ^ 100%", "Tom & Jerry #2 ~ ^ 100%", 23, "Tom & Jerry #2 ~ ^ 100%!", "Tom & Jerry #2 ~ ^ 100%!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string span = "2:0-" + std::to_string(c.end);
        const std::string title = std::string("*T\n") + c.line + "\n*\n";
        const Inspection t = inspect_text(title, "");
        EXPECT_EQ(field(t, "title1").value, c.value);
        EXPECT_EQ(span_text(field(t, "title1").span), span);
        TextEdit set;
        set.kind = TextEdit::set_field;
        set.field = "title1";
        set.value = c.typed;
        std::string result, error;
        EXPECT_TRUE(apply_edit(title, set, result, error)) << error;
        EXPECT_EQ(result, std::string("*T\n") + c.after + "\n*\n");

        const std::string list = std::string("*A\n") + c.line + "\n*\n";
        const Inspection a = inspect_text(list, "");
        ASSERT_EQ(a.sides[0].size(), 1u);
        EXPECT_EQ(a.sides[0][0].text, c.value);
        EXPECT_EQ(span_text(a.sides[0][0].span), span);
        TextEdit track;
        track.kind = TextEdit::set_track;
        track.part = "text";
        track.value = c.typed;
        EXPECT_TRUE(apply_edit(list, track, result, error)) << error;
        EXPECT_EQ(result, std::string("*A\n") + c.after + "\n*\n");
    }
}

TEST(StudioEdit, ValuesBeforeWhatTheReaderDrops) {
    // A blank before a comment or an option block stays, so that it stays one (a tab as a
    // space: the reader gives it back as the value's end); a blank before what quarn's reader
    // drops (a NUL byte) is the old value's, and goes with it.
    struct Case {
        const char* text;
        std::size_t size;
        const char* want;
        std::size_t want_size;
    };
    const Case cases[] = {
        {"*T\n\t\0\n*", 7, "*T\nNew\0\n*", 9},
        {"*T\nOld \0\n*", 10, "*T\nNew\0\n*", 9},
        {"*T\nOld % c\n*", 12, "*T\nNew % c\n*", 12},
        {"*T\nOld\t% c\n*", 12, "*T\nNew % c\n*", 12},
        {"*T\n\t% tape: C60\n*", 17, "*T\nNew % tape: C60\n*", 20},
    };
    for (const Case& c : cases) {
        const std::string text(c.text, c.size);
        SCOPED_TRACE(text);
        TextEdit set;
        set.kind = TextEdit::set_field;
        set.field = "title1";
        set.value = "New";
        std::string result, error;
        EXPECT_TRUE(apply_edit(text, set, result, error)) << error;
        EXPECT_EQ(result, std::string(c.want, c.want_size));
    }
}

TEST(StudioImport, AddsToASide) {
    // Tracks added after a side's own: side B of TAPE.DAT keeps its two and takes the pasted
    // ones after them, before its '*' line.
    const ImportOutcome pasted = import_into_side(joined(tape_lines()), "", 1,
                                                  {{"(pasted)", "Tom & Jerry 6:08\nCafé ``Noir'' 5:53\n"}}, "", true);
    EXPECT_TRUE(pasted.ok);
    std::vector<std::string> want = tape_lines();
    want.insert(want.begin() + 16, {"Tom \\& Jerry \\hfill 6:08", "Café ``Noir'' \\hfill 5:53"});
    EXPECT_EQ(pasted.text, joined(want));

    struct Case {
        const char* shows;
        std::string text;
        std::string list;
        bool ok;
        std::string want;
    };
    std::string full = "*A\n", almost = "*A\n";
    for (int i = 1; i <= 30; ++i) full += "T" + std::to_string(i) + "\n";
    for (int i = 1; i <= 29; ++i) almost += "T" + std::to_string(i) + "\n";
    const Case cases[] = {
        {"a list that runs to the end of the file", "*A\nOne", "Two 1:00\n", true, "*A\nOne\nTwo \\hfill 1:00"},
        {"a side without tracks: a new list", "*T\nX\n*\n", "Two 1:00\n", true, "*T\nX\n*\n*A\nTwo \\hfill 1:00\n*\n"},
        {"room for one of two", almost + "*\n", "One 1:00\nTwo 2:00\n", true, almost + "One \\hfill 1:00\n*\n"},
        {"a full side: no room", full + "*\n", "One 1:00\n", false, full + "*\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const ImportOutcome outcome = import_into_side(c.text, "", 0, {{"(pasted)", c.list}}, "", true);
        EXPECT_EQ(outcome.ok, c.ok) << ::testing::PrintToString(outcome.messages);
        EXPECT_EQ(outcome.text, c.want);
    }
}

TEST(StudioEdit, NothingGoesAfterACtrlZ) {
    // quarn stops reading at a Ctrl-Z byte: a value that would stand after it is refused, with
    // the line of the byte; one on a line before it is set.
    struct Case {
        const char* text;
        const char* field;
        const char* value;
        const char* error;  // "" when the edit is made
        const char* want;
    };
    const Case cases[] = {
        {"*T\nA\n*\n\x1a\n", "title_size", "4",
         "quarn stops reading at the Ctrl-Z byte (0x1A) on line 4, and the value would stand after it: remove that "
         "byte first", ""},
        {"*T\nA\x1a\n", "date", "2027.01.02",
         "quarn stops reading at the Ctrl-Z byte (0x1A) on line 2, and the value would stand after it: remove that "
         "byte first", ""},
        {"*T\nA\n*\n*P\n t 5\n*\n\x1a", "title_size", "4", "", "*T\nA\n*\n*P\n t 4\n*\n\x1a"},
        {"*T\nA\n*\n\x1a", "title1", "B", "", "*T\nB\n*\n\x1a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        TextEdit e;
        e.kind = TextEdit::set_field;
        e.field = c.field;
        e.value = c.value;
        std::string result, error;
        EXPECT_EQ(apply_edit(c.text, e, result, error), c.error[0] == '\0');
        EXPECT_EQ(error, c.error);
        if (c.error[0] == '\0') {
            EXPECT_EQ(result, c.want);
        }
    }
}
