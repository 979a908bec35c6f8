// The terminal's encoding on POSIX systems, as the locale's environment says it.
#include <cstdlib>
#include <cstring>

#include "sheet.h"

bool is_utf8_terminal() {
    // The first of these that is set decides, as for setlocale(LC_CTYPE, "").
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || value[0] == '\0') continue;
        return std::strstr(value, "UTF-8") != nullptr || std::strstr(value, "utf8") != nullptr ||
               std::strstr(value, "UTF8") != nullptr || std::strstr(value, "utf-8") != nullptr;
    }
    return false;
}
