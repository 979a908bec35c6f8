// The parts of running programs that are the same on every system: where to look for a program,
// how a Windows command line is quoted, and the temporary directory.

#include <algorithm>
#include <cstdlib>
#include <random>
#include <system_error>

#include "process.h"
#include "process_system.h"
#include "platform/files.h"

namespace fs = std::filesystem;

RunResult not_started(const std::string& reason) {
    RunResult result;
    result.outcome = RunOutcome::not_started;
    result.reason = reason;
    return result;
}

bool succeeded(const RunResult& result) {
    return result.outcome == RunOutcome::exited && result.status == 0;
}

std::string describe_limit(RunLimit limit, const ProcessLimits& limits) {
    switch (limit) {
    case RunLimit::none: return "";
    case RunLimit::time:
        return "it ran longer than " + std::to_string(limits.time_seconds) + " s, its time limit";
    case RunLimit::file_size:
        return "it wrote a file larger than " + std::to_string(limits.file_bytes >> 20) + " MB, its file size limit";
    case RunLimit::output:
        return "it printed more than " + std::to_string(limits.output_bytes >> 20) + " MB, its output limit";
    }
    return "";
}

namespace {

bool has_directory_part(const std::string& name, bool windows) {
    if (name.find('/') != std::string::npos) return true;
    return windows && (name.find('\\') != std::string::npos || name.find(':') != std::string::npos);
}

bool ends_with_exe(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return tail == ".exe";
}

}  // namespace

std::vector<fs::path> program_candidates(const std::string& name, const std::string& path_list,
                                         bool windows) {
    std::vector<fs::path> candidates;
    if (name.empty()) return candidates;
    // Only .exe files: CreateProcessW would hand a .bat or .cmd file to cmd.exe, whose parsing
    // of the command line is not the one our quoting is for.
    const bool add_exe = windows && !ends_with_exe(name);
    if (has_directory_part(name, windows)) {
        candidates.push_back(path_from_name(name));
        if (add_exe) candidates.push_back(path_from_name(name + ".exe"));
        return candidates;
    }
    const char separator = windows ? ';' : ':';
    std::size_t start = 0;
    while (start <= path_list.size()) {
        std::size_t end = path_list.find(separator, start);
        if (end == std::string::npos) end = path_list.size();
        std::string folder = path_list.substr(start, end - start);
        // An empty entry means the current directory, as for the shell.
        if (folder.empty()) folder = ".";
        if (windows && folder.size() >= 2 && folder.front() == '"' && folder.back() == '"')
            folder = folder.substr(1, folder.size() - 2);
        candidates.push_back(path_from_name(folder) / path_from_name(add_exe ? name + ".exe" : name));
        start = end + 1;
    }
    return candidates;
}

fs::path find_program(const std::string& name, const std::vector<fs::path>& more_folders) {
    const bool windows = is_windows_host();
    const char* path_value = std::getenv("PATH");
    std::vector<fs::path> candidates = program_candidates(name, path_value ? path_value : "", windows);
    if (!has_directory_part(name, windows)) {
        for (const fs::path& folder : more_folders) {
            std::vector<fs::path> more = program_candidates(name, name_from_path(folder), windows);
            candidates.insert(candidates.end(), more.begin(), more.end());
        }
    }
    for (const fs::path& candidate : candidates) {
        if (!is_executable_file(candidate)) continue;
        std::error_code error;
        fs::path full = fs::absolute(candidate, error);
        return error ? candidate : full;
    }
    return fs::path();
}

std::string quote_windows_argument(const std::string& argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there each stands for half of a pair, and the
        // quote itself needs one more.
        if (c == '"') quoted.append(backslashes * 2 + 1, '\\');
        else quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // Before the closing quote, too.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

std::string windows_command_line(const std::vector<std::string>& arguments) {
    std::string line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) {
            line += ' ';
            line += quote_windows_argument(arguments[i]);
            continue;
        }
        // The program's name is read up to the next blank, or between quotes with no escapes
        // at all; a file name cannot hold a quote.
        const std::string& program = arguments[0];
        if (!program.empty() && program.find_first_of(" \t") == std::string::npos) line += program;
        else line += "\"" + program + "\"";
    }
    return line;
}

TemporaryDirectory::~TemporaryDirectory() { remove(); }

void TemporaryDirectory::remove() {
    if (path_.empty()) return;
    std::error_code error;
    fs::remove_all(path_, error);
    path_.clear();
}

bool TemporaryDirectory::create(const std::string& prefix, std::string& reason) {
    remove();
    std::error_code error;
    const fs::path base = fs::temp_directory_path(error);
    if (error) {
        reason = "no temporary directory: " + error.message();
        return false;
    }
    static const char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<std::size_t> pick(0, sizeof LETTERS - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix + ".";
        for (int i = 0; i < 6; ++i) name += LETTERS[pick(random)];
        const fs::path candidate = base / name;
        // create_directory is false for a name that exists: someone else's, never reused.
        if (fs::create_directory(candidate, error)) {
            path_ = candidate;
            fs::permissions(candidate, fs::perms::owner_all, fs::perm_options::replace, error);
            return true;
        }
        if (error) break;
    }
    reason = "cannot create a temporary directory in " + name_from_path(base) +
             (error ? ": " + error.message() : "");
    return false;
}

bool start_program(const ProgramRun& run, StartedProgram& started, std::string& reason) {
    stop_program(started);
    if (run.arguments.empty()) {
        reason = "no program named";
        return false;
    }
    // Found here, as run_program finds it: a relative folder on the PATH is one relative to our
    // working directory.
    const fs::path program = find_program(run.arguments[0]);
    if (program.empty()) {
        reason = run.arguments[0] + ": program not found";
        return false;
    }
    if (!start_with_input(run, program, started, reason)) return false;
    started.limits_ = run.limits;
    return true;
}
