// What the file system says of a name, on Windows: std::filesystem, which knows the file index
// that tells two names of one file apart from two files. The programs are linked statically
// there, so this loads nothing at run time.
#include <filesystem>
#include <system_error>

#include "paths.h"

bool is_directory(const char* name) {
    std::error_code error;
    return std::filesystem::is_directory(name, error);
}

bool names_same_file(const char* name, const char* other) {
    std::error_code error;
    return std::filesystem::equivalent(name, other, error);
}
