// The system's random bytes on POSIX: getrandom where the kernel has it, else /dev/urandom.
#include "random.h"

#include <cerrno>
#include <cstdio>

#if defined(__linux__)
#include <sys/random.h>
#endif

bool system_random_bytes(unsigned char* bytes, std::size_t size) {
    std::size_t got = 0;
#if defined(__linux__)
    while (got < size) {
        const ssize_t n = getrandom(bytes + got, size - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got == size) return true;
    got = 0;
#endif
    std::FILE* source = std::fopen("/dev/urandom", "rb");
    if (!source) return false;
    got = std::fread(bytes, 1, size, source);
    std::fclose(source);
    return got == size;
}
