// M3U and M3U8 playlists: "#EXTINF:SECONDS,Artist - Title" before each entry, or the entry's
// audio file itself where it is there to be read.
#include <cstdlib>

#include "import.h"

namespace {

// The file name of `entry` without its folder and extension, a title for an entry known by
// nothing else.
std::string entry_stem(const std::string& entry) {
    const std::size_t slash = entry.find_last_of("/\\");
    std::string stem = slash == std::string::npos ? entry : entry.substr(slash + 1);
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos && dot > 0) stem.erase(dot);
    // A name that ends in a separator has no file name: the entry as written, then.
    return stem.empty() ? entry : stem;
}

// Reads "SECONDS[ ATTRIBUTES],TEXT" (after "#EXTINF:") into `track`. False when it is not that.
bool read_extinf(const std::string& value, Track& track) {
    // The attributes some players put between the length and the comma may quote commas.
    std::size_t comma = std::string::npos;
    bool quoted = false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '"') quoted = !quoted;
        if (value[i] == ',' && !quoted) {
            comma = i;
            break;
        }
    }
    if (comma == std::string::npos) return false;
    const std::string head = trim(value.substr(0, comma));
    const std::size_t blank = head.find_first_of(" \t");
    const std::string length = head.substr(0, blank);
    // No length at all, like -1, leaves the entry untimed.
    char* end = nullptr;
    const double seconds = length.empty() ? -1 : std::strtod(length.c_str(), &end);
    if ((!length.empty() && *end != '\0') || !(seconds >= -1 && seconds < 1e7)) return false;
    track.seconds = seconds < 0 ? NO_TIME : static_cast<long>(seconds + 0.5);
    const std::string text = trim(value.substr(comma + 1));
    const std::size_t dash = text.find(" - ");
    if (dash != std::string::npos) {
        track.artist = trim(text.substr(0, dash));
        track.title = trim(text.substr(dash + 3));
    } else {
        track.title = text;
    }
    return true;
}

bool starts_with(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

TrackList parse_playlist(const std::string& bytes, const std::string& name, bool utf8, const AudioLookup& audio) {
    TrackList list;
    const std::string text = decode_text(bytes, utf8 ? TEXT_UTF8_ONLY : TEXT_CP932_FIRST, name, list.diagnostics);
    bool have_info = false;
    Track info;
    long line_number = 0;
    long past_limit = 0;
    std::string raw;
    for (std::size_t pos = 0; next_line(text, pos, raw);) {
        ++line_number;
        const std::string line = trim(raw);
        if (line.empty()) continue;
        if (starts_with(line, "#EXTINF:")) {
            info = Track();
            have_info = read_extinf(line.substr(8), info);
            if (!have_info)
                list.diagnostics.push_back(Diagnostic{name, line_number, false, true,
                    "#EXTINF wants SECONDS,TITLE; left out, the entry after it is named by its file"});
            continue;
        }
        if (starts_with(line, "#PLAYLIST:")) {
            list.title = trim(line.substr(10));
            continue;
        }
        if (starts_with(line, "#EXTALB:")) {
            if (list.title.empty()) list.title = trim(line.substr(8));
            continue;
        }
        if (starts_with(line, "#EXTART:")) {
            list.artist = trim(line.substr(8));
            continue;
        }
        if (line[0] == '#') continue;  // #EXTM3U, and the comments and extensions a label has no use for
        if (list.tracks.size() >= MAX_IMPORT_TRACKS) {
            ++past_limit;
            have_info = false;
            continue;
        }
        Track track;
        Track from_file;
        const bool inside = is_inside_folder_tree(line);
        if (!inside && audio && line.find("://") == std::string::npos)
            list.diagnostics.push_back(Diagnostic{name, line_number, false, false, outside_folder_note(line)});
        if (inside && audio && audio(line, from_file)) {
            track = from_file;
            if (track.title.empty()) track.title = have_info && !info.title.empty() ? info.title : entry_stem(line);
            if (track.artist.empty() && have_info) track.artist = info.artist;
        } else if (have_info) {
            track = info;
            if (track.title.empty()) track.title = entry_stem(line);
        } else {
            track.title = entry_stem(line);
        }
        track.number = 0;
        track.title = capped_text(track.title);
        track.artist = capped_text(track.artist);
        list.tracks.push_back(track);
        have_info = false;
    }
    if (past_limit > 0) {
        list.diagnostics.push_back(Diagnostic{name, 0, false, true,
            std::to_string(past_limit) + " more entries past the first " + std::to_string(MAX_IMPORT_TRACKS) +
            " left out: no tape's label holds them"});
    }
    return list;
}
