// One check of a data file: reads it as quarn does with the watching in place, then runs the
// checks on what the reading left (the label data, the bytes after a Ctrl-Z, the output name).
#include "check.h"

#include <cstring>
#include <memory>

#include "../datafile/datafile.h"
#include "../paths/paths.h"
#include "fit.h"
#include "run.h"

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
// checks on what it read. False on a read error.
bool check_stream(CheckRun& run, const CtrlZScan& scan) {
    init_label_data(run.data);
    const InputObserver observer = watch_observer(run);
    run.in.observer = &observer;
    char line[LINE_SIZE];
    char align[2] = {'l', '\0'};
    std::int16_t unnumbered = 0;
    while (read_data_line(line, LINE_SIZE, align, unnumbered, run.in) != READ_END) {
        begin_directive_line(run, line);
        apply_directive(run.data, line, run.in);
        end_directive_line(run, line);
    }
    finish_watch(run);
    run.in.observer = nullptr;
    if (run.in.failed) return false;
    if (scan.found && scan.after > 0) {
        add_finding(run.findings, scan.found_line,
                    "a Ctrl-Z byte (0x1A) at byte %ld of this line ends the file for quarn: the %llu bytes after it "
                    "are never read",
                    scan.found_column, scan.after);
    }
    check_fit(run.findings, run.data, run.sources);
    return true;
}

}  // namespace

bool check_data_file(std::FILE* file, const char* name, FindingSink& out) {
    CtrlZScan scan;
    start_ctrl_z_scan(scan);
    const std::unique_ptr<CheckRun> run(new CheckRun());
    std::size_t got;
    while ((got = std::fread(run->in.block, 1, sizeof run->in.block, file)) > 0) scan_for_ctrl_z(scan, run->in.block, got);
    if (std::ferror(file) || std::fseek(file, 0, SEEK_SET) != 0) return false;

    open_input_file(run->in, file);
    if (!check_stream(*run, scan)) return false;

    char output_name[NAME_SIZE];
    if (make_output_name(name, output_name, sizeof output_name)) {
        if (std::strcmp(output_name, name) == 0 || names_same_file(output_name, name)) {
            add_finding(run->findings, 1,
                        "quarn would write its document to \"%s\", which is this data file itself, so quarn refuses "
                        "to run on it: give the data file a name that does not end in \"tex\", such as one ending in "
                        "\".dat\"",
                        output_name);
        }
    }
    write_findings(run->findings, name, out);
    return true;
}

void check_data_memory(const void* bytes, std::size_t size, const char* name, FindingSink& out) {
    CtrlZScan scan;
    start_ctrl_z_scan(scan);
    scan_for_ctrl_z(scan, static_cast<const unsigned char*>(bytes), size);
    const std::unique_ptr<CheckRun> run(new CheckRun());
    open_input_memory(run->in, bytes, size);
    check_stream(*run, scan);
    write_findings(run->findings, name, out);
}
