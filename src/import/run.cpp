// One run of quarn-import, from the sources' files to the data file and its findings.
#include "run.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "../check/check.h"
#include "../convert/convert.h"
#include "../paths/paths.h"
#include "../platform/console.h"
#include "../platform/files.h"

namespace fs = std::filesystem;

namespace {

const char STDIN_SOURCE[] = "(standard input)";

// What the run has read and said so far.
struct Run {
    std::vector<std::string> inputs;        // every file read, for the output's refusal
    std::map<std::string, bool> audio_read; // the audio files that the lists named, read once
    std::map<std::string, Track> audio_tracks;
    int status = IMPORT_DONE;
    bool source_refused = false;            // a source could not be read: nothing is written
    bool utf8_console = false;
};

void report(Run& run, const Diagnostic& d) {
    const std::string file = d.file.empty() ? std::string() : name_in_utf8(d.file) + ":";
    const std::string line = d.line > 0 ? std::to_string(d.line) + ":" : std::string();
    const std::string where = file + line + (file.empty() ? "" : " ");
    console_utf8_printf(stderr, "quarn-import: %s%s: %s\n", where.c_str(), d.error ? "error" : "warning", d.text.c_str());
    if (run.status < IMPORT_FINDINGS) run.status = IMPORT_FINDINGS;
}

void report_trouble(Run& run, const std::string& name, const std::string& what) {
    console_utf8_printf(stderr, "quarn-import: %s: error: %s\n", name_in_utf8(name).c_str(), what.c_str());
    run.status = IMPORT_TROUBLE;
}

// A source that cannot be read is an input refused, as in the other programs: named, and
// nothing is written.
void report_unreadable(Run& run, const std::string& name, const std::string& what) {
    console_utf8_printf(stderr, "quarn-import: %s: error: %s\n", name_in_utf8(name).c_str(), what.c_str());
    // Reading goes on after this: run_import tries the remaining sources, so that one run names
    // each unreadable one, then returns EXIT_REFUSED before anything is merged.
    run.source_refused = true;
    if (run.status < IMPORT_FINDINGS) run.status = IMPORT_FINDINGS;
}

// The folder part of `name`, with its separator, or empty.
std::string folder_of(const std::string& name) {
    // Either separator counts, on every system. It stays in the result so that an entry can be
    // appended as it is: "lists/mix.m3u" gives "lists/", and "mix.m3u" gives "", which leaves the
    // entry relative to the current folder.
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

bool is_absolute_name(const std::string& name) {
    return !name.empty() && (name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':'));
}

// True when the file `name` is inside the folder `folder` ("" for the current one) once every
// symbolic link on the way is followed: a link in a shared folder may point anywhere.
bool is_inside_after_links(const std::string& folder, const std::string& name) {
    std::error_code error;
    const fs::path root = fs::canonical(path_from_name(folder.empty() ? "." : folder), error);
    if (error) return false;
    const fs::path file = fs::canonical(path_from_name(name), error);
    if (error) return false;
    const fs::path relative = file.lexically_relative(root);
    return !relative.empty() && *relative.begin() != "..";
}

// The audio file that a list `source` names as `entry` (from the list's folder unless absolute),
// read once however often it is named.
bool look_up_audio(Run& run, const std::string& source, const std::string& entry, Track& track) {
    if (!audio_files_supported() || entry.find("://") != std::string::npos) return false;
    std::string name = is_absolute_name(entry) ? entry : folder_of(source) + entry;
    // Playlists written on Windows separate folders with backslashes.
    if (folder_of(source).find('\\') == std::string::npos)
        for (char& c : name)
            if (c == '\\') c = '/';
    const auto known = run.audio_read.find(name);
    if (known != run.audio_read.end()) {
        if (known->second) track = run.audio_tracks[name];
        return known->second;
    }
    std::error_code error;
    bool found = fs::is_regular_file(path_from_name(name), error) && is_inside_after_links(folder_of(source), name);
    if (!found && !error && fs::is_regular_file(path_from_name(name), error)) {
        report(run, Diagnostic{source, 0, false, false, "\"" + entry + "\" leads outside the list's folder through a "
                                                         "link: not opened, the entry's own text used"});
    }
    if (found) {
        TrackList ignored;
        std::string reason;
        found = read_audio_file(name, track, ignored, reason);
        if (found) {
            run.inputs.push_back(name);
            run.audio_tracks[name] = track;
        }
    }
    run.audio_read[name] = found;
    return found;
}

bool read_stdin(std::string& bytes) {
    read_as_bytes(stdin);
    return read_whole_stream(stdin, bytes);
}

// The audio files of the folder `name`, in track order. False when it cannot be listed.
bool read_folder(Run& run, const std::string& name, TrackList& list) {
    // With the error_code forms a failure to open the folder or to step through it does not throw;
    // it ends the loop and is reported once below.
    std::error_code error;
    std::vector<std::string> files;
    for (fs::directory_iterator it(path_from_name(name), error), end; !error && it != end; it.increment(error)) {
        const std::string file = name_from_path(it->path());
        if (is_audio_name(file) && it->is_regular_file(error)) files.push_back(file);
    }
    if (error) {
        report_unreadable(run, name, "cannot be listed: " + error.message());
        return false;
    }
    if (files.empty()) {
        list.diagnostics.push_back(Diagnostic{name, 0, false, true, "no audio file in this folder; left out"});
        return true;
    }
    // One call on the first file fetches the reason and its placeholder track is dropped, so the
    // folder gets one diagnostic, not one per file.
    if (!audio_files_supported()) {
        std::string reason;
        read_audio_file(files[0], list.tracks.emplace_back(), list, reason);
        list.tracks.clear();
        list.diagnostics.push_back(Diagnostic{name, 0, true, true, reason});
        return true;
    }
    for (const std::string& file : files) {
        Track track;
        TrackList album;
        std::string reason;
        // Recorded before the read, so that a file left out below is still refused as the output.
        run.inputs.push_back(file);
        if (!read_audio_file(file, track, album, reason)) {
            list.diagnostics.push_back(Diagnostic{file, 0, false, true, reason + "; left out"});
            continue;
        }
        // Each field comes from the first file that has it, in listing order: if the first file
        // has only a title and the second a title and a date, the list takes the first one's title
        // and the second one's date.
        if (list.title.empty()) list.title = album.title;
        if (list.artist.empty()) list.artist = album.artist;
        if (list.date.empty()) list.date = album.date;
        list.tracks.push_back(track);
    }
    order_audio_tracks(list.tracks);
    return true;
}

// Reads the source `name` into `list`. False when it cannot be read at all.
bool read_source(Run& run, const std::string& name, SourceKind format, TrackList& list) {
    if (name == "-") {
        std::string bytes;
        if (!read_stdin(bytes)) {
            report_unreadable(run, STDIN_SOURCE, "cannot be read");
            return false;
        }
        // Standard input has no extension to go by, so a guess means a text list here, and
        // parse_source's own guess, with its look for a TSV header, is not reached. Nor is there a
        // folder to find audio entries from, hence the null lookup.
        list = parse_source(bytes, STDIN_SOURCE, format == SOURCE_GUESS ? SOURCE_TEXT : format, nullptr);
        return true;
    }
    if (is_directory(name.c_str())) return read_folder(run, name, list);
    run.inputs.push_back(name);
    // Worked out here only to pick out audio. parse_source gets `format` itself, because a
    // SOURCE_TEXT worked out here would keep it from looking for a TSV header.
    const SourceKind kind = format == SOURCE_GUESS ? source_kind_of(name) : format;
    if (kind == SOURCE_AUDIO) {
        std::string reason;
        Track track;
        list.from_audio_file = true;
        if (!read_audio_file(name, track, list, reason)) {
            // A plain open tells two failures apart: a file that cannot be opened refuses the
            // whole run, while one that opens but does not read as audio is left out and the rest
            // goes on.
            std::FILE* probe = std::fopen(name.c_str(), "rb");
            if (probe == nullptr) {
                report_unreadable(run, name, std::string("cannot be read: ") + std::strerror(errno));
                return false;
            }
            std::fclose(probe);
            list.diagnostics.push_back(Diagnostic{name, 0, true, true, reason + "; left out"});
            return true;
        }
        list.tracks.push_back(track);
        return true;
    }
    std::string bytes, reason;
    if (!read_whole_file(name, bytes, reason)) {
        report_unreadable(run, name, "cannot be read: " + reason);
        return false;
    }
    const AudioLookup audio = [&run, &name](const std::string& entry, Track& track) {
        return look_up_audio(run, name, entry, track);
    };
    list = parse_source(bytes, name, format, audio);
    return true;
}

// The tracks of all the lists, one after another. Lone audio files named one after another
// form one group, in track order; two lists that give no sides of their own give one side each.
std::vector<Track> merge_tracks(std::vector<TrackList>& lists, const SplitRequest& split) {
    std::vector<std::vector<Track>> groups;
    std::vector<bool> of_files;
    for (TrackList& list : lists) {
        if (list.tracks.empty()) continue;
        // Moved, not copied: a long list is held once.
        if (list.from_audio_file && !of_files.empty() && of_files.back()) {
            groups.back().push_back(std::move(list.tracks[0]));
        } else {
            groups.push_back(std::move(list.tracks));
            of_files.push_back(list.from_audio_file);
        }
        list.tracks.clear();
    }
    bool sides_given = false;
    for (const TrackList& list : lists) sides_given |= list.sides_given;
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (of_files[g]) order_audio_tracks(groups[g]);
    const bool two_sides = groups.size() == 2 && !sides_given &&
                           (split.mode == SplitRequest::DEFAULT || split.mode == SplitRequest::AS_GIVEN);
    std::vector<Track> tracks;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (Track& t : groups[g]) {
            if (two_sides) t.side = g == 0 ? SIDE_A : SIDE_B;
            tracks.push_back(std::move(t));
        }
        std::vector<Track>().swap(groups[g]);
    }
    return tracks;
}

