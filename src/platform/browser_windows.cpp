// Opening the browser on Windows: the shell's "open" of the address, the user's default browser.
#include "browser.h"

#include <windows.h>
#include <shellapi.h>

bool open_in_browser(const std::string& address) {
    // The address is ASCII (a loopback URL and a key in hex): widened byte for byte.
    const std::wstring wide(address.begin(), address.end());
    const HINSTANCE done = ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(done) > 32;
}
