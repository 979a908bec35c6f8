// The companions' output files, the same on every system: which file a name stands for (through
// links for a user's name, the name itself for one the program made up), the refusal of an
// output that is an input, and the steps of writing whole or not at all. What
// differs (the permission check, making the temporary file, the rename, the signals) is in
// write_file_posix.cpp and write_file_windows.cpp.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>

#include "files.h"
#include "write_file_system.h"

namespace fs = std::filesystem;

namespace {

// As many links as Linux follows in one name before it says ELOOP.
constexpr int MAX_LINKS = 40;

// Writes all of `bytes` to the open `file` and closes it. False, with the reason, when a write,
// the flush or the close fails.
bool write_and_close(std::FILE* file, const std::string& bytes, std::string& reason) {
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (error == 0) error = errno;
    if (written && closed) return true;
    reason = error != 0 ? std::strerror(error) : "write error";
    return false;
}

// The file that `name` stands for once every symbolic link is followed, there or not: a link is
// written through, as the shell's ">" writes through it, and stays a link.
bool follow_links(const fs::path& name, fs::path& target, std::string& reason) {
    target = name;
    for (int links = 0;; ++links) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(target, error))) return true;
        if (links == MAX_LINKS) {
            reason = std::strerror(ELOOP);
            return false;
        }
        const fs::path next = fs::read_symlink(target, error);
        if (error) {
            reason = error.message();
            return false;
        }
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
}

// The random part of the temporary files' names.
std::mt19937_64 new_random_names() {
    std::random_device device;
    return std::mt19937_64(device() ^
                           static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

}  // namespace

const std::string* input_written_over(const std::string& output, const std::vector<std::string>& inputs) {
    for (const std::string& input : inputs) {
        if (writes_over(output.c_str(), input.c_str())) return &input;
    }
    return nullptr;
}

std::string output_is_input_message(const std::string& output, const std::string& input, const char* how_to_avoid) {
    return output + ": error: would write over the input file " + input + "; " + how_to_avoid;
}

std::string made_output_message(const std::string& output, const std::string& reason, const char* how_to_avoid) {
    return output + ": error: " + reason +
           "; a file this program names itself is only ever written as a regular file of its own, never through a "
           "link; " +
           how_to_avoid;
}

bool write_whole_file(const std::string& name, const std::string& bytes, OutputName kind, std::string& reason) {
    fs::path target;
    bool replacing = false;
    if (kind == OutputName::made_up) {
        if (const char* refusal = made_output_refusal(name.c_str())) {
            reason = refusal;
            return false;
        }
        // The rename below replaces the name itself: a link put there from now on is replaced,
        // never written through.
        target = path_from_name(name);
        std::error_code error;
        replacing = fs::exists(fs::symlink_status(target, error));
    } else {
        if (!follow_links(path_from_name(name), target, reason)) return false;
        std::error_code error;
        const fs::file_status status = fs::status(target, error);
        if (fs::is_directory(status)) {
            reason = "it is a directory";
            return false;
        }
        replacing = fs::exists(status);
        if (replacing && !fs::is_regular_file(status)) {
            // A device or a pipe cannot be replaced, only written to; renaming over it would put a
            // file where the device was.
            std::FILE* file = open_device_to_write(target, reason);
            return file != nullptr && write_and_close(file, bytes, reason);
        }
    }
    // The rename would replace a file that the shell could not write: refuse it as the shell does.
    if (replacing && !may_write_file(target, reason)) return false;

    std::mt19937_64 random = new_random_names();
    fs::path temporary;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 100 && file == nullptr; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08lx.tmp", static_cast<unsigned long>(random() & 0xFFFFFFFF));
        temporary = target;
        temporary += suffix;
        bool name_taken = false;
        file = create_temporary_file(temporary, replacing ? target : fs::path(), name_taken, reason);
        if (file == nullptr && !name_taken) return false;
    }
    if (file == nullptr) {
        reason = "no name is free for a temporary file beside it";
        return false;
    }
    if (!write_and_close(file, bytes, reason) || !put_temporary_file(temporary, target, reason)) {
        remove_temporary_file(temporary);
        return false;
    }
    return true;
}

bool copy_whole_file(const std::string& from, const std::string& to, OutputName kind, std::string& reason) {
    std::string bytes;
    return read_whole_file(from, bytes, reason) && write_whole_file(to, bytes, kind, reason);
}

bool name_exists(const std::string& name) {
    std::error_code error;
    return fs::is_regular_file(fs::status(path_from_name(name), error));
}
