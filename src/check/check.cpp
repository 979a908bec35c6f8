// One check of a data file: reads it as quarn does with the watching in place, then runs the
// checks on what the reading left (the label data, the bytes after a Ctrl-Z, the output name).
#include "check.h"

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "../convert/utf8.h"
#include "../datafile/datafile.h"
#include "../paths/paths.h"
#include "fit.h"
#include "run.h"
#include "times.h"

namespace {

struct CtrlZScan {
    long line;
    long column;
    bool found;
    long found_line;
    long found_column;
    unsigned long long after;
};

void scan_for_ctrl_z(CtrlZScan& scan, const unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (scan.found) {
            scan.after += size - i;
            return;
        }
        const unsigned char byte = bytes[i];
        if (byte == CTRL_Z) {
            scan.found = true;
            scan.found_line = scan.line;
            scan.found_column = scan.column + 1;
        } else if (byte == '\n') {
            ++scan.line;
            scan.column = 0;
        } else if (byte != CR) {
            ++scan.column;
        }
    }
}

void start_ctrl_z_scan(CtrlZScan& scan) {
    std::memset(&scan, 0, sizeof scan);
    scan.line = 1;
}

// Reads the data file open in `run.in` as quarn does, with the watching in place, and runs the
// checks on what it read.
void check_stream(CheckRun& run, const CtrlZScan& scan) {
    init_label_data(run.data);
    const InputObserver watching = watch_observer(run);
    init_time_notes(run.times);
    const InputObserver observer = time_observer(run.times, run.in, &watching);
    run.in.observer = &observer;
    // The line's view lasts only until the directive reads its value lines: the watching keeps
    // a copy of its text.
    DataLine read;
    char line[LINE_SIZE];
    while (read_data_line(run.in, read) != READ_END) {
        std::memcpy(line, read.text, static_cast<std::size_t>(read.length));
        line[read.length] = '\0';
        begin_directive_line(run, line);
        apply_directive(run.in, run.data, read);
        end_directive_line(run, line);
    }
    finish_watch(run);
    run.in.observer = nullptr;
    if (scan.found && scan.after > 0) {
        add_finding(run.findings, scan.found_line,
                    "a Ctrl-Z byte (0x1A) at byte %ld of this line ends the file for quarn: the %llu bytes after it "
                    "are never read; remove the Ctrl-Z if they belong to the label",
                    scan.found_column, scan.after);
    }
    if (!run.any_directive) {
        add_finding(run.findings, 1,
                    "no line of this file starts a directive (such as \"*T\" for the album title or \"*A\" for the "
                    "side A list), so quarn prints an empty card");
    }
    check_printed_label(run);
    const long seal_settings[] = {run.setting_line[SETTING_SEAL_SIZE], run.setting_line[SETTING_SEAL_HEIGHT],
                                  run.sources.nr_line};
    for (const long line : seal_settings) {
        if (run.sources.seal_line == 0) run.sources.seal_line = line;
    }
    check_fit(run.findings, run.data, run.sources);
    check_tape_time(run.findings, run.data, run.times, run.tape);
}

// Checks `size` bytes at `bytes` as the data file `name`, the output name too when `file_name`.
// `taken`: the bytes are the label module's Shift-JIS, never to be taken for UTF-8 again (a
// conversion's bytes can happen to be valid UTF-8, half-width katakana pairs among them).
void collect_findings(const void* bytes, std::size_t size, const char* name, bool file_name, FindingList& findings,
                      const TapeChoice& tape, bool taken) {
    const std::unique_ptr<CheckRun> run(new CheckRun());
    run->tape = tape;
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    if (size == 0) {
        add_finding(run->findings, 1, "the file is empty, so quarn prints an empty card");
    } else if (!taken && looks_like_utf8(data, size)) {
        // The findings on its bytes would only say that they are no Shift-JIS.
        if (std::strcmp(name, STDIN_NAME) == 0) {
            add_finding(run->findings, 1, "this file is UTF-8, not Shift-JIS: convert it with quarn-convert");
        } else {
            add_finding(run->findings, 1, "this file is UTF-8, not Shift-JIS: convert it with quarn-convert %s", name);
        }
    } else {
        CtrlZScan scan;
        start_ctrl_z_scan(scan);
        scan_for_ctrl_z(scan, data, size);
        open_input_memory(run->in, bytes, size);
        check_stream(*run, scan);
    }
    char output_name[NAME_SIZE];
    if (file_name && make_output_name(name, output_name, sizeof output_name)) {
        if (writes_over(output_name, name)) {
            add_finding(run->findings, 1,
                        "quarn would write its document to \"%s\", which is this data file itself, so quarn refuses "
                        "to run on it: give the data file a name that does not end in \"tex\", such as one ending in "
                        "\".dat\"",
                        output_name);
        }
    }
    findings = std::move(run->findings);
}

void check_bytes(const void* bytes, std::size_t size, const char* name, bool file_name, FindingSink& out,
                 const TapeChoice& tape, bool taken = false) {
    FindingList findings;
    collect_findings(bytes, size, name, file_name, findings, tape, taken);
    write_findings(findings, name, out);
}

}  // namespace

bool check_data_file(std::FILE* file, const char* name, FindingSink& out, const TapeChoice& tape) {
    // The whole file first, so that a pipe reads as well as a file that can seek.
    std::string bytes;
    if (!read_whole_stream(file, bytes)) return false;
    check_bytes(bytes.data(), bytes.size(), name, true, out, tape);
    return true;
}

void check_data_bytes(const std::string& bytes, const char* name, bool named_file, FindingSink& out,
                      const TapeChoice& tape) {
    check_bytes(bytes.data(), bytes.size(), name, named_file, out, tape, true);
}

void check_data_findings(const std::string& bytes, FindingList& findings, const TapeChoice& tape) {
    collect_findings(bytes.data(), bytes.size(), "", false, findings, tape, true);
}

void check_data_memory(const void* bytes, std::size_t size, const char* name, FindingSink& out,
                       const TapeChoice& tape) {
    check_bytes(bytes, size, name, false, out, tape);
}
