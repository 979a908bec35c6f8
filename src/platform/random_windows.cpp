// The system's random bytes on Windows: the preferred generator of CNG.
#include "random.h"

#include <windows.h>
#include <bcrypt.h>

bool system_random_bytes(unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        const ULONG piece = size > 0x10000 ? 0x10000 : static_cast<ULONG>(size);
        if (BCryptGenRandom(nullptr, bytes, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) return false;
        bytes += piece;
        size -= piece;
    }
    return true;
}
