// The texts' encoding on Windows: Shift-JIS, whatever the console's code page, as for every
// program here; the console writer (platform/console.h) converts them for a console window and
// leaves them Shift-JIS bytes in a file or a pipe.
#include "sheet.h"

bool is_utf8_terminal() { return false; }
