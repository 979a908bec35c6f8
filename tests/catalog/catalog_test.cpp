// quarn-catalog's library: the texts as shown, HTML and CSV escaping, links, the policy's hashes,
// the tapes as read, and the CSV records of a whole catalogue.
#include <gtest/gtest.h>

#include <string>

#include "catalog/catalog.h"

namespace {

// The text with each piece that pLaTeX cannot print in brackets.
std::string marked(const ShownText& text) {
    // Pieces are joined with nothing between them, so the brackets show where one piece ends and
    // the next begins: a plain "a", a troubled pair of katakana and a plain "z" give "a[..]z". Two
    // troubled pieces side by side give "[..][..]", which is how the table tells one piece of two
    // characters from two pieces of one.
    std::string out;
    // A piece counts as plain when its trouble is a null pointer; an empty reason would still be
    // bracketed.
    for (const TextPiece& piece : text.pieces) out += piece.trouble == nullptr ? piece.text : "[" + piece.text + "]";
    return out;
}

// The first reason given, or "".
std::string first_trouble(const ShownText& text) {
    // Later reasons are not looked at, so a row can check one reason only; further troubled pieces
    // still show up as brackets in marked(). The reason is copied into the returned string, so the
    // result does not depend on the text staying alive.
    for (const TextPiece& piece : text.pieces) {
        if (piece.trouble != nullptr) return piece.trouble;
    }
    return "";
}

// Compared word for word with the library's reason, so a new wording there has to be made here
// too, and also in the two CSV tests, which write the sentence out inside their expected records.
const char KANA[] = "half-width katakana: pLaTeX cannot print it; write it full-width";
// Serves both the stray single bytes and a lead byte that has no second byte; the byte shown in
// brackets tells the rows apart.
const char INVALID[] = "a byte that is no Shift-JIS character";

// The input is Shift-JIS and the expected text UTF-8, so one character has different bytes on the
// two sides: 0x83 0x5C goes in and E3 82 BD comes out. Some literals are split in two, as in
// "\xA9" "es", because a hex escape in C++ swallows each hex digit that follows it.
TEST(ShowText, MarkupShownPlainlyAndUnprintableMarked) {
    struct Case {
        // Passed as a C string, so a row cannot hold a NUL byte.
        const char* sjis;
        const char* shown;
        // "" demands that no piece has any trouble.
        const char* trouble;
        const char* shows;
    };
    // The backslash has to be looked for by character and not by byte: in 0x83 0x5C followed by
    // "\&", the 0x5C belongs to the katakana, so only the next backslash starts a command. For
    // 0x81 0x7F the second byte cannot complete a character, so the lead byte becomes one piece
    // and 0x7F another. An unknown command loses its braces but keeps its name, so "\foo{x}" shows
    // as "\foox".
    const Case cases[] = {
        {"Rock \\& Roll", "Rock & Roll", "", "an escaped special"},
        {"\\#1 \\$5 \\_x \\{y\\} 50\\%", "#1 $5 _x {y} 50%", "", "every escaped special"},
        {"\\textbf{Live} at Hall", "Live at Hall", "", "a font command's argument"},
        {"\\textit {Live}", "Live", "", "a blank after the command word"},
        {"{\\bf Live} at", "Live at", "", "a declaration in a group"},
        {"\\small Side", "Side", "", "a size declaration"},
        {"\\,\\,Intro", "Intro", "", "the thin-space prefix at the start"},
        {"A\\,B\\ C~D", "A B C D", "", "spacing commands as blanks"},
        {"a\\\\b", "a b", "", "a line break as a blank"},
        {"Highway Star \\hfill 6:08", "Highway Star 6:08", "", "a stretch as a blank, runs of blanks as one"},
        {"neg\\!ative", "negative", "", "a negative thin space"},
        {"\\textbackslash{} \\^{}\\~{} x\\ldots", "\\ ^~ x\xE2\x80\xA6", "", "symbol commands"},
        {"\\foo{x}", "\\foox", "", "an unknown command kept as written"},
        {"a\\", "a\\", "", "a backslash at the end"},
        {"  padded  ", "padded", "", "blanks at both ends"},
        {"<script>alert(1)</script>", "<script>alert(1)</script>", "", "markup of the web is just text"},
        {"\x83\x5C\\&", "\xE3\x82\xBD&", "", "a second byte 0x5C is no backslash"},
        {"\x83\x5C{}", "\xE3\x82\xBD", "", "braces after such a character are braces"},
        {"a\xB6\xC0z", "a[\xEF\xBD\xB6\xEF\xBE\x80]z", KANA, "half-width katakana, one piece"},
        {"\x87\x40", "\xE2\x91\xA0", "", "a circled digit: it prints through quarn's font map"},
        {"\x87\x90", "[\xE2\x89\x92]", "an NEC special character, outside JIS X 0208: pLaTeX cannot print it",
         "NEC's nearly-equal sign, which has no glyph through the font map"},
        {"\xFA\x40", "[\xE2\x85\xB0]", "an IBM extension, outside JIS X 0208: pLaTeX cannot print it",
         "an IBM extension"},
        {"\xED\x40", "[\xE7\xBA\x8A]", "an NEC-selected IBM extension, outside JIS X 0208: pLaTeX cannot print it",
         "an NEC-selected IBM extension"},
        {"x\x80", "x[\\x80]", INVALID, "the byte 0x80"},
        {"x\xA0", "x[\\xA0]", INVALID, "the byte 0xA0"},
        {"x\xFD", "x[\\xFD]", INVALID, "the byte 0xFD"},
        {"x\x81", "x[\\x81]", INVALID, "a lead byte at the end"},
        {"\x81\x7F" "a", "[\\x81][\\x7F]a", INVALID, "a lead byte before no second byte, then DEL"},
        {"a\tb", "a b", "", "a tab"},
        {"a\x01" "b", "a[\\x01]b", "a control byte", "a control byte"},
        {"\x85\x40", "[\\x85\\x40]", "a code that holds no character: pLaTeX cannot print it", "an unassigned code"},
        {"\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC", "", "kanji"},
        {"Dvo\\v{r}\\'{a}k", "Dvo\xC5\x99\xC3\xA1k", "", "the converter's accents, by the shared table"},
        {"Chansons fran\\c{c}aises", "Chansons fran\xC3\xA7" "aises", "", "a cedilla"},
        {"Les Champs-\\'{E}lys\\'{e}es", "Les Champs-\xC3\x89lys\xC3\xA9" "es", "", "a capital's accent"},
        {"Mot\\\"orhead Se\\~norita", "Mot\xC3\xB6rhead Se\xC3\xB1orita", "", "accents without braces"},
        {"Stra{\\ss}e \\AA{}x", "Stra\xC3\x9F" "e \xC3\x85x", "", "symbol commands of the table"},
        {"A --- B -- C ``q''", "A \xE2\x80\x94 B \xE2\x80\x93 C \xE2\x80\x9Cq\xE2\x80\x9D", "", "dashes and quotes"},
        {"\\textless{}a\\textgreater{}\\textbar{}100\\symbol{37}", "<a>|100%", "", "the converter's escapes"},
        {"\x93\x8C\\'{e}", "\xE6\x9D\xB1\xC3\xA9", "", "a spelling after a kanji"},
        {"", "", "", "empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const ShownText shown = show_text(c.sjis);
        EXPECT_EQ(marked(shown), c.shown);
        // The helper returns a std::string, so this compares characters and not the addresses of
        // two C strings.
        EXPECT_EQ(first_trouble(shown), c.trouble);
    }
}

// File names come in either encoding, and one name has to be shown the same way whichever it was
// written in.
TEST(ShownName, Utf8AsItIsShiftJisConverted) {
    EXPECT_EQ(shown_name("tapes/\xE3\x83\x86.DAT"), "tapes/\xE3\x83\x86.DAT");
    // 0x83 cannot begin a UTF-8 character, so these bytes are read as Shift-JIS; the result equals
    // that of the line above.
    EXPECT_EQ(shown_name("tapes/\x83\x65.DAT"), "tapes/\xE3\x83\x86.DAT");
    // A name is not LaTeX text: its braces and backslash stay, where show_text would drop or
    // interpret them.
    EXPECT_EQ(shown_name("{a}\\b.DAT"), "{a}\\b.DAT");
    // 0xFF fits neither encoding and is shown as the four characters \xFF, so the name stays
    // recognisable.
    EXPECT_EQ(shown_name("x\xFF.DAT"), "x\\xFF.DAT");
    // This changes the encoding alone; commands and braces come through untouched.
    EXPECT_EQ(converted_text("{\\textbf{\x83\x65}}"), "{\\textbf{\xE3\x83\x86}}");
}

TEST(EscapeHtml, EverySpecialCharacter) {
    struct Case {
        const char* text;
        const char* escaped;
    };
    // A text that already looks like an entity is escaped again, "&amp;" to "&amp;amp;", so that
    // the page shows it as it was typed. An ampersand must therefore not be escaped after the
    // other characters, or the "&" of a fresh "&lt;" would be escaped as well. The bytes of the
    // two kanji pass unchanged.
    const Case cases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"\"><img src=x onerror=alert(1)>", "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;"},
        {"Rock & Roll", "Rock &amp; Roll"},
        {"it's", "it&#39;s"},
        {"&amp;", "&amp;amp;"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(escape_html(c.text), c.escaped);
    }
}

TEST(CsvField, QuotedAndFormulasNeutralised) {
    struct Case {
        std::string text;
        std::string field;
        const char* shows;
    };
    // Quoting and the apostrophe are separate rules. A comma, a double quote or a line end
    // anywhere asks for quotes; a formula character asks for an apostrophe and quotes, but only in
    // first place, so "a=b" stays bare and "-5" becomes "'-5" in quotes. A carriage return falls
    // under both: inside a text it only brings quotes, at the start the apostrophe too. The
    // full-width signs are three bytes long in UTF-8, so looking at the first byte alone would not
    // find them.
    const Case cases[] = {
        {"plain", "plain", "nothing to do"},
        {"", "", "empty"},
        {"a,b", "\"a,b\"", "a comma"},
        {"say \"hi\"", "\"say \"\"hi\"\"\"", "double quotes doubled"},
        {"two\nlines", "\"two\nlines\"", "a line feed"},
        {"cr\rhere", "\"cr\rhere\"", "a carriage return"},
        {"=1+2", "\"'=1+2\"", "an equals sign"},
        {"+81 3", "\"'+81 3\"", "a plus sign"},
        {"-5", "\"'-5\"", "a minus sign"},
        {"@SUM(A1)", "\"'@SUM(A1)\"", "an at sign"},
        {"\tx", "\"'\tx\"", "a tab"},
        {"\rx", "\"'\rx\"", "a carriage return first"},
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"", "a formula with quotes"},
        {"\xEF\xBC\x9D" "1", "\"'\xEF\xBC\x9D" "1\"", "a full-width equals sign"},
        {"\xEF\xBC\x8D" "1", "\"'\xEF\xBC\x8D" "1\"", "a full-width minus sign"},
        {"a=b", "a=b", "an equals sign inside"},
        {"1992.02.03", "1992.02.03", "a date"},
        {"'quoted'", "'quoted'", "an apostrophe first is no formula"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(csv_field(c.text), c.field);
    }
}

TEST(RelativeLink, RelativeAndPercentEncoded) {
    struct Case {
        const char* target;
        const char* page_directory;
        const char* link;
    };
    // The link leads from the page's directory to the target: from "site" to "tapes/x.png" is one
    // step up and then down. Dots are resolved first, so "./a/../b.png" becomes "b.png". The colon
    // is encoded because a browser would read a name that starts "javascript:" as a scheme, and
    // '%' because "%41" would otherwise be decoded to "A". Slashes between directories stay.
    const Case cases[] = {
        {"TAPE.png", ".", "TAPE.png"},
        {"out/TAPE.png", "out", "TAPE.png"},
        {"tapes/x.png", "site", "../tapes/x.png"},
        {"tapes/A B#1?.png", ".", "tapes/A%20B%231%3F.png"},
        {"javascript:alert(1).png", ".", "javascript%3Aalert%281%29.png"},
        {"%41&\".png", ".", "%2541%26%22.png"},
        {"\xE3\x83\x86.png", ".", "%E3%83%86.png"},
        {"./a/../b.png", ".", "b.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(relative_link(c.target, c.page_directory), c.link);
    }
}

// Turns the raw digest bytes into lower-case digits, high half first, so that 0xE3 gives "e3" and
// a failure prints something readable.
std::string hex(const std::string& bytes) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        // Without the cast a byte above 0x7F could be a negative char, and the shift would give a
        // negative index.
        out += DIGITS[static_cast<unsigned char>(c) >> 4];
        out += DIGITS[static_cast<unsigned char>(c) & 0x0F];
    }
    return out;
}

