// The tracks that quarn-import's readers bring into a side: each source read by its reader, the
// tracks written as quarn-import writes its track lines, the side's list replaced or added to.
#include <filesystem>

#include "convert/convert.h"
#include "import/import.h"
#include "model_reading.h"

namespace {

std::string diagnostic_text(const Diagnostic& d, const std::string& fallback) {
    const std::string file = d.file.empty() ? fallback : d.file;
    const std::string line = d.line > 0 ? ":" + std::to_string(d.line) : std::string();
    return file + line + ": " + (d.error ? "error" : "warning") + ": " + d.text;
}

// The track line in the editor's text: quarn-import's text, by the plain-text rule that prints
// it as typed and never as a directive, and its time.
std::string track_line(const Track& track, bool with_artist) {
    std::string text = track_text(track, with_artist);
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    text = trim(text);
    // An empty line would be no track at all for quarn's reader.
    return timed_track_line(text.empty() ? "{}" : plain_text_line(text), track.seconds);
}

}  // namespace

std::size_t track_line_text_end(const std::string& line, std::size_t time_start) {
    return track_text_end(line, time_start);
}

ImportOutcome import_into_side(const std::string& text, const std::string& original, int side,
                               const std::vector<ImportSource>& sources, const std::string& audio_directory,
                               bool append) {
    ImportOutcome outcome;
    outcome.text = text;
    if (side < 0 || side > 1) {
        outcome.messages.push_back("(import): error: a side is 0 (side A) or 1 (side B)");
        return outcome;
    }
    // The audio files by their own names in the folder they were written to, never outside it.
    auto audio_path = [&audio_directory](const std::string& name) {
        return (std::filesystem::path(audio_directory) / std::filesystem::path(name).filename()).string();
    };
    const AudioLookup audio = [&audio_path](const std::string& name, Track& track) {
        TrackList album;
        std::string reason;
        return read_audio_file(audio_path(name), track, album, reason);
    };
    std::vector<Track> tracks, files;
    std::vector<TrackList> lists;
    for (const ImportSource& source : sources) {
        TrackList list;
        if (is_audio_name(source.name)) {
            Track track;
            std::string reason;
            if (!read_audio_file(audio_path(source.name), track, list, reason)) {
                outcome.messages.push_back(source.name + ": error: " + reason + "; left out");
                continue;
            }
            files.push_back(track);
        } else {
            list = parse_source(source.bytes, source.name, SOURCE_GUESS, audio);
            tracks.insert(tracks.end(), list.tracks.begin(), list.tracks.end());
        }
        for (const Diagnostic& d : list.diagnostics) outcome.messages.push_back(diagnostic_text(d, source.name));
        lists.push_back(list);
    }
    // Audio files dropped together are one album, in its track order.
    order_audio_tracks(files);
    tracks.insert(tracks.end(), files.begin(), files.end());
    if (tracks.empty()) {
        outcome.messages.push_back("(import): error: the sources hold no tracks");
        return outcome;
    }
    TextReading reading;
    read_text(text, original, reading);
    // Added to the side's tracks, as many as it has room for.
    const std::size_t kept = append ? static_cast<std::size_t>(reading.label->data.sides[side].count) : 0;
    const std::size_t room = static_cast<std::size_t>(MAX_ENTRIES) - kept;
    if (room == 0) {
        outcome.messages.push_back("(import): error: the side holds 30 tracks, as many as quarn reads: no room for more");
        return outcome;
    }
    if (tracks.size() > room) {
        outcome.messages.push_back("(import): warning: " + std::to_string(tracks.size() - room) +
                                   " tracks past the 30 that a side holds are left out");
        tracks.resize(room);
    }
    ImportHeader header = header_of(lists, tracks);
    // No album: the artist alone names the tape, as quarn-import names it.
    if (header.title.empty() && !header.subtitle.empty()) header.title.swap(header.subtitle);
    const bool with_artist = names_track_artists(tracks, header.artist);
    std::vector<std::string> added;
    for (const Track& t : tracks) added.push_back(track_line(t, with_artist));

    std::vector<std::string> lines = reading.lines;
    const int list = reading.list_directive[side];
    if (list >= 0 && kept > 0) {
        // After the side's last track line; a list that ran to the end of the file still does.
        const SeenDirective& d = reading.directives[static_cast<std::size_t>(list)];
        const long after = reading.entry[side][kept - 1].line;
        if (d.end == 0 && d.values >= MAX_ENTRIES && kept + added.size() < static_cast<std::size_t>(MAX_ENTRIES) &&
            d.last_value < end_line(reading) - 1) {
            added.push_back("*");
        }
        lines.insert(lines.begin() + after, added.begin(), added.end());
    } else if (list >= 0) {
        // The side's list replaced: its track lines go, its directive and '*' line stay.
        const SeenDirective& d = reading.directives[static_cast<std::size_t>(list)];
        const long first = d.line + 1;
        const long last = d.last_value;
        // A full list needs no '*' line: a shorter one would take the line after it as its end.
        if (d.end == 0 && d.values >= MAX_ENTRIES && added.size() < static_cast<std::size_t>(MAX_ENTRIES) &&
            last < end_line(reading) - 1) {
            added.push_back("*");
        }
        if (last >= first) lines.erase(lines.begin() + (first - 1), lines.begin() + last);
        lines.insert(lines.begin() + (first - 1), added.begin(), added.end());
    } else {
        std::string error;
        std::vector<std::string> with_list = lines;
        // A new list, placed as a first track would be, then the rest after that first line.
        TextEdit first;
        first.kind = TextEdit::add_track;
        first.side = side;
        first.value = added[0];
        std::string made;
        if (!apply_edit(join_lines_text(lines), first, made, error)) {
            outcome.messages.push_back("(import): error: " + error);
            return outcome;
        }
        lines = split_text_lines(made);
        TextReading placed;
        read_text(made, "", placed);
        const long at = placed.entry[side][0].line;
        lines.insert(lines.begin() + at, added.begin() + 1, added.end());
    }
    std::string result = join_lines_text(lines);
    // The title, date and source where the text has none.
    const Inspection shown = inspect_text(result, "");
    auto empty_field = [&shown](const char* id) {
        for (const FormField& f : shown.fields) {
            if (f.id == id) return f.span.line == 0;
        }
        return false;
    };
    struct Fill {
        const char* id;
        std::string value;
    };
    const Fill fills[] = {{"title1", header.title},
                          {"title2", header.subtitle},
                          {"date", header.date},
                          {"source", header.source}};
    const bool had_title = !empty_field("title1");
    for (const Fill& fill : fills) {
        if (fill.value.empty() || !empty_field(fill.id)) continue;
        if (std::string(fill.id) == "title2" && had_title) continue;
        TextEdit edit;
        edit.kind = TextEdit::set_field;
        edit.field = fill.id;
        edit.value = plain_text_line(trim(fill.value));
        std::string made, error;
        if (apply_edit(result, edit, made, error)) result = made;
    }
    outcome.ok = true;
    outcome.text = result;
    return outcome;
}
