// Opening the browser: xdg-open gets the page that leads to the address as one argument and none
// of our descriptors (a browser it starts may outlive us). A stand-in xdg-open on the PATH writes
// down what it got.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/browser.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

TEST(OpenInBrowser, GivesXdgOpenThePageAndNoneOfOurDescriptors) {
    TemporaryDirectory work;
    std::string reason;
    ASSERT_TRUE(work.create("quarn-test", reason)) << reason;
    // Ours, opened without close-on-exec as Boost.Asio opens its sockets.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const int listening = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    const std::vector<int> ours = {ends[0], ends[1], listening};
    std::string numbers = "0 1 2";
    // The control: the three standard ones are seen open (the null device).
    std::string want = "0 open\n1 open\n2 open\n";
    for (int descriptor : ours) {
        numbers += " " + std::to_string(descriptor);
        want += std::to_string(descriptor) + " closed\n";
    }
    const std::string address = "http://127.0.0.1:8080/#key=0123abcd";
    const fs::path page_directory = work.path() / "page";
    fs::create_directory(page_directory);
    want += "<" + (page_directory / "open.html").string() + ">\n";
    const fs::path said = work.path() / "said";
    {
        std::ofstream stand_in(work.path() / "xdg-open");
        stand_in << "#!/bin/sh\n"
                 << "for n in " << numbers << "; do\n"
                 << "  if [ -e /dev/fd/$n ]; then echo $n open; else echo $n closed; fi\n"
                 << "done > '" << said.string() << ".part'\n"
                 << "for a in \"$@\"; do echo \"<$a>\"; done >> '" << said.string() << ".part'\n"
                 << "mv '" << said.string() << ".part' '" << said.string() << "'\n";
    }
    fs::permissions(work.path() / "xdg-open", fs::perms::owner_all, fs::perm_options::replace);
    const char* path = std::getenv("PATH");
    const std::string kept = path != nullptr ? path : "";
    ::setenv("PATH", (work.path().string() + ":" + kept).c_str(), 1);
    std::string why;
    const bool asked = open_in_browser(address, page_directory, why);
    ::setenv("PATH", kept.c_str(), 1);
    EXPECT_TRUE(asked) << why;
    // It runs on its own, not waited for: its note is looked for a while.
    for (int tries = 0; tries < 1000 && !fs::exists(said); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(said);
    const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, want);
    for (int descriptor : ours) close(descriptor);
}

}  // namespace
