// POSIX: the C library's stat. Kept apart from the conversions of names to std::filesystem
// (files_posix.cpp), so that quarn, which asks only these, loads the C library alone.
#include <sys/stat.h>

#include "files.h"

bool is_directory(const char* name) {
    struct stat status;
    return stat(name, &status) == 0 && S_ISDIR(status.st_mode);
}

bool names_same_file(const char* name, const char* other) {
    struct stat first, second;
    if (stat(name, &first) != 0 || stat(other, &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
