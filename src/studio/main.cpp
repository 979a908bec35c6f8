// quarn-studio: the folder's tapes edited in the browser, the preview the real print.
#include <cstdio>
#include <string>
#include <vector>

#include "http.h"
#include "platform/browser.h"
#include "platform/files.h"
#include "platform/process.h"
#include "server.h"
#include "shell/shell.h"

namespace fs = std::filesystem;

namespace {

const char USAGE[] = "usage: quarn-studio [--port N] [--no-browser] [DIRECTORY]\n";
const char HELP[] =
    "Serves the data files of DIRECTORY (default: the current one) to a page in the browser that edits\n"
    "them as forms and as text, checks them as quarn-check does and previews the real print, typeset\n"
    "as quarn-pdf typesets it. The server answers on the loopback address only, to the page opened\n"
    "at the address it prints: that address holds an access key made anew at each start, which the\n"
    "page sends with each request. The browser is opened on a file of yours that leads there, so\n"
    "that the key is on no command line.\n"
    "\n"
    "  --port N       listen on port N (default: a free port the system picks)\n"
    "  --no-browser   only print the address; do not open the browser\n"
    "  -h, --help     show this text\n"
    "  --version      show the version\n"
    "\n"
    "Stop it with Ctrl-C. Exit status: 0 stopped, 2 a wrong command line or a server that cannot\n"
    "start, 128 + the signal when stopped by one.\n";

const ShellProgram STUDIO = {"quarn-studio", USAGE, HELP, CONSOLE_UTF8};

}  // namespace

// Settles everything that can fail, from the command line to the listening socket, before a Studio
// exists; each failure returns its own status. After that only the serving loop runs, until a
// signal is caught.
int main(int argc, char** argv) {
    ignore_file_size_signal();
    long port = 0;
    bool browser = true;
    const std::vector<ShellOption> options = {
        {'\0', "port", true,
         [&](const std::string& value, std::string& error) {
             // The message is set ahead of the checks, so each refusal below already carries it.
             error = "--port needs a port number from 0 to 65535";
             // Digits only and at most five of them, so std::stol can neither throw nor overflow:
             // "99999" gets through here and is refused by the range check, while "-1" and "" stop
             // here.
             if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos)
                 return false;
             port = std::stol(value);
             return port <= 65535;
         }},
        {'\0', "no-browser", false,
         [&](const std::string&, std::string&) {
             browser = false;
             return true;
         }},
    };
    std::vector<std::string> operands;
    // Anything but SHELL_GO_ON is the exit status itself, and nothing has been opened yet.
    const int early = read_command_line(STUDIO, options, argc, argv, operands);
    if (early != SHELL_GO_ON) return early;
    if (operands.size() > 1) return usage_error(STUDIO, "one directory at most");
    const std::string directory = operands.empty() ? std::string(".") : operands[0];
    if (!is_directory(directory.c_str()))
        return usage_error(STUDIO, name_in_utf8(directory) + " is no directory");

    StudioSetup setup;
    std::error_code error;
    // The error_code overload reports a folder that cannot be resolved through `error` instead of
    // throwing.
    setup.folder = fs::canonical(path_from_name(directory), error);
    if (error) {
        say_error(STUDIO, "%s: cannot be served: %s", name_in_utf8(directory).c_str(), error.message().c_str());
        return EXIT_NOT_WRITTEN;
    }
    // Without a key the program ends before it listens, so no server ever runs keyless.
    if (!make_access_key(setup.key)) {
        say_error(STUDIO, "the system gives no random bytes for an access key");
        return EXIT_NOT_WRITTEN;
    }
    setup.own_directory = own_program_path(argc > 0 ? argv[0] : nullptr).parent_path();
    // Missing tools cost only the preview: the reason is printed and the start goes on.
    setup.tools_found = find_preview_tools(setup.own_directory, setup.tools, setup.tools_missing);
    if (!setup.tools_found) say(STUDIO, "no preview: %s", setup.tools_missing.c_str());

    catch_interrupts();
    HttpServer server;
    std::string reason;
    // The cast loses nothing, as the option's handler lets no port above 65535 through.
    if (!server.listen(static_cast<unsigned short>(port), reason)) {
        say_error(STUDIO, "cannot listen on 127.0.0.1:%ld: %s", port, reason.c_str());
        return EXIT_NOT_WRITTEN;
    }
    // Read back after listening, since port 0 lets the system choose; the address and the Studio
    // below both need the real number.
    setup.port = server.port();
    // The key after '#': the browser keeps it to the page and sends it in no request line.
    const std::string address = "http://127.0.0.1:" + std::to_string(setup.port) + "/#key=" + setup.key;
    // The page that leads the browser to the address, kept until we stop.
    TemporaryDirectory handoff;
    {
        // The inner block ends the Studio before `handoff` and `server`, which are declared
        // outside it and so outlive it.
        Studio studio(setup);
        say(STUDIO, "serving %s at %s", name_in_utf8(name_from_path(setup.folder)).c_str(), address.c_str());
        std::fflush(stderr);
        // With --no-browser the directory is never created. Otherwise a failure of either step
        // leaves its reason for the message, and serving goes on regardless.
        if (browser && !(handoff.create("quarn-studio-open", reason) && open_in_browser(address, handoff.path(), reason)))
            say(STUDIO, "no browser could be opened (%s): open the address above in yours", reason.c_str());
        // The lambda is the loop's stop test: it turns true once a signal has been caught.
        server.serve(studio.service(), [] { return interrupting_signal() != 0; });
    }
    return interrupting_signal() ? exit_for_signal(interrupting_signal()) : EXIT_DONE;
}
