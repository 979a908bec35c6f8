// POSIX: std::filesystem takes the bytes of a name as they are.
#include "files.h"

#include <filesystem>
#include <system_error>

bool is_directory(const char* name) {
    std::error_code error;
    return std::filesystem::is_directory(name, error);
}

bool names_same_file(const char* name, const char* other) {
    std::error_code error;
    return std::filesystem::equivalent(name, other, error);
}

std::filesystem::path path_from_name(const std::string& name) {
    return std::filesystem::path(name);
}

std::string name_from_path(const std::filesystem::path& path) {
    return path.string();
}

std::string name_in_utf8(const std::string& name) {
    return name;
}
