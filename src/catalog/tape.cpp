// A tape of the catalogue: its data file read as quarn reads it, the texts as the catalogue
// shows them, and the previews that quarn-pdf leaves beside it; and the data files of a folder.
#include <algorithm>
#include <memory>
#include <system_error>

#include "catalog.h"
#include "convert/convert.h"
#include "label/label.h"
#include "paths/paths.h"
#include "platform/files.h"

namespace fs = std::filesystem;

bool read_label(const std::string& bytes, LabelReading& reading) {
    // The stream and its maps are too large for the stack of every caller.
    const std::unique_ptr<InputStream> in(new InputStream);
    open_input_memory(*in, bytes.data(), bytes.size());
    if (!read_timed_label(*in, reading.label)) return false;
    LabelData& data = reading.label.data;
    // The times are read from the texts as written, before the spacing goes in front of them.
    for (int side = SIDE_A; side <= SIDE_B; ++side) {
        reading.times[side] = side_time(data, side, &reading.label.notes);
        for (int i = 0; i < data.sides[side].count; ++i) {
            reading.seconds[side][i] = entry_time(data, side, i, &reading.label.notes);
        }
    }
    prepare_track_lines(data);
    reading.geometry = compute_case_geometry(data.settings.case_kind, data.sides[SIDE_A].count, data.sides[SIDE_B].count);
    return true;
}

bool read_tape(const std::string& bytes, Tape& tape, LoadFailure& failure) {
    // Read as every companion reads a data file: quarn-pdf typesets a UTF-8 one as converted,
    // and the catalogue shows the same.
    TapeBytes taken;
    const bool convertible = take_tape_bytes(bytes, taken);
    tape.from_utf8 = taken.converted;
    if (!convertible) {
        for (const ConvertMessage& message : taken.messages) {
            if (!message.error) continue;
            failure.line = message.line;
            failure.column = message.column;
            failure.reason = "a UTF-8 text that quarn-convert cannot convert: " + message.text;
            break;
        }
        return false;
    }
    const std::string* const data_file = &taken.bytes;
    const std::unique_ptr<LabelReading> reading(new LabelReading);
    if (!read_label(*data_file, *reading)) {
        failure.reason = "cannot be read";
        return false;
    }
    const LabelData* const data = &reading->label.data;
    const CaseGeometry& geometry = reading->geometry;
    tape.title_count = data->title_last == 1 ? 2 : 1;
    for (int i = 0; i < 2; ++i) {
        tape.title_lines[i] = i < tape.title_count ? show_text(data->title_lines[i]) : ShownText();
    }
    tape.date = show_text(data->date_text);
    tape.bias = show_text(data->bias_text);
    tape.nr = show_text(data->nr_text);
    tape.source = show_text(data->source_text);
    tape.case_name = converted_text(geometry.case_name);
    for (int side = SIDE_A; side <= SIDE_B; ++side) {
        const SideList& list = data->sides[side];
        tape.sides[side].clear();
        for (int i = 0; i < list.count; ++i) {
            tape.sides[side].push_back({list.entries[i].number, show_text(list.entries[i].text),
                                        reading->seconds[side][i]});
        }
        tape.times[side] = reading->times[side];
    }
    tape.tape_minutes = shown_tape_minutes(tape.times, reading->label.notes);
    return true;
}

int shown_tape_minutes(const SideTime times[2], const TimeNotes& notes) {
    // A tape is named for the sides only where some line has a time, or a "% tape:" line names one.
    const bool timed = times[SIDE_A].untimed < times[SIDE_A].lines || times[SIDE_B].untimed < times[SIDE_B].lines;
    const long longest = std::max(times[SIDE_A].seconds, times[SIDE_B].seconds);
    return timed || notes.tape_minutes > 0 ? tape_for(notes, NO_TAPE_CHOICE, longest) : 0;
}

namespace {

std::string duration_text(long seconds) {
    char text[32];
    format_duration(seconds, text, sizeof text);
    return text;
}

}  // namespace

