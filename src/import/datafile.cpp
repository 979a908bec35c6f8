// The data file that lists the imported tracks, every text through the convert module.
#include <algorithm>
#include <cstdio>

#include "../convert/convert.h"
#include "../convert/utf8.h"
#include "../datafile/datafile.h"
#include "import.h"

namespace {

// `text` on one line: the line ends, tabs and other control bytes that a CSV field or a tag may
// hold become spaces. In a data file a NUL would make it no text, and a Ctrl-Z would end it
// there for quarn, losing every line after it.
std::string one_line(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return trim(out);
}

// The character positions (from 1) that the conversion could not write, from its messages.
std::vector<long> error_columns(const ConvertResult& result) {
    std::vector<long> columns;
    for (const ConvertMessage& m : result.messages)
        if (m.error) columns.push_back(m.column);
    return columns;
}

// `line` converted: as plain text that prints as typed, or (not `plain`) as a comment line.
bool convert_line(const std::string& line, bool plain, ConvertResult& result) {
    return plain ? convert_plain_text(line, result) : convert_to_data_file(line, result);
}

// `text` (UTF-8, one line) as data-file text, by the convert module's plain-text rule (or, not
// `plain`, as the comment line it is).
std::string data_text(const std::string& text, const char* what, std::vector<Diagnostic>& diagnostics,
                      bool plain = true) {
    const std::string line = one_line(text);
    ConvertResult result;
    if (convert_line(line, plain, result)) return result.output;
    std::vector<long> columns = error_columns(result);
    std::string message = std::string(what) + " \"" + line + "\": ";
    for (const ConvertMessage& m : result.messages)
        if (m.error) {
            message += m.text;
            break;
        }
    const std::string replaced = with_characters_marked(line, columns);
    if (columns.empty() || !convert_line(replaced, plain, result)) {
        // Nothing known to replace, or still not convertible: every byte past ASCII goes.
        std::string ascii;
        for (char c : line) ascii += static_cast<unsigned char>(c) < 0x80 ? c : '?';
        convert_line(ascii, plain, result);
    }
    diagnostics.push_back(Diagnostic{"", 0, false, false, message + "; written with \"?\""});
    return result.output;
}

// `text` (UTF-8, one line) as data-file text of at most `room` bytes: quarn's reader reads a
// longer line in pieces, each a line of its own, which would cut an escape in two and take the
// rest for another track or a directive. So a longer text loses its last characters, whole
// (never half an escape), with a warning.
std::string fitted_text(const std::string& text, std::size_t room, const char* what,
                        std::vector<Diagnostic>& diagnostics) {
    std::vector<Diagnostic> first;
    const std::string written = data_text(text, what, first);
    if (written.size() <= room) {
        diagnostics.insert(diagnostics.end(), first.begin(), first.end());
        return written;
    }
    const std::string line = one_line(text);
    std::vector<std::size_t> starts;   // where each character begins
    for (std::size_t pos = 0; pos < line.size(); ++pos) {
        if ((static_cast<unsigned char>(line[pos]) & 0xC0) != 0x80) starts.push_back(pos);
    }
    // The most characters whose data-file text fits: it grows with the characters kept.
    auto fits = [&](std::size_t characters) {
        std::vector<Diagnostic> ignored;
        const std::size_t end = characters < starts.size() ? starts[characters] : line.size();
        return data_text(line.substr(0, end), what, ignored).size() <= room;
    };
    std::size_t low = 0, high = starts.size();
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        if (fits(middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    const std::string kept = line.substr(0, low < starts.size() ? starts[low] : line.size());
    diagnostics.push_back(Diagnostic{"", 0, false, false,
        std::string(what) + " \"" + line + "\" takes " + std::to_string(written.size()) +
        " bytes in the data file, more than the " + std::to_string(room) +
        " that its line holds for quarn: written as its first " + std::to_string(low) + " characters"});
    return data_text(kept, what, diagnostics);
}

// `text` (a data file's text) as a comment line: quarn's reader reads a longer line in pieces,
// and a piece past the first would be no comment, so it keeps what one piece holds, cut before
// a character that would not fit whole.
std::string comment_line(const std::string& text) {
    std::string line = "% ";
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t size = is_sjis_lead(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
        if (line.size() + size > QUARN_LINE_BYTES) break;
        line.append(text, pos, size);
        pos += size;
    }
    return line;
}

void add_line(std::string& out, const std::string& line) {
    out += line;
    out += "\r\n";
}

}  // namespace

std::string track_text(const Track& track, bool with_artist) {
    if (with_artist && !track.artist.empty()) return track.artist + " - " + track.title;
    return track.title;
}

ImportHeader header_of(const std::vector<TrackList>& lists, const std::vector<Track>& tracks) {
    ImportHeader header;
    for (const TrackList& list : lists) {
        if (header.title.empty()) header.title = list.title;
        if (header.subtitle.empty()) header.subtitle = list.artist;
        if (header.date.empty()) header.date = list.date;
        if (header.source.empty()) header.source = list.source;
    }
    // The one artist that every track naming one names is the album's.
    if (header.subtitle.empty()) {
        std::string artist;
        bool one = true;
        for (const Track& t : tracks) {
            if (t.artist.empty()) continue;
            if (artist.empty()) artist = t.artist;
            one &= t.artist == artist;
        }
        if (one) header.subtitle = artist;
    }
    header.artist = header.subtitle;
    return header;
}

bool names_track_artists(const std::vector<Track>& tracks, const std::string& album_artist) {
    for (const Track& t : tracks) {
        if (!t.artist.empty() && t.artist != album_artist) return true;
    }
    return false;
}

std::string timed_track_line(const std::string& text, long seconds) {
    if (seconds == NO_TIME) return text;
    char time[32];
    format_duration(seconds, time, sizeof time);
    return text + " \\hfill " + time;
}

std::size_t track_text_end(const std::string& line, std::size_t time_start) {
    static const char FILL[] = "\\hfill";
    const std::size_t fill = sizeof FILL - 1;
    std::size_t end = std::min(time_start, line.size());
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    if (end >= fill && line.compare(end - fill, fill, FILL) == 0) {
        end -= fill;
        while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    }
    return end;
}

std::string compose_data_file(const ImportHeader& header, const SplitResult& split,
                              std::vector<Diagnostic>& diagnostics) {
    std::string out;
    std::string names;
    for (const std::string& n : header.source_names) names += (names.empty() ? "" : ", ") + n;
    add_line(out, data_text("% quarn-import: " + names, "a source's name", diagnostics, false));
    if (split.tape_named) {
        char tape[32];
        format_tape_line(split.tape_minutes, tape, sizeof tape);
        add_line(out, tape);
    }
    add_line(out, "");
    if (!header.title.empty()) {
        add_line(out, "*T");
        add_line(out, fitted_text(header.title, QUARN_LINE_BYTES, "the title", diagnostics));
        // One title line ends at a '*' line, or the next directive would be its second line.
        if (header.subtitle.empty()) add_line(out, "*");
        else add_line(out, fitted_text(header.subtitle, QUARN_LINE_BYTES, "the artist", diagnostics));
    }
    if (!header.date.empty()) {
        add_line(out, "*D");
        add_line(out, fitted_text(header.date, QUARN_LINE_BYTES, "the date", diagnostics));
    }
    if (!header.source.empty()) {
        add_line(out, "*S");
        add_line(out, fitted_text(header.source, QUARN_LINE_BYTES, "the source", diagnostics));
    }
    // An artist on a track line only where the tracks have different ones from the album's.
    bool with_artist = false;
    for (const auto& side : split.sides) with_artist |= names_track_artists(side, header.artist);
    const char* directives[2] = {"*A", "*B"};
    for (int side = SIDE_A; side <= SIDE_B; ++side) {
        if (split.sides[side].empty()) continue;
        add_line(out, directives[side]);
        std::size_t entries = 0, commented = 0;
        for (const Track& t : split.sides[side]) {
            const std::size_t time_bytes = timed_track_line("", t.seconds).size();
            std::string text = fitted_text(track_text(t, with_artist), QUARN_LINE_BYTES - time_bytes, "a track",
                                           diagnostics);
            // A text of blanks and control bytes alone: an empty group, since quarn's reader
            // passes over an empty line and the track would be lost.
            if (text.empty()) text = "{}";
            const std::string line = timed_track_line(text, t.seconds);
            // quarn's reader ends a side's list at its 30th entry and reads the lines after it
            // as directives: past that, a track is a comment line, kept for the user to choose.
            if (entries < static_cast<std::size_t>(MAX_ENTRIES)) {
                add_line(out, line);
                ++entries;
            } else {
                add_line(out, comment_line(line));
                ++commented;
            }
        }
        if (commented > 0) {
            diagnostics.push_back(Diagnostic{"", 0, false, false,
                std::string("side ") + (side == SIDE_A ? "A" : "B") + " has " +
                std::to_string(split.sides[side].size()) + " tracks, more than the " + std::to_string(MAX_ENTRIES) +
                " entries that a side's list holds: the " + std::to_string(commented) +
                " past them are written as comment lines; make them tracks in place of others, or split with "
                "--split A=N"});
        }
        add_line(out, "*");
    }
    return out;
}
