// CUE sheets: the album's TITLE and PERFORMER, each TRACK's, and the tracks' lengths from their
// INDEX 01 (mm:ss:ff, 75 frames a second), each FILE's times counted from its own start.
#include <cstdlib>

#include "import.h"

namespace {

// Turns the text of a CUE sheet into a TrackList in two passes. The first splits each line into
// words and acts on its keyword: what comes before the first TRACK describes the album, what comes
// after belongs to the latest TRACK. The second pass works out the lengths, because a track's end
// is known only once the next track's start has been read. Lines that can't be used become
// diagnostics and reading goes on, so a damaged sheet still gives its other tracks.
constexpr long FRAMES_PER_SECOND = 75;

// The words of a CUE line: bare words, or "quoted" ones (a quoted word may be empty).
std::vector<std::string> cue_words(const std::string& line, bool& unclosed) {
    std::vector<std::string> words;
    unclosed = false;
    std::size_t pos = 0;
    while (pos < line.size()) {
        if (line[pos] == ' ' || line[pos] == '\t') {
            ++pos;
            continue;
        }
        std::string word;
        if (line[pos] == '"') {
            const std::size_t close = line.find('"', pos + 1);
            if (close == std::string::npos) {
                unclosed = true;
                word = line.substr(pos + 1);
                pos = line.size();
            } else {
                // No escape exists for a quote inside quotes: the next one always closes the word.
                // "A"B without a blank between gives two words, A and B.
                word = line.substr(pos + 1, close - pos - 1);
                pos = close + 1;
            }
        } else {
            // A quote in the middle of a bare word is an ordinary character, so ab"c d" gives ab"c
            // and d" and doesn't count as unclosed.
            const std::size_t end = line.find_first_of(" \t", pos);
            word = line.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            pos = end == std::string::npos ? line.size() : end;
        }
        words.push_back(word);
    }
    return words;
}

// The frames of "mm:ss:ff" (minutes may pass 99), or -1.
long read_index_time(const std::string& text) {
    long parts[3] = {0, 0, 0};
    int part = 0, digits = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (++digits > 6) return -1;
            parts[part] = parts[part] * 10 + (c - '0');
        } else if (c == ':' && digits > 0 && part < 2) {
            ++part;
            digits = 0;
        } else {
            return -1;
        }
    }
    // Two colons must have been seen and the last part must have a digit, so "04:10" and "04:10:"
    // both fail. "04:10:30" gives (4 * 60 + 10) * 75 + 30 = 18780 frames.
    if (part != 2 || digits == 0 || parts[1] > 59 || parts[2] >= FRAMES_PER_SECOND) return -1;
    return (parts[0] * 60 + parts[1]) * FRAMES_PER_SECOND + parts[2];
}

// Changes only a to z, whatever the locale, so the bytes of multi-byte UTF-8 characters pass
// through untouched.
std::string upper_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// A track with what the second pass needs to time it; only the inner Track reaches the result.
struct CueTrack {
    Track track;
    // The line of the TRACK command, kept because its warnings are written after the whole sheet
    // has been read.
    long line = 0;
    int file = -1;          // the index of its FILE
    long start = -1;        // INDEX 01, in frames from the start of its FILE
};

}  // namespace