ImportHeader make_header(const ImportOptions& options, const std::vector<TrackList>& lists,
                         const std::vector<Track>& tracks) {
    ImportHeader header = header_of(lists, tracks);
    // Comes before the swap below, so that a title from the user leaves the artist as the
    // subtitle.
    if (!options.title.empty()) header.title = name_in_utf8(options.title);
    // No album: the artist alone names the tape.
    if (header.title.empty() && !header.subtitle.empty()) header.title.swap(header.subtitle);
    for (const std::string& s : options.sources) header.source_names.push_back(name_in_utf8(s == "-" ? STDIN_SOURCE : s));
    return header;
}

std::string duration_text(long seconds) {
    char text[32];
    format_duration(seconds, text, sizeof text);
    return text;
}

void report_split(Run& run, const SplitResult& split, const TapeChoice& tape) {
    const std::string side = duration_text(tape_side_seconds(split.tape_minutes, tape.leader_seconds));
    const std::string tape_name = "C" + std::to_string(split.tape_minutes);
    // `over_seconds` is the longer side less the room on one side: 2800 seconds against 2680 gives
    // 120.
    if (split.over_seconds > 0) {
        report(run, Diagnostic{"", 0, false, false,
            "the longer side runs " + duration_text(split.over_seconds) + " over a side of a " + tape_name + " (" + side +
            " after the leader): written whole, not cut; name a longer tape with --tape"});
    }
    // Matters only where the break was computed: there an untimed track weighs nothing, so its
    // side can run longer than reckoned.
    if (split.automatic && split.untimed > 0) {
        report(run, Diagnostic{"", 0, false, false,
            std::to_string(split.untimed) + " track(s) without a time count as 0:00 in the split"});
    }
}

