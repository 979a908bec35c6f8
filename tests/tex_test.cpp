// The document frame, the size commands and the seal picture, written into memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tex/tex.h"

namespace {

// A writer bound to its own buffer, so that a test can compare what was written as a string. The
// writer is given the address of `memory` when the object is built, so both have to live together.
struct Document {
    char memory[64 * 1024];
    TexWriter out;
    Document() { open_tex_memory(out, memory, sizeof memory); }
    // Copies up to the first NUL, so it relies on the writer keeping the buffer terminated, and it
    // can be called again after further writes.
    std::string text() const { return memory; }
};

// The codes 0 to 9 select LaTeX's ten sizes from the smallest to the largest. Any other code
// leaves the remembered command alone, so the size chosen last stays in force.
TEST(SizeCommands, CodesAndOutOfRange) {
    const char* const expected[] = {"\\tiny",  "\\scriptsize", "\\footnotesize", "\\small", "\\normalsize",
                                    "\\large", "\\Large",      "\\LARGE",        "\\huge",  "\\Huge"};
    Document doc;
    write_size_line(doc.out);  // nothing set yet: a lone tab
    for (int code = 0; code <= 9; ++code) {
        font_size_command(doc.out, code);
        EXPECT_STREQ(doc.out.size_text, expected[code]);
    }
    // Sets a known size first, so that the loop can show that the codes outside the range do not
    // change it.
    font_size_command(doc.out, 2);
    for (int code : {10, -1, -48, 17}) {
        font_size_command(doc.out, code);
        EXPECT_STREQ(doc.out.size_text, "\\footnotesize");
    }
    write_size_line(doc.out);
    // Only the two calls of write_size_line show up: font_size_command changes the remembered text
    // and writes nothing itself.
    EXPECT_EQ(doc.text(), "\t\r\n\t\\footnotesize\r\n");
}

// Compares the head byte for byte, CR LF included, since the rest of the document builds on it and
// TeX reads it as it stands.
TEST(DocumentFrame, HeadLines) {
    LabelData data;
    init_label_data(data);
    std::snprintf(data.title_lines[0], LINE_SIZE, "Morning");
    const CaseGeometry geometry = compute_case_geometry(CASE_NORMAL, 0, 0);
    Document doc;
    // Leaves a size behind on purpose, as an earlier document would, to show that writing the head
    // clears it.
    std::snprintf(doc.out.size_text, SIZE_TEXT_SIZE, "\\Huge");
    write_document_head(doc.out, "tape1.dat", data, geometry);
    EXPECT_EQ(doc.text(),
              "% TeX file of quarn\r\n"
              "% Ver." QUARN_VERSION "\r\n"
              "% tape1.dat\r\n"
              "%\r\n"
              "% Morning\r\n"
              "%\r\n"
              "%\r\n"
              "% \x83m\x81[\x83}\x83\x8B\x83P\x81[\x83X\r\n"  // ノーマルケース
              "\r\n"
              "\\documentstyle[a4j]{jarticle}\r\n"
              "\\pagestyle{empty}\r\n"
              "\\begin{document}\r\n"
              "\\linethickness{0.05mm}\r\n"
              "\\parindent=0mm\r\n"
              "\\setlength{\\unitlength}{1mm}\r\n"
              "\\begin{picture}(102.00,95.00)(0,0)\r\n");
    EXPECT_STREQ(doc.out.size_text, "");  // a document starts with no size

    // Two title lines, a path in the argument, texts with format characters go out unchanged.
    data.title_last = 1;
    std::snprintf(data.title_lines[0], LINE_SIZE, "%s", "");
    // The text must go in through "%s": used as the format itself, its own "%s" would make
    // snprintf look for an argument that is not there.
    std::snprintf(data.title_lines[1], LINE_SIZE, "%s", "100%s \\& {x}");
    Document two;
    write_document_head(two.out, "B:\\LABELS\\%d.DAT", data, compute_case_geometry(CASE_SLIM_NO_DATA, 0, 0));
    const std::string head = "% TeX file of quarn\r\n% Ver." QUARN_VERSION "\r\n% B:\\LABELS\\%d.DAT\r\n%\r\n% \r\n% 100%s \\& {x}\r\n";
    // Only the beginning is compared. title_last is the index of the last title line, so 1 gives
    // two of them, and the empty first one still gets its "% " line.
    EXPECT_EQ(two.text().substr(0, head.size()), head);
    EXPECT_NE(two.text().find("\r\n\\begin{picture}(102.00,75.00)(0,0)\r\n"), std::string::npos);
}

// The first call closes the card's picture and opens the one for the seals, and the second closes
// that and the document. Without a head before them, the text starts with an \end{picture}.
TEST(DocumentFrame, BetweenPicturesAndEnd) {
    struct Case {
        double width, height;
        const char* begin;
    };
    // The picture holds two seals with 2 mm between them, so its height is 2 * height + 2: 12
    // gives 26 and 10.25 gives 22.5. The last row shows that a negative height goes through the
    // same sum, 2 * -3 + 2 = -4, and that 0.125, an exact tie in binary, prints as 0.12.
    const Case cases[] = {
        {80, 12, "\\begin{picture}(80.00,26.00)(0,0)"},
        {57.5, 10.25, "\\begin{picture}(57.50,22.50)(0,0)"},
        {70, 9, "\\begin{picture}(70.00,20.00)(0,0)"},
        {0.125, -3, "\\begin{picture}(0.12,-4.00)(0,0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.begin);
        // The braces set every other setting to zero, so the result depends on the two sizes
        // alone.
        PrintSettings settings{};
        settings.seal_width = c.width;
        settings.seal_height = c.height;
        Document doc;
        write_between_pictures(doc.out, settings);
        write_document_end(doc.out);
        EXPECT_EQ(doc.text(), std::string("\\end{picture}\r\n\\vspace{2mm}\r\n\\\\\r\n%\r\n%\x83V\x81[\x83\x8B\r\n") +
                                  c.begin + "\r\n\\end{picture}\r\n\\end{document}\r\n");
    }
}

// Two seals, side A above side B: A's frame starts at 12 + 2 = 14. The text boxes are inset by 1
// mm on each side, hence 80 - 2 = 78. The mark is set in \scriptsize, so the seal's own size has
// to be written again before B's title.
TEST(SealPicture, Lines) {
    LabelData data;
    init_label_data(data);
    std::snprintf(data.title_lines[0], LINE_SIZE, "Morning");
    std::snprintf(data.title_lines[1], LINE_SIZE, "Songs");
    std::snprintf(data.nr_text, LINE_SIZE, "C");
    data.settings.seal_width = 80;
    data.settings.seal_height = 12;
    data.settings.seal_size = 4;
    Document doc;
    write_seal_picture(doc.out, data);
    EXPECT_EQ(doc.text(),
              "\t\\normalsize\r\n"
              "\t\\put(0,0){\\framebox(80.00,12.00){}}\r\n"
              "\t\\put(0,14.00){\\framebox(80.00,12.00){}}\r\n"
              "\t\\put(1.00,14.00){\\makebox(78.00,12.00)[l]{A : Morning/Songs}}\r\n"
              "\t\\scriptsize\r\n"
              "\t\\put(1.00,14.00){\\makebox(78.00,12.00)[r]{\\underline{N.R. C}}}\r\n"
              "\t\\normalsize\r\n"
              "\t\\put(1.00,0.00){\\makebox(78.00,12.00)[l]{B : Morning/Songs}}\r\n"
              "\t\\scriptsize\r\n"
              "\t\\put(1.00,0.00){\\makebox(78.00,12.00)[r]{\\underline{N.R. C}}}\r\n");

    // Out-of-range seal size: both size lines repeat the size in force.
    data.settings.seal_size = 10;
    data.settings.seal_width = 57.5;
    data.settings.seal_height = 10.25;
    // An empty mark does not drop its box: "N.R. " is still drawn, as the last check expects.
    data.nr_text[0] = '\0';
    Document small;
    // Has to come before the picture is written, because this is the size that the invalid seal
    // size falls back on.
    font_size_command(small.out, 3);
    write_seal_picture(small.out, data);
    const std::string text = small.text();
    const std::string first = "\t\\small\r\n\t\\put(0,0){\\framebox(57.50,10.25){}}\r\n";
    EXPECT_EQ(text.substr(0, first.size()), first);
    EXPECT_NE(text.find("\t\\put(0,12.25){\\framebox(57.50,10.25){}}\r\n"), std::string::npos);
    EXPECT_NE(text.find("{\\makebox(55.50,10.25)[r]{\\underline{N.R. }}}\r\n\t\\small\r\n"), std::string::npos);
}

// Counts the bytes: the first line takes 10 + 2 = 12 of the 32, and the second would need 22 more,
// so it is left out whole instead of being cut. "x" with its line end would still fit, but once
// memory_full is set nothing more is stored, so the text has no gap in the middle.
TEST(TexWriter, MemoryThatIsTooSmallKeepsOnlyWholeLines) {
    char memory[32];
    TexWriter out;
    open_tex_memory(out, memory, sizeof memory);
    write_frame_line(out, "%s", "0123456789");
    EXPECT_FALSE(out.memory_full);
    write_frame_line(out, "%s", "0123456789abcdefghij");
    EXPECT_TRUE(out.memory_full);
    write_frame_line(out, "%s", "x");
    EXPECT_STREQ(memory, "0123456789\r\n");
}

// Every box the document draws is one of the list, in the list's order: its place, size and
// text as the list has them. The document is read back as TeX reads a \put of a \makebox.
TEST(BoxedTexts, TheDocumentDrawsTheList) {
    // The counts are kept apart from the texts because the geometry depends on them as well as the
    // number of track boxes.
    struct Case {
        std::int16_t case_kind;
        std::int16_t title_last;
        int count_a, count_b;
        const char* shows;
    };
    const Case cases[] = {
        {CASE_NORMAL, 0, 3, 2, "a normal case with its data band, one title line"},
        {CASE_SLIM_NO_DATA, 1, 0, 1, "a slim case without a data band, two title lines"},
        {CASE_SLIM_DATA, 1, MAX_ENTRIES, MAX_ENTRIES, "both lists full"},
    };
    const std::regex put_box("\t\\\\put\\(([-0-9.]+),([-0-9.]+)\\)\\{\\\\makebox\\(([-0-9.]+),([-0-9.]+)\\)(\\[([lr]?)\\])?\\{(.*)\\}\\}\r");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const auto data = std::make_unique<LabelData>();
        init_label_data(*data);
        data->settings.case_kind = c.case_kind;
        data->settings.title_size = 12;  // no size: the one in force stays
        data->title_last = c.title_last;
        std::snprintf(data->title_lines[0], LINE_SIZE, "Morning");
        std::snprintf(data->title_lines[1], LINE_SIZE, "Drive");
        std::snprintf(data->title_separator, sizeof data->title_separator, "/");
        std::snprintf(data->date_text, LINE_SIZE, "1985.7.1");
        std::snprintf(data->nr_text, LINE_SIZE, "B");
        const int counts[2] = {c.count_a, c.count_b};
        for (int side = SIDE_A; side <= SIDE_B; ++side) {
            data->sides[side].count = static_cast<std::int16_t>(counts[side]);
            for (int i = 0; i < counts[side]; ++i) {
                std::snprintf(data->sides[side].entries[i].text, LINE_SIZE, "Song %c%d", side == SIDE_A ? 'a' : 'b', i);
            }
        }
        // Runs after the entries are filled in and before anything is drawn or listed, so that
        // both sides of the comparison work from the same prepared lines.
        prepare_track_lines(*data);
        // One geometry serves both the document and the list; computed from other counts, the two
        // would differ for reasons that have nothing to do with the boxes.
        const CaseGeometry geometry = compute_case_geometry(c.case_kind, data->sides[SIDE_A].count,
                                                            data->sides[SIDE_B].count);
        const auto doc = std::make_unique<Document>();
        write_document_head(doc->out, "T.DAT", *data, geometry);
        write_card_picture(doc->out, *data, geometry);
        write_between_pictures(doc->out, data->settings);
        write_seal_picture(doc->out, *data);
        write_document_end(doc->out);

        std::vector<std::string> drawn;
        const std::string text = doc->text();
        // Cuts the text at each line feed and counts on every line having one, the last included.
        // The CR stays on the line, which is why the pattern ends in \r.
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            std::smatch m;
            if (!std::regex_match(line, m, put_box)) continue;
            char row[BOX_TEXT_SIZE + 80];
            // The numbers are read back and printed again with two decimals, just as the list's
            // doubles are below, so both rows have the same precision and can be compared as
            // strings.
            std::snprintf(row, sizeof row, "%.2f %.2f %.2f %.2f [%s] %s", std::stod(m[1]), std::stod(m[2]),
                          std::stod(m[3]), std::stod(m[4]), m[6].str().c_str(), m[7].str().c_str());
            drawn.push_back(row);
        }
        const auto boxes = std::make_unique<BoxList>();
        list_boxed_texts(*data, geometry, *boxes);
        std::vector<std::string> listed;
        for (int i = 0; i < boxes->count; ++i) {
            const BoxedText& box = boxes->boxes[i];
            char row[BOX_TEXT_SIZE + 80];
            std::snprintf(row, sizeof row, "%.2f %.2f %.2f %.2f [%s] %s", box.x, box.y, box.width, box.height,
                          box.align, box.text);
            listed.push_back(row);
        }
        // One comparison covers the number of boxes, their order and their contents; a box that is
        // drawn but not listed, or listed but not drawn, fails it.
        EXPECT_EQ(drawn, listed);
    }
}