TrackList parse_cue(const std::string& bytes, const std::string& name, const AudioLookup& audio) {
    TrackList list;
    list.source = "CD";
    const std::string text = decode_text(bytes, TEXT_UTF8_FIRST, name, list.diagnostics);
    std::vector<std::string> files;
    // Parallel to `files`: both grow together, and CueTrack::file indexes both.
    std::vector<bool> inside;   // each FILE's name is inside the sheet's folder tree
    std::vector<CueTrack> tracks;
    long line_number = 0;
    auto skip = [&](const char* why) {
        list.diagnostics.push_back(Diagnostic{name, line_number, false, true, why});
    };
    std::string line;
    for (std::size_t pos = 0; next_line(text, pos, line);) {
        ++line_number;
        bool unclosed = false;
        const std::vector<std::string> words = cue_words(line, unclosed);
        if (words.empty()) continue;
        if (unclosed) {
            skip("a quote that is not closed; left out");
            continue;
        }
        const std::string keyword = upper_ascii(words[0]);
        // Fetched anew for every line, since adding a track may move the vector's elements and
        // leave an older pointer dangling.
        CueTrack* current = tracks.empty() ? nullptr : &tracks.back();
        if (keyword == "REM") {
            if (words.size() >= 3 && upper_ascii(words[1]) == "DATE" && current == nullptr) list.date = words[2];
        } else if (keyword == "TITLE" || keyword == "PERFORMER") {
            if (words.size() < 2) {
                skip("TITLE and PERFORMER take a text; left out");
                continue;
            }
            std::string& field = current == nullptr ? (keyword == "TITLE" ? list.title : list.artist)
                                                    : (keyword == "TITLE" ? current->track.title : current->track.artist);
            // Some rippers leave a text with blanks unquoted: its words, as they stand.
            field = words[1];
            // Words are joined by one space, so a run of blanks in an unquoted text shrinks to
            // one.
            for (std::size_t w = 2; w < words.size(); ++w) field += " " + words[w];
        } else if (keyword == "FILE") {
            if (words.size() < 2) {
                skip("FILE without a file name; left out");
                continue;
            }
            files.push_back(words[1]);
            inside.push_back(is_inside_folder_tree(words[1]));
            // Without a lookup no audio file would be opened anyway, so the note is left out.
            if (!inside.back() && audio)
                list.diagnostics.push_back(Diagnostic{name, line_number, false, false, outside_folder_note(words[1])});
        } else if (keyword == "TRACK") {
            char* end = nullptr;
            const long number = words.size() >= 2 ? std::strtol(words[1].c_str(), &end, 10) : 0;
            // The word count is tested first because `end` stays null when there is no number
            // word. "07" gives 7, while "7a" stops at the a and is refused.
            if (words.size() < 2 || *end != '\0' || number < 1 || number > 99) {
                skip("TRACK without a number from 1 to 99; left out");
                continue;
            }
            CueTrack t;
            t.track.number = static_cast<int>(number);
            t.line = line_number;
            // Gives -1 for a TRACK that comes before any FILE.
            t.file = static_cast<int>(files.size()) - 1;
            tracks.push_back(t);
        } else if (keyword == "INDEX") {
            const long frames = words.size() == 3 ? read_index_time(words[2]) : -1;
            if (current == nullptr || frames < 0) {
                skip("INDEX wants a number and mm:ss:ff inside a TRACK; left out");
                continue;
            }
            // Other indexes are checked but not kept, so a gap that starts at INDEX 00 counts
            // towards the track before.
            if (words[1] == "01" || words[1] == "1") current->start = frames;
        } else if (keyword == "PREGAP" || keyword == "POSTGAP" || keyword == "FLAGS" || keyword == "ISRC" ||
                   keyword == "CATALOG" || keyword == "SONGWRITER" || keyword == "CDTEXTFILE") {
            // Nothing that a label prints.
        } else {
            skip("not a CUE command; left out");
        }
    }
    // Each track runs to the next one's INDEX 01 in the same FILE; the last of a FILE to the
    // FILE's end, when the audio file is there to say where that is.
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        CueTrack& t = tracks[i];
        if (t.track.title.empty()) t.track.title = "Track " + std::to_string(t.track.number);
        if (t.start < 0) {
            list.diagnostics.push_back(Diagnostic{name, t.line, false, false,
                "a TRACK without INDEX 01: written without a time"});
        } else if (i + 1 < tracks.size() && tracks[i + 1].file == t.file && tracks[i + 1].start >= t.start) {
            // Adding 37 before dividing rounds to the nearest second: 200 frames give 237 / 75 =
            // 3.
            t.track.seconds = (tracks[i + 1].start - t.start + FRAMES_PER_SECOND / 2) / FRAMES_PER_SECOND;
        } else {
            Track file_track;
            // The order matters: the index is checked before it is used, and a name outside the
            // folder tree is refused before the lookup could open it. An empty lookup is never
            // called.
            const bool found = t.file >= 0 && inside[t.file] && audio && audio(files[t.file], file_track) &&
                               file_track.milliseconds >= 0;
            const long start_ms = t.start * 1000 / FRAMES_PER_SECOND;
            // A start beyond the file's end would make the length negative, so it is treated like
            // a missing file.
            if (found && file_track.milliseconds >= start_ms) {
                // With a start of 15015 frames, which is 200200 ms, and a file of 240000 ms, this
                // gives 40300 / 1000 = 40 seconds.
                t.track.seconds = (file_track.milliseconds - start_ms + 500) / 1000;
            } else {
                const std::string file = t.file >= 0 ? files[t.file] : std::string("(none)");
                list.diagnostics.push_back(Diagnostic{name, t.line, false, false,
                    "the last track of FILE " + file + " has no length without that audio file: written without a time"});
            }
        }
        list.tracks.push_back(t.track);
    }
    return list;
}
