// Random bytes from the system's own source of secrets, for what must not be guessed (an access
// key): getrandom or /dev/urandom on POSIX, BCryptGenRandom on Windows (random_*.cpp).
#pragma once

#include <cstddef>

// Fills `size` bytes at `bytes` from the system's source. False when it cannot.
bool system_random_bytes(unsigned char* bytes, std::size_t size);
