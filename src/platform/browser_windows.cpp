// Opening the browser on Windows: the page written in the user's own temporary folder (which
// only the user and the system may read), then the shell's "open" of it, which starts the
// program that opens web pages.
#include "browser.h"

#include <fstream>

#include <windows.h>
#include <shellapi.h>

bool open_in_browser(const std::string& address, const std::filesystem::path& directory, std::string& reason) {
    const std::filesystem::path page = directory / "open.html";
    {
        std::ofstream out(page, std::ios::binary | std::ios::trunc);
        out << redirect_page(address);
        out.close();
        if (!out) {
            reason = page.string() + ": cannot be written";
            return false;
        }
    }
    reason = "the desktop could not be asked to open " + page.string();
    const HINSTANCE done = ShellExecuteW(nullptr, L"open", page.wstring().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(done) > 32;
}
