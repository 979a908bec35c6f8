// Opening an address in the user's web browser without the address on any command line, where
// every user of the machine could read it: the address goes into a small page of the user's
// own that sends the browser on to it (mode 0600 on POSIX, in a folder only the user may
// enter), and the desktop is asked to open that file, as local notebook servers do: xdg-open on
// POSIX, ShellExecute on Windows (browser_*.cpp). The file's name goes to it as one argument,
// never through a shell.
#pragma once

#include <filesystem>
#include <string>

// The page that sends the browser on to `address` (an http address made by the caller: ASCII,
// with no quote, '<' or '&'), at once and by a link for a browser that does not follow.
std::string redirect_page(const std::string& address);

// Writes the page that leads to `address` as `directory`/open.html (`directory`: a folder only
// this user may enter, kept until the browser is done with it; the file made anew, readable and
// writable by this user alone) and asks the desktop to open it, returning at once, not waiting
// for the browser. False, with the reason, when the file cannot be made or the desktop cannot
// be asked (no xdg-open, no desktop): the caller has printed the address.
bool open_in_browser(const std::string& address, const std::filesystem::path& directory, std::string& reason);
