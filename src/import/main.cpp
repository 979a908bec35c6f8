// quarn-import: writes one data file from the tracks of audio files and folders, CUE sheets,
// playlists, CSV and TSV exports and pasted lists. The options are read here; the run is
// run.cpp's.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <vector>

#include "platform/console.h"
#include "run.h"
#include "shell/shell.h"

namespace {

// Turns the command line into one ImportOptions and hands it to run_import, whose result becomes
// the exit status. parse_options describes the program and a table of options to the shell module;
// the table's handlers write into the options through references, two of them by way of
// tape_minutes and read_split. A handler that returns false refuses its value and leaves the
// reason in `error`. No source is opened here, so a wrong option ends the program before the run
// starts.
const char USAGE[] =
    "usage: quarn-import [-o OUT] [--force] [--tape C60|MINUTES] [--split auto|as-given|A=N]\n"
    "                    [--title TEXT] [--format FORMAT] SOURCE...\n";
// Written by hand and not derived from the option table in parse_options: an option added or
// changed there needs its lines here and in USAGE too.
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
    "  -h, --help        show this help;  --version  show the version\n"
    "\n"
    "Exit status: 0 written; 1 written with findings or lines not understood, or nothing\n"
    "understood or a SOURCE that cannot be read (nothing written); 2 a wrong option, or OUT not\n"
    "written.\n";
// Appended to HELP only where audio_files_supported() is false. HELP ends in a line end, so the
// leading one here makes a blank line between them.
const char NO_AUDIO_NOTE[] =
    "\nThis build reads no audio files (it was built without TagLib): name their tracks in a\n"
    "playlist with #EXTINF lines, a CUE sheet or a list instead.\n";

// The tape of --tape: "C60", or the minutes alone.
int tape_minutes(const char* text) {
    // Only the first character decides: "60" becomes "C60", while "C60" goes on as it is. Whatever
    // follows the first digit is left for read_tape_name to judge.
    const bool digits_only = text[0] >= '0' && text[0] <= '9';
    // The temporary string lives until the end of the full expression, so its c_str() stays valid
    // throughout the call.
    return read_tape_name(digits_only ? (std::string("C") + text).c_str() : text);
}

// Reads the value of --split; the words must match exactly, in lower case. On false `split` is
// untouched, as each branch writes to it only after its checks.
bool read_split(const char* text, SplitRequest& split) {
    if (std::strcmp(text, "auto") == 0) {
        split.mode = SplitRequest::AUTO;
        return true;
    }
    if (std::strcmp(text, "as-given") == 0) {
        split.mode = SplitRequest::AS_GIVEN;
        return true;
    }
    // The test for an empty count is needed: for "A=" strtol would give 0 and stop at the
    // terminator, which would pass as A=0.
    if ((text[0] == 'A' || text[0] == 'a') && text[1] == '=' && text[2] != '\0') {
        char* end = nullptr;
        const long n = std::strtol(text + 2, &end, 10);
        // "A=7x" stops at the x and is refused. A number too large for long is clamped by strtol,
        // so the upper bound refuses it as well and the cast to int below loses nothing. "A=0" is
        // accepted and leaves side A without tracks.
        if (*end != '\0' || n < 0 || n > 999) return false;
        split.mode = SplitRequest::COUNT;
        split.side_a = static_cast<int>(n);
        return true;
    }
    return false;
}

// Reads the command line into `options` by the family's shell. Returns SHELL_GO_ON to go on,
// else the exit status (after --help, --version or a wrong option).
int parse_options(int argc, char** argv, ImportOptions& options) {
    // The help says what this build reads: the Windows build has no audio files.
    static const std::string help = std::string(HELP) + (audio_files_supported() ? "" : NO_AUDIO_NOTE);
    // `program` takes a bare pointer into `help`, which is static and so outlives it.
    const ShellProgram program = {"quarn-import", USAGE, help.c_str(), CONSOLE_UTF8};
    const std::vector<ShellOption> table = {
        {'o', "output", true,
         [&](const std::string& value, std::string& error) {
             if (value.empty()) error = "-o needs a file name";
             options.output = value;
             return !value.empty();
         }},
        {'\0', "force", false, [&](const std::string&, std::string&) { return options.force = true; }},
        {'\0', "tape", true,
         [&](const std::string& value, std::string& error) {
             options.tape.minutes = tape_minutes(value.c_str());
             // 0 stands for a refused tape here, but in a split request it means that the shortest
             // standard tape is chosen; going on with it would silently ignore a mistyped --tape.
             if (options.tape.minutes == 0) error = "--tape needs a tape such as C60, or its minutes, not '" + value + "'";
             return options.tape.minutes != 0;
         }},
        {'\0', "split", true,
         [&](const std::string& value, std::string& error) {
             if (read_split(value.c_str(), options.split)) return true;
             error = "--split needs auto, as-given or A=N, not '" + value + "'";
             return false;
         }},
        {'\0', "title", true, [&](const std::string& value, std::string&) { return options.title = value, true; }},
        {'\0', "format", true,
         [&](const std::string& value, std::string& error) {
             options.format = source_kind_named(value);
             // SOURCE_GUESS is also what an unknown name gives, so guessing is had only by leaving
             // --format out.
             if (options.format != SOURCE_GUESS) return true;
             error = "--format needs audio, cue, m3u, m3u8, csv, tsv or text, not '" + value + "'";
             return false;
         }},
    };
    const int early = read_command_line(program, table, argc, argv, options.sources);
    if (early != SHELL_GO_ON) return early;
    // Checked only after the early return, so that --help and --version work without a SOURCE.
    if (options.sources.empty()) return usage_error(program, "no SOURCE named");
    return SHELL_GO_ON;
}

}  // namespace

int main(int argc, char** argv) {
    ImportOptions options;
    const int status = parse_options(argc, argv, options);
    if (status != SHELL_GO_ON) return status;
    return run_import(options);
}
