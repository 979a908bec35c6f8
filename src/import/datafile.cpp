// The data file that lists the imported tracks, every text through the convert module.
#include <cstdio>

#include "../convert/convert.h"
#include "../convert/utf8.h"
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

// `text` with the characters at `columns` (from 1) replaced by '?'.
std::string replace_characters(const std::string& text, const std::vector<long>& columns) {
    std::string out;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(text.data());
    long column = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        unsigned long code_point;
        std::size_t length;
        read_utf8(b + pos, text.size() - pos, code_point, length);
        ++column;
        bool replaced = false;
        for (long c : columns) replaced |= c == column;
        if (replaced) out += '?';
        else out.append(text, pos, length);
        pos += length;
    }
    return out;
}

// `text` (UTF-8, one line) as data-file text, by the convert module's conversion.
std::string data_text(const std::string& text, const char* what, std::vector<Diagnostic>& diagnostics) {
    const std::string line = one_line(text);
    ConvertResult result;
    if (convert_to_data_file(line, result)) return result.output;
    std::vector<long> columns = error_columns(result);
    std::string message = std::string(what) + " \"" + line + "\": ";
    for (const ConvertMessage& m : result.messages)
        if (m.error) {
            message += m.text;
            break;
        }
    const std::string replaced = replace_characters(line, columns);
    if (columns.empty() || !convert_to_data_file(replaced, result)) {
        // Nothing known to replace, or still not convertible: every byte past ASCII goes.
        std::string ascii;
        for (char c : line) ascii += static_cast<unsigned char>(c) < 0x80 ? c : '?';
        convert_to_data_file(ascii, result);
    }
    diagnostics.push_back(Diagnostic{"", 0, false, false, message + "; written with \"?\""});
    return result.output;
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

std::string compose_data_file(const ImportHeader& header, const SplitResult& split,
                              std::vector<Diagnostic>& diagnostics) {
    std::string out;
    std::string names;
    for (const std::string& n : header.source_names) names += (names.empty() ? "" : ", ") + n;
    add_line(out, "% " + data_text("quarn-import: " + names, "a source's name", diagnostics));
    if (split.tape_named) {
        char tape[32];
        std::snprintf(tape, sizeof tape, "%% tape: C%d", split.tape_minutes);
        add_line(out, tape);
    }
    add_line(out, "");
    if (!header.title.empty()) {
        add_line(out, "*T");
        add_line(out, data_text(header.title, "the title", diagnostics));
        // One title line ends at a '*' line, or the next directive would be its second line.
        if (header.subtitle.empty()) add_line(out, "*");
        else add_line(out, data_text(header.subtitle, "the artist", diagnostics));
    }
    if (!header.date.empty()) {
        add_line(out, "*D");
        add_line(out, data_text(header.date, "the date", diagnostics));
    }
    if (!header.source.empty()) {
        add_line(out, "*S");
        add_line(out, data_text(header.source, "the source", diagnostics));
    }
    // An artist on a track line only where the tracks have different ones from the album's.
    bool with_artist = false;
    for (const auto& side : split.sides)
        for (const Track& t : side) with_artist |= !t.artist.empty() && t.artist != header.artist;
    const char* directives[2] = {"*A", "*B"};
    for (int side = SIDE_A; side <= SIDE_B; ++side) {
        if (split.sides[side].empty()) continue;
        add_line(out, directives[side]);
        for (const Track& t : split.sides[side]) {
            std::string line = data_text(track_text(t, with_artist), "a track", diagnostics);
            if (t.seconds != NO_TIME) {
                char time[32];
                format_duration(t.seconds, time, sizeof time);
                line += " \\hfill ";
                line += time;
            }
            add_line(out, line);
        }
        add_line(out, "*");
    }
    return out;
}