TEST(Sha256, KnownDigestsAtThePaddingEdges) {
    struct Case {
        std::string message;
        const char* digest;
    };
    // SHA-256 works on blocks of 64 bytes and adds one byte 0x80 and an 8-byte length. With 55
    // bytes that is 55 + 1 + 8 = 64, exactly one block; with 56 it is 65, so the padding spills
    // into a second. 64 bytes fill a block and leave the padding one of its own, and 65 begin a
    // second block with data.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {std::string(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
    };
    for (const Case& c : cases) {
        // The rows of one repeated letter differ by length alone. Two rows have 56 bytes, so there
        // the digest in the failure tells which one it is.
        SCOPED_TRACE(c.message.size());
        EXPECT_EQ(hex(sha256(c.message)), c.digest);
    }
}

// One byte left over gives two characters and "==", two bytes give three and "=", three bytes need
// no padding. For "f", 0x66 splits into 011001 and 10 filled up with zeros, 25 and 32, which are
// 'Z' and 'g'.
TEST(Base64, Rfc4648Vectors) {
    const char* const cases[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},      {"foo", "Zm9v"},
                                    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(base64(c[0]), c[1]);
    }
    // The source is made from the 32 raw digest bytes and not from their hex form: the digest of
    // "abc" starts ba 78 16, which is "ungW" in Base64. The single quotes are part of the source
    // as a policy writes it.
    EXPECT_EQ(csp_hash_source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
}