// The default output: the first source with .DAT (a folder's name with .DAT beside it).
std::string default_output(const std::string& source) {
    // Trailing separators go first, so "album/" becomes "album" and the extension does not land
    // after the slash. One character is kept, so "/" stays.
    std::string name = source;
    while (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.pop_back();
    return default_output_name(name, ".DAT");
}

// `kind`: made_up for the default output, named after a source in what may be a shared folder.
int write_output(Run& run, const std::string& output, OutputName kind, const std::string& bytes, bool force) {
    if (output == "-") {
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            report_trouble(run, "(standard output)", "cannot be written");
            return IMPORT_TROUBLE;
        }
        return IMPORT_DONE;
    }
    if (const std::string* input = input_written_over(output, run.inputs)) {
        const std::string message = output_is_input_message(output, *input, "name another output with -o");
        console_utf8_printf(stderr, "quarn-import: %s\n", name_in_utf8(message).c_str());
        return EXIT_NOT_WRITTEN;
    }
    const char* refusal = kind == OutputName::made_up ? made_output_refusal(output.c_str()) : nullptr;
    if (refusal != nullptr) {
        const std::string message = made_output_message(
            output, refusal, "name the output with -o to write it there, or remove what is in its place");
        console_utf8_printf(stderr, "quarn-import: %s\n", name_in_utf8(message).c_str());
        run.status = IMPORT_TROUBLE;
        return IMPORT_TROUBLE;
    }
    std::error_code error;
    // A file that is there already is kept; a device or a pipe (/dev/null) is written to as the
    // shell would.
    if (!force && fs::is_regular_file(path_from_name(output), error)) {
        report_trouble(run, output, "already exists; nothing written (add --force to replace it, or name another with -o)");
        return IMPORT_TROUBLE;
    }
    std::string reason;
    if (!write_whole_file(output, bytes, kind, reason)) {
        report_trouble(run, output, "cannot be written: " + reason);
        return IMPORT_TROUBLE;
    }
    return IMPORT_DONE;
}

}  // namespace

