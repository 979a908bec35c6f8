// quarn-import's readers, split and data file, on sources written here byte by byte; every
// expected track, time and line worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import.h"

namespace {

std::string bytes(const char* text, std::size_t size) { return std::string(text, size); }
#define BYTES(literal) bytes(literal, sizeof literal - 1)

// The tracks as "SIDE|NUMBER|TITLE|ARTIST|SECONDS" lines, '-' for no side.
std::string shown(const TrackList& list) {
    std::string out;
    for (const Track& t : list.tracks) {
        out += t.side == SIDE_A ? "A" : t.side == SIDE_B ? "B" : "-";
        out += "|" + std::to_string(t.number) + "|" + t.title + "|" + t.artist + "|" + std::to_string(t.seconds) + "\n";
    }
    return out;
}

// The diagnostics as "LINE:skipped|kept" words.
std::string lines_of(const TrackList& list) {
    std::string out;
    for (const Diagnostic& d : list.diagnostics)
        out += std::to_string(d.line) + (d.skipped ? ":skipped " : ":kept ");
    return out;
}

TEST(PastedList, OneLineEach) {
    struct Case {
        std::string line;
        std::string want;   // shown(), empty when the line is left out
        const char* shows;
    };
    const Case cases[] = {
        {"1. Highway Star 4:32", "-|1|Highway Star||272\n", "number and dot, time at the end"},
        {"01 - Radar Love (5:53)", "-|1|Radar Love||353\n", "padded number and dash, bracketed time"},
        {"Born to Run \xE2\x80\x93 4:31", "-|0|Born to Run||271\n", "en dash before the time, no number"},
        {"Born to Run\t4:31", "-|0|Born to Run||271\n", "a tab before the time"},
        {"A1 Silver Rails 4:45", "A|1|Silver Rails||285\n", "side and number"},
        {"B3 Last Exit 5:10", "B|3|Last Exit||310\n", "side B"},
        {"\xEF\xBC\x91\xEF\xBC\x8E \xE9\xA2\xA8 \xEF\xBC\x94\xEF\xBC\x9A\xEF\xBC\x93\xEF\xBC\x92",
         "-|1|\xE9\xA2\xA8||272\n", "full-width digits, dot and colon: \xEF\xBC\x91\xEF\xBC\x8E \xE9\xA2\xA8 4:32"},
        {"2. \xE5\xB8\xB0\xE3\x82\x8A\xE9\x81\x93 4\xE5\x88\x86" "32\xE7\xA7\x92",
         "-|2|\xE5\xB8\xB0\xE3\x82\x8A\xE9\x81\x93||272\n", "4\xE5\x88\x86" "32\xE7\xA7\x92"},
        {"3. Coastline 4'32\"", "-|3|Coastline||272\n", "4'32\""},
        {"4. Long Suite 1:02:03", "-|4|Long Suite||3723\n", "h:mm:ss"},
        {"5. Untimed", "-|5|Untimed||-1\n", "a number alone is enough"},
        {"99 Luftballons 3:52", "-|0|99 Luftballons||232\n", "an unpadded number without a dash is the title's"},
        {"Mr. Blue Sky 5:03", "-|0|Mr. Blue Sky||303\n", "a dot in the title stays"},
        {"Tracklist", "", "no number and no time: left out"},
        {"Total 41:20", "", "a total is no track"},
        {"4:32", "", "a time without a title"},
        {"Song 4:99", "", "not a time: seconds past 59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const TrackList list = parse_text_list(c.line + "\n", "list.txt");
        EXPECT_EQ(shown(list), c.want);
        EXPECT_EQ(lines_of(list), c.want.empty() ? "1:skipped " : "");
    }
}

TEST(PastedList, SideHeadingsAndEncodings) {
    const std::string sjis_list = BYTES("A\x96\xCA\r\n1. \x95\x97 3:00\r\nB\x96\xCA\r\n1. \x8C\x8E 2:00\r\n");  // A面 風 / B面 月
    const TrackList from_sjis = parse_text_list(sjis_list, "l.txt");
    EXPECT_EQ(shown(from_sjis), "A|1|\xE9\xA2\xA8||180\nB|1|\xE6\x9C\x88||120\n");
    EXPECT_TRUE(from_sjis.sides_given);
    const TrackList headings = parse_text_list("Side A\nOne 1:00\n\n[Side B]\nTwo 2:00\nside 1:\nThree 3:00\n", "l.txt");
    EXPECT_EQ(shown(headings), "A|0|One||60\nB|0|Two||120\nA|0|Three||180\n");
    // A line of bytes that are neither UTF-8 nor Shift-JIS is named and left out; the rest is read.
    const TrackList bad = parse_text_list(BYTES("1. One 1:00\n2. \x81\xFF 1:00\n"), "l.txt");
    EXPECT_EQ(shown(bad), "-|1|One||60\n");
    EXPECT_EQ(lines_of(bad), "2:skipped ");
}

TEST(ExportTime, Forms) {
    struct Case {
        const char* text;
        bool milliseconds;
        long want;
    };
    const Case cases[] = {
        {"4:32", false, 272}, {"04:32", false, 272}, {"1:02:03", false, 3723}, {"4:32.500", false, 273},
        {"4:32.499", false, 272}, {"212000", true, 212}, {"61499", true, 61}, {"61500", true, 62},
        {"212000", false, NO_TIME}, {"4:60", false, NO_TIME}, {"4:5", false, NO_TIME}, {"", true, NO_TIME},
        {"1:60:00", false, NO_TIME}, {"abc", true, NO_TIME}, {"\xEF\xBC\x94\xEF\xBC\x9A\xEF\xBC\x93\xEF\xBC\x92", false, 272},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(read_export_time(c.text, c.milliseconds), c.want);
    }
}

TEST(Id3Latin1, ShiftJisOrLatin1) {
    struct Case {
        std::string bytes;
        std::string want;
        const char* shows;
    };
    const Case cases[] = {
        {BYTES("\x93\xFA\x96\x7B\x82\xCC\x89\xCC"), "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE6\xAD\x8C", "Shift-JIS: \xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\xAE\xE6\xAD\x8C"},
        {BYTES("Caf\xE9"), "Caf\xC3\xA9", "an accent at the end pairs with nothing"},
        {BYTES("D\xE9j\xE0 vu"), "D\xC3\xA9j\xC3\xA0 vu", "E9 6A would pair, E0 20 does not"},
        {BYTES("\xC9mile"), "\xC3\x89mile", "half-width katakana alone is no reason to read Shift-JIS"},
        {BYTES("Plain"), "Plain", "ASCII"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(latin1_or_sjis(c.bytes), c.want);
    }
}

TEST(Cue, Quirks) {
    // INDEX 01 of track 2 at 2:00:38 (120.507 s), of track 3 at 3:30:00; the last track of the
    // first FILE runs to the file's end at 300 s; the second FILE's times start from 0, minutes
    // above 99; its last track has no audio file.
    const std::string cue = BYTES(
        "REM GENRE Rock\r\nREM DATE 1994\r\nREM COMPOSER \"\"\r\nPERFORMER \"The Band\"\r\nTITLE \"Live Disc\"\r\n"
        "FILE \"disc1.flac\" WAVE\r\n\r\n  TRACK 01 AUDIO\r\n    TITLE \"Opening\"\r\n    INDEX 01 00:00:00\r\n"
        "  TRACK 02 AUDIO\r\n    TITLE \"Second\"\r\n    REM COMPOSER \"\"\r\n    INDEX 00 01:59:00\r\n    INDEX 01 02:00:38\r\n"
        "  TRACK 03 AUDIO\r\n    TITLE Third\r\n    PERFORMER Guest Star\r\n    INDEX 01 03:30:00\r\n"
        "FILE \"disc2.wav\" WAVE\r\n  TRACK 04 AUDIO\r\n    TITLE \"Long One\"\r\n    INDEX 01 00:00:00\r\n"
        "  TRACK 05 AUDIO\r\n    TITLE \"Bonus\"\r\n    INDEX 01 101:00:00\r\nBOGUS LINE\r\n    INDEX 01 1:2\r\n");
    std::vector<std::string> asked;
    const AudioLookup audio = [&](const std::string& name, Track& track) {
        asked.push_back(name);
        if (name != "disc1.flac") return false;
        track.milliseconds = 300000;
        return true;
    };
    const TrackList list = parse_cue(cue, "live.cue", audio);
    EXPECT_EQ(shown(list), "-|1|Opening||121\n-|2|Second||89\n-|3|Third|Guest Star|90\n-|4|Long One||6060\n-|5|Bonus||-1\n");
    EXPECT_EQ(list.title, "Live Disc");
    EXPECT_EQ(list.artist, "The Band");
    EXPECT_EQ(list.date, "1994");
    EXPECT_EQ(asked, (std::vector<std::string>{"disc1.flac", "disc2.wav"}));
    // The bogus line and the bad INDEX left out, the untimed last track kept with a warning.
    EXPECT_EQ(lines_of(list), "27:skipped 28:skipped 24:kept ");
    // The same sheet in Shift-JIS, and in UTF-8 with a byte order mark.
    const TrackList sjis = parse_cue(BYTES("TITLE \"\x95\x97\"\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"), "s.cue", nullptr);
    EXPECT_EQ(sjis.title, "\xE9\xA2\xA8");
    const TrackList bom = parse_cue(BYTES("\xEF\xBB\xBFTITLE \"\xE9\xA2\xA8\"\n"), "u.cue", nullptr);
    EXPECT_EQ(bom.title, "\xE9\xA2\xA8");
}

TEST(Playlist, ExtinfAndFiles) {
    const std::string m3u = BYTES(
        "#EXTM3U\r\n#PLAYLIST:Road Mix\r\n#EXTINF:245,Deep Purple - Highway Star\r\nhttp://radio.invalid/a.mp3\r\n"
        "#EXTINF:-1,Golden Earring - Radar Love\r\nradar.mp3\r\n#EXTINF:bad\r\nhere.flac\r\n"
        "C:\\Music\\\x95\x97\x82\xCC\x8AX.mp3\r\n#EXTINF:61.6 tvg-id=\"a,b\",Plain\r\nplain.ogg\r\n"
        "#EXTINF:,No Length\r\nnone.mp3\r\n");
    const AudioLookup audio = [](const std::string& name, Track& track) {
        if (name != "here.flac") return false;
        track.title = "From Tags";
        track.seconds = 65;
        return true;
    };
    const TrackList list = parse_playlist(m3u, "mix.m3u", false, audio);
    EXPECT_EQ(list.title, "Road Mix");
    EXPECT_EQ(shown(list), "-|0|Highway Star|Deep Purple|245\n-|0|Radar Love|Golden Earring|-1\n-|0|From Tags||65\n"
                           "-|0|\xE9\xA2\xA8\xE3\x81\xAE\xE8\xA1\x97||-1\n-|0|Plain||62\n-|0|No Length||-1\n");
    // The absolute C:\\ entry is not opened, with a note on its line.
    EXPECT_EQ(lines_of(list), "7:skipped 9:kept ");
    // An M3U written in UTF-8 is read so, though its bytes decode as CP932 too.
    EXPECT_EQ(shown(parse_playlist("#EXTINF:10,\xE9\xA2\xA8\n\xE9\xA2\xA8.mp3\n", "u.m3u", false, nullptr)),
              "-|0|\xE9\xA2\xA8||10\n");
    // An M3U8 is UTF-8 only: a Shift-JIS line there is an error, left out.
    const TrackList m3u8 = parse_playlist(BYTES("#EXTINF:10,\xE9\xA2\xA8\n\xE9\xA2\xA8.mp3\n\x95\x97.mp3\n"), "a.m3u8", true, nullptr);
    EXPECT_EQ(shown(m3u8), "-|0|\xE9\xA2\xA8||10\n");
    EXPECT_EQ(lines_of(m3u8), "3:skipped ");
}

TEST(Table, ColumnsQuotingEncodings) {
    // A streaming service's export: UTF-8 with a byte order mark, milliseconds, quoted commas,
    // doubled quotes and a line end inside quotes.
    const std::string csv = BYTES(
        "\xEF\xBB\xBFTrack Name,Artist Name(s),Album Name,Duration (ms)\r\n\"Hello, World\",Band,Alb,212000\r\n"
        "\"Say \"\"Hi\"\"\",Band,Alb,61499\r\n,Band,Alb,1000\r\n\"Multi\nLine\",Band,Alb,x\r\n");
    const TrackList list = parse_table(csv, "sp.csv", false);
    EXPECT_EQ(shown(list), "-|0|Hello, World|Band|212\n-|0|Say \"Hi\"|Band|61\n-|0|Multi\nLine|Band|-1\n");
    EXPECT_EQ(list.title, "Alb");
    EXPECT_EQ(lines_of(list), "4:skipped 5:kept ");
    // A music player's UTF-16 text export (TSV), and a spreadsheet saved in Japan (Shift-JIS).
    const std::string utf16 = BYTES("\xFF\xFEN\0a\0m\0e\0\t\0T\0i\0m\0e\0\n\0\x22\x59\t\0" "3\0:\0" "0\0" "5\0\n\0");
    EXPECT_EQ(shown(parse_table(utf16, "it.txt", true)), "-|0|\xE5\xA4\xA2||185\n");
    EXPECT_EQ(shown(parse_source(utf16, "it.txt", SOURCE_GUESS, nullptr)), "-|0|\xE5\xA4\xA2||185\n");
    const std::string sjis = BYTES("\x8B\xC8\x96\xBC,\x92\xB7\x82\xB3\r\n\x96\xB2,1:02:03\r\n");  // 曲名,長さ / 夢
    EXPECT_EQ(shown(parse_table(sjis, "j.csv", false)), "-|0|\xE5\xA4\xA2||3723\n");
    const TrackList none = parse_table("Foo,Bar\n1,2\n", "x.csv", false);
    EXPECT_EQ(lines_of(none), "1:skipped ");
}

// A time column's plain numbers: seconds unless the header names milliseconds or the numbers are
// plainly milliseconds (half of them 10,000 or more); a column of nothing but 0:00 is a warning
// and no times.
TEST(Table, TimeColumnUnits) {
    struct Case {
        const char* csv;
        const char* want;       // the seconds of each track, by shown()'s last field
        const char* warned;     // lines_of()
        const char* shows;
    };
    const Case cases[] = {
        {"Name,Time\nA,185\nB,62\n", "185 62 ", "", "a player's Time: seconds"},
        {"Name,Duration\nA,185\n", "185 ", "", "Duration: seconds"},
        {"Title,Length\nA,9999\n", "9999 ", "", "9,999 is still seconds"},
        {"Track Name,Track Duration (ms)\nA,185000\nB,62499\n", "185 62 ", "", "the header's (ms)"},
        {"Title,Duration_ms\nA,185000\n", "185 ", "", "duration_ms"},
        {"Title,Length (s)\nA,185\n", "185 ", "", "the header's (s)"},
        {"Title,Duration\nA,185000\nB,200000\nC,600\n", "185 200 1 ", "", "plainly milliseconds"},
        {"Title,Duration\nA,10000\nB,185\n", "10 0 ", "", "half of them 10,000 or more: milliseconds"},
        {"Title,Duration\nA,3:05\nB,62\n", "185 62 ", "", "m:ss and seconds together"},
        {"Title,Time (ms)\nA,185\nB,62\n", "-1 -1 ", "1:kept ", "every time 0:00: warned, no times"},
        {"Title,Time\nA,0:00\nB,\n", "-1 -1 ", "1:kept ", "0:00 and an empty field: warned"},
        {"Title,Time\nA,0:00\nB,0:01\n", "0 1 ", "", "one time past 0:00: no warning"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        const TrackList list = parse_table(c.csv, "t.csv", false);
        std::string seconds;
        for (const Track& t : list.tracks) seconds += std::to_string(t.seconds) + " ";
        EXPECT_EQ(seconds, c.want);
        EXPECT_EQ(lines_of(list), c.warned);
    }
}

// A playlist's or CUE sheet's entry is opened only inside the list's own folder tree.
TEST(Entries, InsideTheFolderTree) {
    struct Case {
        const char* entry;
        bool inside;
    };
    const Case cases[] = {
        {"a.mp3", true},           {"sub/a.mp3", true},        {"sub\\a.mp3", true},
        {"./a.mp3", true},         {"sub/../a.mp3", true},     {"a/b/../../c.mp3", true},
        {"01 Intro: Part 1.mp3", true},
        {"../a.mp3", false},       {"..\\a.mp3", false},      {"sub/../../a.mp3", false},
        {"../../private/x.mp3", false}, {"/etc/passwd", false}, {"\\\\server\\share\\a.mp3", false},
        {"C:\\Music\\a.mp3", false}, {"c:a.mp3", false},     {"file:///etc/passwd", false},
        {"", false},               {"..", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(is_inside_folder_tree(c.entry), c.inside);
    }
}

// A side's list holds 30 entries for quarn's reader, which reads the lines after a full list as
// directives: the 31st track on is a comment line, with a warning; the 30th is still a track.
TEST(DataFile, PastThirtyTracksAreComments) {
    SplitResult split;
    for (int i = 1; i <= 32; ++i) {
        Track t;
        t.title = "T" + std::to_string(i);
        t.seconds = 60;
        split.sides[SIDE_A].push_back(t);
    }
    std::vector<Diagnostic> diagnostics;
    const std::string file = compose_data_file(ImportHeader(), split, diagnostics);
    EXPECT_NE(file.find("\r\nT30 \\hfill 1:00\r\n% T31 \\hfill 1:00\r\n% T32 \\hfill 1:00\r\n*\r\n"), std::string::npos);
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].text.compare(0, 72, "side A has 32 tracks, more than the 30 entries that a side's list holds:"), 0);
    // A comment line holds one piece of quarn's reader: a track past the list is cut to 255
    // bytes, before a double-byte character that would not fit (252 bytes, then 0x82 0xA0, あ).
    split.sides[SIDE_A][30].title = std::string(252, 'y') + "\xE3\x81\x82";
    split.sides[SIDE_A][30].seconds = NO_TIME;
    diagnostics.clear();
    const std::string cut = compose_data_file(ImportHeader(), split, diagnostics);
    EXPECT_NE(cut.find("\r\n% " + std::string(252, 'y') + "\r\n% T32"), std::string::npos);
}

// Every text fits the one line that quarn reads at once (255 bytes), a track's with its time:
// a longer one keeps its first characters, whole, never half an escape, with a warning.
TEST(DataFile, TextsFitOneLine) {
    SplitResult split;
    Track t;
    t.title = std::string(250, 'x');
    t.seconds = 60;
    split.sides[SIDE_A].push_back(t);
    t.title = std::string(240, 'a') + " & " + std::string(20, 'b');   // "\&" from byte 241 on
    t.seconds = NO_TIME;
    split.sides[SIDE_A].push_back(t);
    ImportHeader header;
    header.title = std::string(300, 'T');
    std::vector<Diagnostic> diagnostics;
    const std::string file = compose_data_file(header, split, diagnostics);
    EXPECT_NE(file.find("*T\r\n" + std::string(255, 'T') + "\r\n*\r\n"), std::string::npos);
    // 243 + " \\hfill 1:00" (12) = 255.
    EXPECT_NE(file.find("*A\r\n" + std::string(243, 'x') + " \\hfill 1:00\r\n"), std::string::npos);
    // 240 + " \& " (4) = 244, then 11 b = 255.
    EXPECT_NE(file.find("\r\n" + std::string(240, 'a') + " \\& " + std::string(11, 'b') + "\r\n*"), std::string::npos);
    ASSERT_EQ(diagnostics.size(), 3u);
    EXPECT_NE(diagnostics[0].text.find("written as its first 255 characters"), std::string::npos);
}

TEST(Split, EvenBreak) {
    struct Case {
        std::vector<long> seconds;
        long side;
        int want;
        const char* shows;
    };
    const Case cases[] = {
        {{100, 100, 100, 100}, 200, 2, "halves"},
        {{300, 100, 100, 100}, 300, 1, "the long track alone"},
        {{100, 100, 100}, 200, 2, "of two equal breaks, side A the longer"},
        {{100, 100, 100}, 150, -1, "no break fits"},
        {{}, 100, 0, "nothing to split"},
        {{1790, 1790}, 1790, 1, "each side exactly full"},
        {{1790, 1791}, 1790, -1, "one second over"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shows);
        EXPECT_EQ(even_break(c.seconds, c.side), c.want);
    }
}

Track timed(const char* title, long seconds, int side = NO_SIDE) {
    Track t;
    t.title = title;
    t.seconds = seconds;
    t.side = side;
    return t;
}

TEST(Split, TapesAndModes) {
    // 8 tracks of 7:00: 28:00 a side fits a C60 (29:50) but not a C54 (26:50).
    const std::vector<Track> eight(8, timed("x", 420));
    SplitResult r = split_tracks(eight, SplitRequest(), NO_TAPE_CHOICE);
    EXPECT_EQ(r.tape_minutes, 60);
    EXPECT_EQ(r.sides[SIDE_A].size(), 4u);
    EXPECT_EQ(r.over_seconds, 0);
    // Named C46 (22:50 a side): no break fits; the most even is written, 5:10 over.
    r = split_tracks(eight, SplitRequest(), TapeChoice{46, 10});
    EXPECT_EQ(r.sides[SIDE_A].size(), 4u);
    EXPECT_EQ(r.over_seconds, 310);
    EXPECT_TRUE(r.tape_named);
    // Sides given are kept; A=N counts.
    std::vector<Track> given = {timed("a", 60, SIDE_A), timed("b", 60), timed("c", 60, SIDE_B)};
    r = split_tracks(given, SplitRequest(), NO_TAPE_CHOICE);
    EXPECT_EQ(r.sides[SIDE_A].size(), 2u);
    EXPECT_FALSE(r.automatic);
    SplitRequest count;
    count.mode = SplitRequest::COUNT;
    count.side_a = 1;
    r = split_tracks(given, count, NO_TAPE_CHOICE);
    EXPECT_EQ(r.sides[SIDE_A].size(), 1u);
    EXPECT_EQ(r.sides[SIDE_B].size(), 2u);
}

TEST(DataFile, WholeFile) {
    ImportHeader header;
    header.title = "Road Songs";
    header.subtitle = "\xE5\xA4\x8F";  // 夏
    header.artist = header.subtitle;
    header.date = "1994";
    header.source = "CD";
    header.source_names = {"live.cue"};
    SplitResult split;
    split.tape_named = true;
    split.tape_minutes = 60;
    split.sides[SIDE_A] = {timed("Highway Star", 368), timed("\xE9\xA2\xA8", -1)};
    split.sides[SIDE_B] = {timed("Caf\xC3\xA9 \xF0\x9F\x8E\xB5", 3723)};
    std::vector<Diagnostic> diagnostics;
    const std::string got = compose_data_file(header, split, diagnostics);
    // 夏 is 0x89 0xC4, 風 0x95 0x97; é becomes the convert module's \'{e}; the note 🎵 has no
    // Shift-JIS form and no substitution, so it is written as "?" with a warning.
    const std::string want = BYTES(
        "% quarn-import: live.cue\r\n% tape: C60\r\n\r\n*T\r\nRoad Songs\r\n\x89\xC4\r\n*D\r\n1994\r\n*S\r\nCD\r\n"
        "*A\r\nHighway Star \\hfill 6:08\r\n\x95\x97\r\n*\r\n*B\r\nCaf\\'{e} ? \\hfill 1:02:03\r\n*\r\n");
    EXPECT_EQ(got, want);
    ASSERT_EQ(diagnostics.size(), 1u);
    // One title line is closed by a '*' line.
    header.subtitle.clear();
    const std::string one = compose_data_file(header, SplitResult(), diagnostics);
    EXPECT_EQ(one.substr(0, one.find("*D")), "% quarn-import: live.cue\r\n\r\n*T\r\nRoad Songs\r\n*\r\n");
}

// A tag or a field may hold control bytes; in a data file a NUL would make the file no text and
// a Ctrl-Z would end it there for quarn, losing every line after it. They become blanks.
TEST(DataFile, ControlBytesBecomeBlanks) {
    ImportHeader header;
    header.title = std::string("A\x00" "B", 3);
    SplitResult split;
    split.sides[SIDE_A] = {timed("x\x1Ay\x7Fz\x01", 61)};
    split.sides[SIDE_B] = {timed("after", 62)};
    std::vector<Diagnostic> diagnostics;
    const std::string got = compose_data_file(header, split, diagnostics);
    EXPECT_EQ(got, BYTES("% quarn-import:\r\n\r\n*T\r\nA B\r\n*\r\n*A\r\nx y z \\hfill 1:01\r\n*\r\n"
                         "*B\r\nafter \\hfill 1:02\r\n*\r\n"));
}

}  // namespace