// A tape whose texts a spreadsheet or a page would misread: a formula, a comma and quotes in
// the titles, an unnumbered track that starts with a minus, half-width katakana.
const char HOSTILE_TAPE[] =
    "*T\r\n=cmd|' /C calc'!A0\r\nSide, \"two\"\r\n*D\r\n1994.07.30\r\n"
    "*A\r\nOne\r\n-Two <\\>\r\n*\r\n*B\r\n\xB6\xC0\r\n*\r\n*P\r\n n 1\r\n*\r\n";

Tape read_named(const std::string& bytes, const char* name) {
    Tape tape;
    LoadFailure failure;
    // A function that returns a value cannot use ASSERT, so after a failure the caller goes on
    // with whatever the tape holds; the reason is printed to explain what follows.
    EXPECT_TRUE(read_tape(bytes, tape, failure)) << failure.reason;
    // read_tape sees only bytes, so the name that the records and the page show has to be set
    // afterwards.
    tape.name = name;
    return tape;
}

TEST(CatalogueCsv, OneRecordPerTape) {
    const std::vector<Tape> tapes = {read_named(HOSTILE_TAPE, "t.dat")};
    // A side's tracks share one cell, parted by a line feed, while records end in CR LF. The cell
    // "1. One", "-Two" is quoted for its line feed but gets no apostrophe, since the minus is not
    // its first character. The tape sets no case kind, so the name of the normal case appears, and
    // fields without a value stay empty between their commas.
    const std::string want =
        "\xEF\xBB\xBF"
        "File,Title 1,Title 2,Date,Bias,N.R.,Source,Case,Tracks A,Tracks B,Time A,Time B,Tape,Side A,Side B,Preview,"
        "PDF,Cannot print\r\n"
        "t.dat,\"'=cmd|' /C calc'!A0\",\"Side, \"\"two\"\"\",1994.07.30,,,,"
        "\xE3\x83\x8E\xE3\x83\xBC\xE3\x83\x9E\xE3\x83\xAB\xE3\x82\xB1\xE3\x83\xBC\xE3\x82\xB9,"  // ノーマルケース
        "2,1,,,,\"1. One\n-Two\",1. \xEF\xBD\xB6\xEF\xBE\x80,,,"
        "\xEF\xBD\xB6\xEF\xBE\x80 (half-width katakana: pLaTeX cannot print it; write it full-width)\r\n";
    EXPECT_EQ(catalogue_csv(tapes, false), want);
}

