// Reads arbitrary bytes as every kind of source quarn-import takes (a pasted list, a CUE sheet,
// an M3U and an M3U8 playlist, a CSV and a TSV export, and a guess by name), as an ID3 text
// stored as Latin-1 and as an export's time, then splits and writes each list; and checks what
// must hold whatever the input: every text a reader returns is UTF-8, every diagnostic names a
// line of the source, every track has a title, each split keeps every track in its order, and
// the data file is Shift-JIS with CR LF throughout that converts back without an error. Built as
// a libFuzzer target, and as a replay program that the test suite runs over the seeds.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "import/import.h"

#include "datafile/datafile.h"
#include "fuzz_support.h"

const char FUZZ_TARGET_NAME[] = "quarn_import_fuzz";

namespace {

void check_list(const TrackList& list, const std::string& input) {
    long lines = 1;
    for (char c : input) lines += c == '\n' || c == '\r';
    for (const Track& t : list.tracks) {
        check(!t.title.empty(), "a track without a title");
        check(is_valid_utf8(t.title) && is_valid_utf8(t.artist), "a track's text is not UTF-8");
        check(t.seconds == NO_TIME || t.seconds >= 0, "a negative time");
    }
    check(is_valid_utf8(list.title) && is_valid_utf8(list.artist) && is_valid_utf8(list.date), "an album text is not UTF-8");
    for (const Diagnostic& d : list.diagnostics) {
        check(d.line >= 0 && d.line <= lines, "a diagnostic on a line the source does not have");
        check(is_valid_utf8(d.text), "a diagnostic is not UTF-8");
    }
}

void check_written(const TrackList& list, std::uint32_t hash) {
    SplitRequest request;
    request.mode = static_cast<SplitRequest::Mode>(hash % 4);
    request.side_a = static_cast<int>(hash / 4 % 8);
    const TapeChoice tape = {static_cast<int>(hash / 32 % 3 * 30), DEFAULT_LEADER_SECONDS};
    const SplitResult split = split_tracks(list.tracks, request, tape);
    check(split.sides[SIDE_A].size() + split.sides[SIDE_B].size() == list.tracks.size(), "the split lost a track");
    if (request.mode != SplitRequest::AS_GIVEN && !(request.mode == SplitRequest::DEFAULT && list.sides_given)) {
        std::size_t i = 0;
        for (const auto& side : split.sides)
            for (const Track& t : side) check(t.title == list.tracks[i++].title, "the split changed the order");
    }
    ImportHeader header;
    header.title = list.title;
    header.subtitle = list.artist;
    header.artist = list.artist;
    header.date = list.date;
    header.source_names = {"fuzz"};
    std::vector<Diagnostic> diagnostics;
    const std::string file = compose_data_file(header, split, diagnostics);
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (file[i] == '\n') check(i > 0 && file[i - 1] == '\r', "a line end that is not CR LF");
        if (file[i] == '\r') check(i + 1 < file.size() && file[i + 1] == '\n', "a CR inside a line");
    }
    ConvertResult back;
    check(convert_to_utf8(file, back), "the data file is not Shift-JIS throughout");
    // Every text prints as a text: quarn's reader finds each track on its side, none a
    // directive, a comment line or a blank line.
    InputStream in;
    open_input_memory(in, file.data(), file.size());
    std::unique_ptr<LabelData> data(new LabelData);
    read_label_data(in, *data);
    // Each track line is read as an entry for every piece of QUARN_LINE_BYTES (the converter
    // warns of a longer line); a comment line (a side's tracks past its 30 entries) is none.
    std::size_t entries[2] = {0, 0};
    int side = -1;
    for (std::size_t pos = 0, end; pos < file.size(); pos = end + 2) {
        end = file.find("\r\n", pos);
        if (end == std::string::npos) break;
        const std::string line = file.substr(pos, end - pos);
        if (line == "*A" || line == "*B") {
            side = line == "*A" ? SIDE_A : SIDE_B;
        } else if (line == "*") {
            side = -1;
        } else if (side >= 0 && !line.empty() && line[0] != '%') {
            entries[side] += std::max<std::size_t>(1, (line.size() + QUARN_LINE_BYTES - 1) / QUARN_LINE_BYTES);
        }
    }
    for (int s = SIDE_A; s <= SIDE_B; ++s) {
        check(entries[s] <= static_cast<std::size_t>(MAX_ENTRIES), "more entries written than a side's list holds");
        check(static_cast<std::size_t>(data->sides[s].count) == entries[s], "a track not read as a track of its side");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::uint32_t hash = input_hash(data, size);
    const AudioLookup audio = [](const std::string& name, Track& track) {
        if (name.empty() || name[0] != 'a') return false;
        track.title = "From a file";
        track.seconds = 61;
        track.milliseconds = 61234;
        return true;
    };
    const TrackList lists[] = {
        parse_text_list(input, "l.txt"),     parse_cue(input, "s.cue", audio),
        parse_playlist(input, "p.m3u", false, audio), parse_playlist(input, "p.m3u8", true, audio),
        parse_table(input, "t.csv", false),  parse_table(input, "t.tsv", true),
        parse_source(input, "g.txt", SOURCE_GUESS, audio),
    };
    for (const TrackList& list : lists) {
        check_list(list, input);
        check_written(list, hash);
    }
    check(is_valid_utf8(latin1_or_sjis(input)), "an ID3 text is not UTF-8");
    const long time = read_export_time(input, hash % 2 == 0);
    check(time == NO_TIME || time >= 0, "a negative export time");
    return 0;
}
