// Which reader a source goes to, and the order of a folder's audio files.
#include <algorithm>

#include "import.h"

namespace {

// Only the bytes A to Z change, so the bytes of a multi-byte UTF-8 character pass through as they
// are.
std::string lower_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string extension_of(const std::string& name) {
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t dot = name.rfind('.');
    // A dot before the last separator belongs to a folder: "my.album/track" has no extension,
    // while "my.album/track.CUE" gives "cue".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return lower_ascii(name.substr(dot + 1));
}

// True when the first line of `bytes` (a text list) looks like a TSV export's header.
bool looks_like_tsv(const std::string& bytes, const std::string& name) {
    std::vector<Diagnostic> ignored;
    // Only the first line is looked at, so the first 4096 bytes are enough to decode, and what the
    // decoding reports is dropped.
    const std::vector<std::string> lines = split_lines(decode_text(bytes.substr(0, 4096), TEXT_UTF8_FIRST, name, ignored));
    if (lines.empty() || lines[0].find('\t') == std::string::npos) return false;
    std::string first = lower_ascii(fold_width(lines[0]));
    for (const char* column : {"name", "title", "\xE6\x9B\xB2\xE5\x90\x8D", "\xE3\x82\xBF\xE3\x82\xA4\xE3\x83\x88\xE3\x83\xAB"}) {
        std::size_t at = 0;
        const std::string c = column;
        // A column name counts only when it fills a whole cell. In "file name\tname" the hit at 5
        // follows a space and is passed over; the one at 10 follows the tab and ends the line, so
        // it counts.
        while ((at = first.find(c, at)) != std::string::npos) {
            const bool starts = at == 0 || first[at - 1] == '\t';
            const bool ends = at + c.size() == first.size() || first[at + c.size()] == '\t';
            if (starts && ends) return true;
            at += c.size();
        }
    }
    return false;
}

}  // namespace

// Judges the text of the entry alone and touches no file, so links are not followed here;
// look_up_audio checks those separately. An empty entry, a URL and "C:song.mp3" are all refused.
bool is_inside_folder_tree(const std::string& entry) {
    const bool drive = entry.size() >= 2 && entry[1] == ':' &&
                       ((entry[0] >= 'A' && entry[0] <= 'Z') || (entry[0] >= 'a' && entry[0] <= 'z'));
    if (entry.empty() || entry[0] == '/' || entry[0] == '\\' || drive || entry.find("://") != std::string::npos)
        return false;
    long depth = 0;
    std::size_t begin = 0;
    while (begin <= entry.size()) {
        std::size_t end = entry.find_first_of("/\\", begin);
        if (end == std::string::npos) end = entry.size();
        const std::string part = entry.substr(begin, end - begin);
        if (part == "..") {
            // Refused at the first step above the start, since later folders would hide it:
            // "../a/b" would end at depth 1. "a/../b" goes 1, 0, 1 and passes.
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        begin = end + 1;
    }
    return true;
}

std::string outside_folder_note(const std::string& entry) {
    return "\"" + entry + "\" is outside the list's folder: not opened, the entry's own text used";
}

SourceKind source_kind_named(const std::string& name) {
    const std::string n = lower_ascii(name);
    if (n == "audio") return SOURCE_AUDIO;
    if (n == "cue") return SOURCE_CUE;
    if (n == "m3u") return SOURCE_M3U;
    if (n == "m3u8") return SOURCE_M3U8;
    if (n == "csv") return SOURCE_CSV;
    if (n == "tsv") return SOURCE_TSV;
    if (n == "text") return SOURCE_TEXT;
    return SOURCE_GUESS;
}

bool is_audio_name(const std::string& name) {
    const std::string e = extension_of(name);
    for (const char* audio : {"mp3", "flac", "ogg", "oga", "opus", "m4a", "mp4", "aac", "wav"})
        if (e == audio) return true;
    return false;
}

// Never returns SOURCE_GUESS: an unknown or absent extension means a text list.
SourceKind source_kind_of(const std::string& name) {
    if (is_audio_name(name)) return SOURCE_AUDIO;
    const std::string e = extension_of(name);
    if (e == "cue") return SOURCE_CUE;
    if (e == "m3u") return SOURCE_M3U;
    if (e == "m3u8") return SOURCE_M3U8;
    if (e == "csv") return SOURCE_CSV;
    if (e == "tsv") return SOURCE_TSV;
    return SOURCE_TEXT;
}

TrackList parse_source(const std::string& bytes, const std::string& name, SourceKind kind, const AudioLookup& audio) {
    if (kind == SOURCE_GUESS) {
        kind = source_kind_of(name);
        // The content is consulted only when the extension settled nothing; a format that was
        // asked for, or a known extension, stands.
        if (kind == SOURCE_TEXT && looks_like_tsv(bytes, name)) kind = SOURCE_TSV;
    }
    switch (kind) {
    case SOURCE_CUE: return parse_cue(bytes, name, audio);
    case SOURCE_M3U: return parse_playlist(bytes, name, false, audio);
    case SOURCE_M3U8: return parse_playlist(bytes, name, true, audio);
    case SOURCE_CSV: return parse_table(bytes, name, false);
    case SOURCE_TSV: return parse_table(bytes, name, true);
    default: return parse_text_list(bytes, name);
    }
}

// Numbered tracks come first, by number, then the rest by sort_name: numbers 2, 0, 1 become 1, 2,
// 0. Equal numbers also fall back to sort_name, and full ties keep the order they came in.
void order_audio_tracks(std::vector<Track>& tracks) {
    std::stable_sort(tracks.begin(), tracks.end(), [](const Track& a, const Track& b) {
        const bool an = a.number > 0, bn = b.number > 0;
        if (an != bn) return an;
        if (an && a.number != b.number) return a.number < b.number;
        return a.sort_name < b.sort_name;
    });
}