TEST(CatalogueCsv, OneRecordPerTrack) {
    const std::vector<Tape> tapes = {read_named(HOSTILE_TAPE, "t.dat")};
    // Each track's record repeats the file and the titles, so that it can be sorted or filtered by
    // itself.
    const std::string titles = "t.dat,\"'=cmd|' /C calc'!A0\",\"Side, \"\"two\"\"\",";
    // Row counts the tracks, Number holds what is printed: the second track is row 2 with an empty
    // number. Its minus now begins a field and so gets the apostrophe that the record per tape did
    // not need.
    const std::string want = "\xEF\xBB\xBF"
                             "File,Title 1,Title 2,Side,Row,Number,Track,Time,Cannot print\r\n" +
                             titles + "A,1,1.,One,,\r\n" + titles + "A,2,,\"'-Two\",,\r\n" + titles +
                             "B,1,1.,\xEF\xBD\xB6\xEF\xBE\x80,,\xEF\xBD\xB6\xEF\xBE\x80 (half-width katakana: pLaTeX "
                             "cannot print it; write it full-width)\r\n";
    EXPECT_EQ(catalogue_csv(tapes, true), want);
}

TEST(ReadTape, WhatQuarnPrints) {
    // Numbering 2: no numbers; one title line; the case kind's name from the layout module.
    const Tape plain = read_named("*T\r\nOne\r\n*\r\n*A\r\nx\r\ny\r\n*\r\n*P\r\n n 2\r\n c 2\r\n*\r\n", "p.dat");
    EXPECT_EQ(plain.title_count, 1);
    EXPECT_EQ(marked(plain.title_lines[0]), "One");
    // ASSERT, because the next lines index the list and would read past the end of a shorter one.
    ASSERT_EQ(plain.sides[SIDE_A].size(), 2u);
    EXPECT_EQ(plain.sides[SIDE_A][0].number, "");
    EXPECT_EQ(marked(plain.sides[SIDE_A][1].text), "y");
    EXPECT_EQ(plain.case_name, "\xE3\x82\xB9\xE3\x83\xAA\xE3\x83\xA0\xE3\x82\xB1\xE3\x83\xBC\xE3\x82\xB9"
                               "(\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF\xE6\xAC\x84\xE3\x81\xAA\xE3\x81\x97)");
    // The file is plain ASCII, which is valid UTF-8 too, and still does not count as converted
    // from UTF-8.
    EXPECT_FALSE(plain.from_utf8);

    // A later list with fewer lines counts only its own; a '*' title line is the title.
    const Tape relisted = read_named("*A\r\na\r\nb\r\nc\r\n*\r\n*A\r\nd\r\n*\r\n*T\r\n*\r\n", "r.dat");
    ASSERT_EQ(relisted.sides[SIDE_A].size(), 1u);
    // No settings block here, so this is the numbering that applies by default.
    EXPECT_EQ(relisted.sides[SIDE_A][0].number, "1.");
    EXPECT_EQ(marked(relisted.sides[SIDE_A][0].text), "d");
    EXPECT_EQ(marked(relisted.title_lines[0]), "*");

    // A UTF-8 text reads as quarn-convert converts it.
    const Tape utf8 = read_named("*T\n\xE3\x83\x86\xE3\x83\xBC\xE3\x83\x97\nB\n", "u.txt");
    EXPECT_TRUE(utf8.from_utf8);
    EXPECT_EQ(utf8.title_count, 2);
    EXPECT_EQ(marked(utf8.title_lines[0]), "\xE3\x83\x86\xE3\x83\xBC\xE3\x83\x97");
    EXPECT_EQ(marked(utf8.title_lines[1]), "B");
}

