// The files of a conversion: the default output name, and reading the input whole (the output
// is written by the platform module's write_whole_file). Names enter and leave std::filesystem
// through the platform's conversions, in the active code page on Windows.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "../platform/files.h"
#include "convert.h"

namespace fs = std::filesystem;

std::string default_output_name(const std::string& input, const std::string& extension) {
    fs::path name = path_from_name(input);
    name.replace_extension(extension);
    return name_from_path(name);
}

bool name_exists(const std::string& name) {
    std::error_code error;
    return fs::is_regular_file(fs::status(path_from_name(name), error));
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
