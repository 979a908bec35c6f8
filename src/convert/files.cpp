// The files of a conversion: reading the input whole, and writing the output whole or not at all.
// std::filesystem keeps this the same on POSIX and Windows: its rename replaces an existing file
// on both (MoveFileExW with MOVEFILE_REPLACE_EXISTING on Windows, rename(2) elsewhere). Names
// enter and leave it through the platform's conversions, in the active code page on Windows.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "../platform/files.h"
#include "convert.h"

namespace fs = std::filesystem;

namespace {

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

// A name for a new file beside `target` that does not exist yet, or an empty path.
fs::path new_temporary_name(const fs::path& target) {
    std::random_device device;
    std::mt19937_64 random(device() ^ static_cast<std::uint64_t>(
                                          std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08lx.tmp", static_cast<unsigned long>(random() & 0xFFFFFFFF));
        fs::path name = target;
        name += suffix;
        std::error_code error;
        if (!fs::exists(fs::symlink_status(name, error))) return name;
    }
    return fs::path();
}

}  // namespace

std::string default_output_name(const std::string& input, const std::string& extension) {
    fs::path name = path_from_name(input);
    name.replace_extension(extension);
    return name_from_path(name);
}

bool read_whole_file(const std::string& name, std::string& bytes, std::string& reason) {
    std::error_code error;
    if (fs::is_directory(path_from_name(name), error)) {
        reason = "it is a directory";
        return false;
    }
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    bytes.clear();
    char block[65536];
    std::size_t got;
    errno = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
    const bool failed = std::ferror(file) != 0;
    const int read_error = errno;
    std::fclose(file);
    if (failed) {
        reason = read_error != 0 ? std::strerror(read_error) : "read error";
        return false;
    }
    return true;
}

bool is_same_file(const std::string& name, const std::string& other) {
    std::error_code error;
    return fs::equivalent(path_from_name(name), path_from_name(other), error) && !error;
}

bool write_whole_file(const std::string& name, const std::string& bytes, std::string& reason) {
    std::error_code error;
    fs::path target = path_from_name(name);
    const fs::file_status status = fs::status(target, error);
    if (fs::is_directory(status)) {
        reason = "it is a directory";
        return false;
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // A device or a pipe cannot be replaced, only written to; renaming over it would put a
        // file where the device was.
        std::FILE* file = std::fopen(name.c_str(), "wb");
        if (file == nullptr) {
            reason = std::strerror(errno);
            return false;
        }
        return write_and_close(file, bytes, reason);
    }
    // Through a link, the file it names is replaced, not the link.
    if (fs::is_symlink(fs::symlink_status(target, error)) && fs::exists(status)) target = fs::canonical(target, error);
    const fs::path temporary = new_temporary_name(target);
    if (temporary.empty()) {
        reason = "no name is free for a temporary file beside it";
        return false;
    }
    std::FILE* file = std::fopen(name_from_path(temporary).c_str(), "wb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    if (!write_and_close(file, bytes, reason)) {
        fs::remove(temporary, error);
        return false;
    }
    if (fs::exists(status)) fs::permissions(temporary, status.permissions(), error);
    fs::rename(temporary, target, error);
    if (error) {
        reason = error.message();
        fs::remove(temporary, error);
        return false;
    }
    return true;
}