TEST(ReadTape, SideTimesAndTheTape) {
    struct Case {
        const char* data;
        const char* time_a;
        const char* time_b;
        const char* tape;
        const char* shows;
    };
    // Times add up per side: 4:00 + 3:30 = 7:30. One line without a time turns the sum into "at
    // least", but a line of blanks is a spacer and is not counted as untimed. Against the named
    // C46, 23:50 - 22:50 leaves side A 1:00 over. A side without any time gives an empty text.
    const Case cases[] = {
        {"*A\r\nOne 4:00\r\nTwo 3:30\r\n*\r\n*B\r\nThree 5:00\r\n*\r\n", "7:30", "5:00", "C46, fits",
         "every line timed: the shortest tape"},
        {"*A\r\nOne 4:00\r\n*\r\n*B\r\nThree 5:00\r\nFour\r\n*\r\n", "4:00", "at least 5:00, 1 untimed",
         "C46, not every line timed", "an untimed line: never \"fits\""},
        {"% tape: C46\r\n*A\r\nLong 23:00\r\n  \r\nMore 0:50 <r>\r\n*\r\n", "23:50", "",
         "C46, side A 1:00 over", "a named tape (a side holds 22:50), a spacer, a time before an option block"},
        {"*A\r\nInterlude % 0:45\r\n*\r\n", "0:45", "", "C46, fits", "a time in the inline comment"},
        {"*A\r\nOne\r\n*\r\n", "", "", "", "no time anywhere: no tape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const Tape tape = read_named(c.data, "t.dat");
        EXPECT_EQ(side_time_text(tape.times[SIDE_A]), c.time_a);
        EXPECT_EQ(side_time_text(tape.times[SIDE_B]), c.time_b);
        EXPECT_EQ(tape_text(tape), c.tape);
    }
    const Tape tape = read_named("*A\r\nOne 4:00\r\nTwo\r\n*\r\n", "t.dat");
    // Seconds, 4 x 60; a line without a time holds NO_TIME, so it is told apart from one with a
    // time.
    EXPECT_EQ(tape.sides[SIDE_A][0].seconds, 240);
    EXPECT_EQ(tape.sides[SIDE_A][1].seconds, NO_TIME);
}

TEST(ReadTape, Utf8TextThatDoesNotConvert) {
    // Lines of 256 bytes, one more than quarn reads at once: a warning each.
    std::string long_lines;
    for (int i = 0; i < 20; ++i) long_lines += std::string(256, 'x') + "\n";
    struct Case {
        std::string file;
        long line, column;
        const char* shows;
    };
    // Each long line has 256 letters and a line feed, so substr(257) drops exactly one and leaves
    // 19. However many warnings come before it, the character that stops the conversion has to be
    // the failure reported, with its own line and column and the same reason.
    const Case cases[] = {
        {"*T\nx\xF0\x9F\x98\x80\n", 2, 2, "the character's place"},
        {"\xEF\xBB\xBF" + long_lines.substr(257) + "\xF0\x9F\x98\x80\n", 20, 1, "after 19 warned lines"},
        {"\xEF\xBB\xBF" + long_lines + "\xF0\x9F\x98\x80\n", 21, 1, "after 20, as many as are listed"},
        {"\xEF\xBB\xBF" + long_lines + long_lines + "\xF0\x9F\x98\x80\n", 41, 1, "after 40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        Tape tape;
        LoadFailure failure;
        EXPECT_FALSE(read_tape(c.file, tape, failure));
        EXPECT_EQ(failure.line, c.line);
        EXPECT_EQ(failure.column, c.column);
        EXPECT_EQ(failure.reason,
                  "a UTF-8 text that quarn-convert cannot convert: U+1F600 '\xF0\x9F\x98\x80' (GRINNING FACE) has no "
                  "Shift-JIS form; leave it out or write it with other characters");
    }
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search goes on one character after each hit, so overlapping matches would count too:
    // "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(CataloguePage, HostileTextsEscaped) {
    // Each ends in a letter: a line that ends in '>' loses its end to quarn's option block.
    Tape tape = read_named("*T\r\n<script>alert(1)</script>!\r\n\"><img src=x onerror=alert(2)>!\r\n"
                           "*A\r\n</td></tr></table><b>x\r\n*\r\n",
                           "<evil>.dat");
    // The double quote in the name would end an HTML attribute early if it went in as it is.
    tape.preview = "a\"b.png";
    const std::string page = catalogue_page({tape}, ".");
    // An exact count fails both when the page's own element is missing and when a tape's text adds
    // another.
    EXPECT_EQ(count(page, "<script"), 1u);   // the page's own
    EXPECT_EQ(count(page, "<img"), 1u);      // the preview's
    EXPECT_EQ(count(page, "<table"), 1u);
    EXPECT_EQ(count(page, "<b>"), 0u);
    EXPECT_EQ(count(page, "&lt;script&gt;alert(1)&lt;/script&gt;!"), 1u);
    EXPECT_EQ(count(page, "&quot;&gt;&lt;img src=x onerror=alert(2)&gt;!"), 1u);
    EXPECT_EQ(count(page, "&lt;/td&gt;&lt;/tr&gt;&lt;/table&gt;&lt;b&gt;x"), 1u);
    // The same page escapes in two ways: the quote in a link is percent-encoded as %22, while the
    // tape's name in the alternative text gets HTML entities.
    EXPECT_EQ(count(page, "<a class=\"png\" href=\"a%22b.png\"><img src=\"a%22b.png\" alt=\"preview of &lt;evil&gt;.dat\""),
              1u);
    EXPECT_EQ(count(page, "default-src 'none'; img-src 'self'; style-src 'sha256-"), 1u);
}

}  // namespace
