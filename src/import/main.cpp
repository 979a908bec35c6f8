// quarn-import: writes one data file from the tracks of audio files and folders, CUE sheets,
// playlists, CSV and TSV exports and pasted lists. The options are read here; the run is
// run.cpp's.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../datafile/datafile.h"
#include "../platform/console.h"
#include "run.h"

namespace {

const char USAGE[] =
    "usage: quarn-import [-o OUT] [--force] [--tape C60|MINUTES] [--split auto|as-given|A=N]\n"
    "                    [--title TEXT] [--format FORMAT] SOURCE...\n";
const char HELP[] =
    "Writes one quarn data file (Shift-JIS, CR LF) from the tracks of its SOURCEs: audio files and\n"
    "folders of them (MP3, FLAC, Ogg Vorbis, Opus, M4A, WAV), CUE sheets, M3U and M3U8 playlists,\n"
    "CSV and TSV exports, and pasted track lists (a text file, or - for standard input). Each track\n"
    "is written with its time (\"Title \\hfill 4:32\"), the sides as the sources give them or split\n"
    "where both fit the tape and are most even. Lines not understood are named and left out; the\n"
    "written file gets quarn-check's findings.\n"
    "\n"
    "  -o OUT            the data file (default: the first SOURCE with .DAT; - for standard output)\n"
    "  --force           replace OUT when it exists (never a SOURCE)\n"
    "  --tape C60|MINUTES  the tape: measure the sides against it and name it in a \"% tape:\" line\n"
    "                    (default: the shortest of C46 C54 C60 C64 C74 C90 C100 C120 that holds them)\n"
    "  --split auto      break the tracks where both sides fit and are most even, in their order\n"
    "  --split as-given  the sides as the sources give them (A1/B1, \"Side B\", two sources), else\n"
    "                    all on side A (default: as given where a source gives sides, else auto)\n"
    "  --split A=N       the first N tracks on side A, the rest on side B\n"
    "  --title TEXT      the album title (default: the sources' album)\n"
    "  --format FORMAT   read every SOURCE as audio, cue, m3u, m3u8, csv, tsv or text (default:\n"
    "                    by its extension; text for anything else)\n"
    "  --help            show this help\n"
    "  --version         show the version\n"
    "\n"
    "Exit status: 0 written, 1 written with findings or lines not understood (or nothing\n"
    "understood, and nothing written), 2 a wrong option, a SOURCE that cannot be read or OUT not\n"
    "written.\n";
const char NO_AUDIO_NOTE[] =
    "\nThis build reads no audio files (it was built without TagLib): name their tracks in a\n"
    "playlist with #EXTINF lines, a CUE sheet or a list instead.\n";

int usage_error(const char* what, const char* argument) {
    console_printf(stderr, "quarn-import: %s%s\n", what, argument);
    console_puts(USAGE, stderr);
    return IMPORT_TROUBLE;
}

// The tape of --tape: "C60", or the minutes alone.
int tape_minutes(const char* text) {
    const bool digits_only = text[0] >= '0' && text[0] <= '9';
    return read_tape_name(digits_only ? (std::string("C") + text).c_str() : text);
}

bool read_split(const char* text, SplitRequest& split) {
    if (std::strcmp(text, "auto") == 0) {
        split.mode = SplitRequest::AUTO;
        return true;
    }
    if (std::strcmp(text, "as-given") == 0) {
        split.mode = SplitRequest::AS_GIVEN;
        return true;
    }
    if ((text[0] == 'A' || text[0] == 'a') && text[1] == '=' && text[2] != '\0') {
        char* end = nullptr;
        const long n = std::strtol(text + 2, &end, 10);
        if (*end != '\0' || n < 0 || n > 999) return false;
        split.mode = SplitRequest::COUNT;
        split.side_a = static_cast<int>(n);
        return true;
    }
    return false;
}

// Reads the command line into `options`. Returns -1 to go on, else the exit status (after
// --help, --version or a wrong option).
int parse_options(int argc, char** argv, ImportOptions& options) {
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (options_end || argument == "-" || argument[0] != '-') {
            options.sources.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options_end = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            console_puts(USAGE, stdout);
            console_puts(HELP, stdout);
            if (!audio_files_supported()) console_puts(NO_AUDIO_NOTE, stdout);
            return std::fflush(stdout) == 0 ? IMPORT_DONE : IMPORT_TROUBLE;
        }
        if (argument == "--version") {
            console_printf(stdout, "quarn-import (quarn) %s\n", VERSION_TEXT);
            return std::fflush(stdout) == 0 ? IMPORT_DONE : IMPORT_TROUBLE;
        }
        if (argument == "--force") {
            options.force = true;
            continue;
        }
        // The options with a value: "--name VALUE" or "--name=VALUE".
        std::string name = argument, value;
        const std::size_t equals = argument.find('=');
        if (argument.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        } else if (argument == "-o" || argument == "--output" || argument == "--tape" || argument == "--split" ||
                   argument == "--title" || argument == "--format") {
            if (i + 1 >= argc) return usage_error("a value is missing after ", argv[i]);
            value = argv[++i];
        } else {
            return usage_error("unknown option ", argv[i]);
        }
        if (name == "-o" || name == "--output") {
            if (value.empty()) return usage_error("-o needs a file name", "");
            options.output = value;
        } else if (name == "--tape") {
            options.tape.minutes = tape_minutes(value.c_str());
            if (options.tape.minutes == 0) return usage_error("--tape needs a tape such as C60, or its minutes: ", value.c_str());
        } else if (name == "--split") {
            if (!read_split(value.c_str(), options.split))
                return usage_error("--split needs auto, as-given or A=N: ", value.c_str());
        } else if (name == "--title") {
            options.title = value;
        } else if (name == "--format") {
            options.format = source_kind_named(value);
            if (options.format == SOURCE_GUESS)
                return usage_error("--format needs audio, cue, m3u, m3u8, csv, tsv or text: ", value.c_str());
        } else {
            return usage_error("unknown option ", argv[i]);
        }
    }
    if (options.sources.empty()) return usage_error("no SOURCE named", "");
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    ImportOptions options;
    const int status = parse_options(argc, argv, options);
    if (status >= 0) return status;
    return run_import(options);
}
