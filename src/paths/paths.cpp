// Output names and file identity.
#include "paths.h"

#include <cstring>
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

bool make_output_name(const char* argument, char* name, std::size_t size) {
    const std::size_t length = std::strlen(argument);
    if (length >= size) return false;
    std::memcpy(name, argument, length + 1);
    static const char EXTENSION[] = "tex";
    const std::size_t replaced = length < 3 ? length : 3;
    std::memcpy(name + length - replaced, EXTENSION + 3 - replaced, replaced);
    return true;
}
