// What the file system says of a name, on POSIX systems: the C library's stat, so that a run of
// quarn loads no library beyond it.
#include <sys/stat.h>

#include "paths.h"

bool is_directory(const char* name) {
    struct stat status;
    return stat(name, &status) == 0 && S_ISDIR(status.st_mode);
}

bool names_same_file(const char* name, const char* other) {
    struct stat first, second;
    if (stat(name, &first) != 0 || stat(other, &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