std::string side_time_text(const SideTime& time) {
    if (time.untimed >= time.lines) return "";
    if (time.untimed == 0) return duration_text(time.seconds);
    return "at least " + duration_text(time.seconds) + ", " + std::to_string(time.untimed) + " untimed";
}

std::string tape_text(const Tape& tape) {
    if (tape.tape_minutes == 0) return "";
    const std::string name = "C" + std::to_string(tape.tape_minutes);
    const long side_seconds = tape_side_seconds(tape.tape_minutes, DEFAULT_LEADER_SECONDS);
    std::string over;
    bool unknown = false;
    for (int side = SIDE_A; side <= SIDE_B; ++side) {
        switch (fit_side(tape.times[side], side_seconds)) {
        case TAPE_OVER:
            over += std::string(over.empty() ? "" : ", ") + "side " + (side == SIDE_A ? "A " : "B ") +
                    duration_text(tape.times[side].seconds - side_seconds) + " over";
            break;
        case TAPE_UNKNOWN: unknown = true; break;
        case TAPE_FITS: break;
        }
    }
    if (!over.empty()) return name + ", " + over;
    return name + (unknown ? ", not every line timed" : ", fits");
}

bool load_tape(const std::string& name, Tape& tape, LoadFailure& failure) {
    std::string bytes, reason;
    if (!read_whole_file(name, bytes, reason)) {
        failure.reason = "cannot be read: " + reason;
        return false;
    }
    if (!read_tape(bytes, tape, failure)) return false;
    tape.name = name;
    std::error_code error;
    const std::string png = replace_last_three(name, "png");
    const std::string pdf = replace_last_three(name, "pdf");
    tape.preview = png != name && fs::is_regular_file(path_from_name(png), error) ? png : std::string();
    tape.pdf = pdf != name && fs::is_regular_file(path_from_name(pdf), error) ? pdf : std::string();
    return true;
}

bool is_data_file_name(const fs::path& name) {
    std::string extension = name.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return extension == ".dat";
}

namespace {

// Adds the data files of `directory` in the order of their names, each subdirectory's in its
// place when `recursive`. Links to directories are not followed, so that no loop is walked; a
// data file that leads (a link) out of `folder`, the directory named (canonical), is left out
// with the reason, as quarn-studio refuses to open it: a folder shared with others could
// otherwise bring any of the user's files into the catalogue.
void search_directory(const fs::path& directory, const fs::path& folder, const std::string& folder_name,
                      bool recursive, std::vector<std::string>& names,
                      std::vector<std::pair<std::string, LoadFailure>>& failures) {
    std::error_code error;
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(*it);
    }
    if (error) {
        LoadFailure failure;
        failure.reason = "cannot be searched: " + error.message();
        failures.emplace_back(name_from_path(directory), failure);
        return;
    }
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    for (const fs::directory_entry& entry : entries) {
        if (entry.is_directory(error) && !entry.is_symlink(error)) {
            if (recursive) search_directory(entry.path(), folder, folder_name, recursive, names, failures);
        } else if (entry.is_regular_file(error) && is_data_file_name(entry.path().filename())) {
            if (leads_into_folder(folder, entry.path())) {
                names.push_back(name_from_path(entry.path()));
            } else {
                LoadFailure failure;
                failure.reason = "a link to a file outside " + folder_name + "; left out of the catalogue";
                failures.emplace_back(name_from_path(entry.path()), failure);
            }
        }
    }
}

}  // namespace

void find_data_files(const std::string& argument, bool recursive, std::vector<std::string>& names,
                     std::vector<std::pair<std::string, LoadFailure>>& failures) {
    if (!is_directory(argument.c_str())) {
        names.push_back(argument);
        return;
    }
    std::error_code error;
    const fs::path folder = fs::canonical(path_from_name(argument), error);
    if (error) {
        LoadFailure failure;
        failure.reason = "cannot be searched: " + error.message();
        failures.emplace_back(argument, failure);
        return;
    }
    search_directory(path_from_name(argument), folder, name_in_utf8(argument), recursive, names, failures);
}
