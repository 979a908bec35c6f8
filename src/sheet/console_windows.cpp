// The terminal's encoding on Windows: the console's output code page.
#include <windows.h>

#include "sheet.h"

bool is_utf8_terminal() { return GetConsoleOutputCP() == CP_UTF8; }