// The size in force at each text, as LaTeX has it: a size line without a valid code changes
// nothing, so the band's \small or the picture's \normalsize stays; the seals start anew.
TEST(BoxedTexts, SizeInForce) {
    // The want_ fields are size codes as in the SizeCommands test: 1 is \scriptsize, 3 \small, 4
    // \normalsize. They give the size a reader sees, which differs from the code set whenever that
    // code is not valid.
    struct Case {
        std::int16_t case_kind, title, list, seal;
        int want_title, want_track, want_seal;
        const char* shows;
    };
    // In the last row title code 10 leaves the band's \small, so 3; list code 1 is valid and takes
    // over; seal code 99 is not, so the remembered \scriptsize is written again and the seals get
    // 1. In the second row no size was ever remembered, so the seals have only the new picture's
    // \normalsize, 4.
    const Case cases[] = {
        {CASE_NORMAL, 6, 2, 5, 6, 2, 5, "every code valid"},
        {CASE_NORMAL, 10, 10, 10, 3, 3, 4, "no valid code: the band's \\small, then \\normalsize on the seals"},
        {CASE_SLIM_NO_DATA, -1, 10, 10, 4, 4, 4, "no band: the picture's \\normalsize"},
        {CASE_NORMAL, 7, 10, 10, 7, 7, 7, "the title's size carries to the list and the seals"},
        {CASE_NORMAL, 10, 1, 99, 3, 1, 1, "the list's size carries to the seals"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const auto data = std::make_unique<LabelData>();
        init_label_data(*data);
        data->settings.case_kind = c.case_kind;
        data->settings.title_size = c.title;
        data->settings.list_size = c.list;
        data->settings.seal_size = c.seal;
        // One entry on side A is enough to get a track box; its text does not matter, as only
        // kinds and sizes are checked.
        data->sides[SIDE_A].count = 1;
        const CaseGeometry geometry = compute_case_geometry(c.case_kind, 1, 0);
        const auto boxes = std::make_unique<BoxList>();
        list_boxed_texts(*data, geometry, *boxes);
        for (int i = 0; i < boxes->count; ++i) {
            const BoxedText& box = boxes->boxes[i];
            int want = 0;
            // Data fields, stamps and seal marks have fixed sizes that no setting reaches; the
            // others follow the row. There is no default, so a kind not named here would be
            // expected to have size 0.
            switch (box.kind) {
            case BOX_DATA_FIELD: want = 3; break;
            case BOX_TITLE_LINE: want = c.want_title; break;
            case BOX_SIDE_LETTER:
            case BOX_TRACK: want = c.want_track; break;
            case BOX_STAMP: want = 0; break;
            case BOX_SEAL_TITLE: want = c.want_seal; break;
            case BOX_SEAL_MARK: want = 1; break;
            }
            EXPECT_EQ(box.size, want) << "box " << i;
        }
    }
}

}  // namespace
