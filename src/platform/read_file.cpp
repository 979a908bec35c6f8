// The companions' input files, read whole, the same on every system: a directory is refused by
// name, as Windows refuses to open one and POSIX opens it.
#include <cerrno>
#include <cstring>

#include "files.h"

namespace {

// The reason of the failed call that set `error`, or the C library's word when it set none.
std::string reason_of(int error, const char* otherwise) {
    return error != 0 ? std::strerror(error) : otherwise;
}

}  // namespace

std::FILE* open_file_to_read(const char* name, std::string& reason) {
    errno = 0;
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr) {
        const int error = errno;
        reason = is_directory(name) ? "it is a directory" : reason_of(error, "cannot be opened");
        return nullptr;
    }
    if (is_directory(name)) {
        std::fclose(file);
        reason = "it is a directory";
        return nullptr;
    }
    return file;
}

bool read_whole_stream(std::FILE* file, std::string& bytes, std::size_t limit) {
    bytes.clear();
    char block[65536];
    std::size_t got;
    while (bytes.size() <= limit && (got = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
    return std::ferror(file) == 0;
}

bool read_whole_file(const std::string& name, std::string& bytes, std::string& reason, std::size_t limit) {
    std::FILE* file = open_file_to_read(name.c_str(), reason);
    if (file == nullptr) return false;
    errno = 0;
    const bool read = read_whole_stream(file, bytes, limit);
    const int error = errno;
    std::fclose(file);
    if (!read) reason = reason_of(error, "read error");
    return read;
}
