// Opening an address in the user's web browser: xdg-open on POSIX, ShellExecute on Windows
// (browser_*.cpp). The address goes to it as one argument, never through a shell.
#pragma once

#include <string>

// Asks the desktop to open `address` and returns at once, not waiting for the browser. False
// when it could not be asked (no xdg-open, no desktop): the caller has printed the address.
bool open_in_browser(const std::string& address);