int run_import(const ImportOptions& options) {
    ignore_file_size_signal();
    Run run;
    if (options.output.empty() && options.sources[0] == "-") {
        console_puts("quarn-import: standard input has no name to give the output: name it with -o (- for standard output)\n", stderr);
        return IMPORT_TROUBLE;
    }
    std::vector<TrackList> lists;
    for (const std::string& source : options.sources) {
        TrackList list;
        if (!read_source(run, source, options.format, list)) continue;
        lists.push_back(std::move(list));
    }
    for (TrackList& list : lists) {
        // In line order, whichever pass of the reader found them.
        std::stable_sort(list.diagnostics.begin(), list.diagnostics.end(),
                         [](const Diagnostic& a, const Diagnostic& b) { return a.file == b.file && a.line < b.line; });
        for (const Diagnostic& d : list.diagnostics) report(run, d);
    }
    if (run.source_refused) {
        console_puts("quarn-import: nothing written\n", stderr);
        return EXIT_REFUSED;
    }
    std::vector<Track> tracks = merge_tracks(lists, options.split);
    if (tracks.empty()) {
        console_puts("quarn-import: no track understood in the sources; nothing written\n", stderr);
        return IMPORT_FINDINGS;
    }
    const ImportHeader header = make_header(options, lists, tracks);
    const SplitResult split = split_tracks(std::move(tracks), options.split, options.tape);
    report_split(run, split, options.tape);
    std::vector<Diagnostic> composing;
    const std::string bytes = compose_data_file(header, split, composing);
    for (const Diagnostic& d : composing) report(run, d);
    const std::string output = options.output.empty() ? default_output(options.sources[0]) : options.output;
    const OutputName kind = options.output.empty() ? OutputName::made_up : OutputName::user_named;
    const int written = write_output(run, output, kind, bytes, options.force);
    if (written != IMPORT_DONE) return written;
    // quarn-check's findings on the file as written, in its form.
    FindingSink out;
    open_finding_file(out, stderr, messages_in_utf8());
    const std::string shown = output == "-" ? "(standard output)" : output;
    check_data_memory(bytes.data(), bytes.size(), shown.c_str(), out, TapeChoice{0, options.tape.leader_seconds});
    if (out.count > 0 && run.status < IMPORT_FINDINGS) run.status = IMPORT_FINDINGS;
    return run.status;
}
