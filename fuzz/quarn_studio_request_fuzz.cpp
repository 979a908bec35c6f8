// Reads arbitrary bytes as an HTTP request to quarn-studio, through Beast's parser with the
// server's limits and then every check and route of the server, on a small folder of data files
// made at the start, and checks what must hold whatever the request: the answer is one HTTP
// answer or none (a request cut short); every answer carries the studio's headers; nothing but
// a request that holds the access key in its header gets past the refusal (the page's own
// files excepted), and no change (a POST) but one that also holds the page's origin; no answer
// sets a cookie; nothing outside the folder is written. The preview's tools
// are not looked for and no companion program is found, so that a run takes no TeX. Built as a
// libFuzzer target, and as a replay program that the test suite runs over the seeds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "studio/http.h"
#include "studio/server.h"

#include "fuzz_support.h"

const char FUZZ_TARGET_NAME[] = "quarn_studio_request_fuzz";

namespace fs = std::filesystem;

namespace {

const char KEY[] = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const unsigned short PORT = 8080;
const char DATA_FILE[] =
    "*T\r\nRoad Songs\r\n*\r\n*D\r\n2026.08.14\r\n*\r\n*A\r\nHighway Star \\hfill 6:08\r\n*\r\n"
    "*B\r\nBorn to Run\r\n*\r\n*P\r\n n 1\r\n c 0\r\n*\r\n";
const char OUTSIDE[] = "outside the folder\r\n";

struct Fixture {
    fs::path top, folder, outside;
    std::unique_ptr<Studio> studio;
    HttpService service;
};

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The folder as it starts: a data file, one in a subfolder, links out of it.
void lay_out(const Fixture& fixture) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(fixture.folder, error)) fs::remove_all(entry.path(), error);
    fs::create_directories(fixture.folder / "sub", error);
    write(fixture.folder / "TAPE.DAT", DATA_FILE);
    write(fixture.folder / "sub" / "NEST.DAT", DATA_FILE);
    fs::create_symlink(fixture.outside, fixture.folder / "LINK.DAT", error);
    fs::create_directory_symlink(fixture.top, fixture.folder / "up", error);
}

Fixture& fixture() {
    static Fixture* made = [] {
        // No companion program (quarn-sheet, quarn-catalog) to be found: a request for a sheet
        // or the catalogue is answered without running one.
        setenv("PATH", "", 1);
        Fixture* f = new Fixture;
        std::string pattern = (fs::temp_directory_path() / "studio_request.XXXXXX").string();
        if (!mkdtemp(&pattern[0])) fail("no scratch folder");
        f->top = fs::canonical(pattern);
        f->folder = f->top / "served";
        f->outside = f->top / "OUTSIDE.DAT";
        fs::create_directory(f->folder);
        write(f->outside, OUTSIDE);
        lay_out(*f);
        StudioSetup setup;
        setup.folder = f->folder;
        setup.key = KEY;
        setup.port = PORT;
        setup.own_directory = f->top / "no-programs-here";
        setup.tools_found = false;
        setup.tools_missing = "no TeX tools in the fuzz target";
        f->studio.reset(new Studio(setup));
        f->service = f->studio->service();
        std::atexit([] {
            std::error_code error;
            fs::remove_all(fixture().top, error);
        });
        return f;
    }();
    return *made;
}

bool holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The value of every header `name` (lower case) of the request `raw`'s head, lower-cased and
// without the blanks around it, one after another with '\n' after each.
std::string header_values(const std::string& raw, const std::string& name) {
    std::string head = raw.substr(0, raw.find("\r\n\r\n"));
    for (char& c : head)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::string values;
    for (std::size_t at = head.find("\r\n" + name + ":"); at != std::string::npos;
         at = head.find("\r\n" + name + ":", at + 2)) {
        std::size_t start = at + 3 + name.size();
        std::size_t end = head.find("\r\n", start);
        if (end == std::string::npos) end = head.size();
        while (start < end && (head[start] == ' ' || head[start] == '\t')) ++start;
        while (end > start && (head[end - 1] == ' ' || head[end - 1] == '\t')) --end;
        values += head.substr(start, end - start) + "\n";
    }
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& f = fixture();
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::string answer = answer_raw_request(f.service, raw);
    if (!answer.empty()) {
        check(answer.compare(0, 9, "HTTP/1.1 ") == 0 && answer.size() >= 12, "an answer that is no HTTP answer");
        const int status = std::atoi(answer.substr(9, 3).c_str());
        check(status >= 200 && status <= 599, "an answer's status");
        const std::string head = answer.substr(0, answer.find("\r\n\r\n"));
        check(holds(head, "\r\nContent-Security-Policy: "), "an answer without the Content-Security-Policy");
        check(holds(head, "\r\nX-Content-Type-Options: nosniff\r\n"), "an answer without nosniff");
        check(holds(head, "\r\nCache-Control: no-store\r\n"), "an answer without no-store");
        check(holds(head, "\r\nReferrer-Policy: no-referrer"), "an answer without no-referrer");
        check(!holds(head, "\r\nSet-Cookie:"), "an answer that sets a cookie");
        if (status < 300) {
            // Past the refusal: the request names this server as its host, and holds the key in
            // its header (no ticket can be had within one request), unless it asks for one of
            // the page's own files.
            const std::string line = raw.substr(0, raw.find("\r\n"));
            const std::size_t end = line.rfind(' ');
            const std::string target = line.compare(0, 4, "GET ") == 0 && end > 4 ? line.substr(4, end - 4) : "";
            const std::string path = target.substr(0, target.find('?'));
            const bool page_file = path == "/" || path == "/studio.js" || path == "/studio.css";
            check(page_file || header_values(raw, "x-quarn-studio-key") == std::string(KEY) + "\n",
                  "an answer past the refusal to a request without the key in its header");
            const std::string host = header_values(raw, "host");
            check(host == "127.0.0.1:8080\n" || host == "localhost:8080\n",
                  "an answer past the refusal to a request for another host");
            if (raw.compare(0, 5, "POST ") == 0 && status < 300)
                check(header_values(raw, "origin") == "http://" + host, "a change made for a request from another origin");
        }
    }
    check(read(f.outside) == OUTSIDE, "the file outside the folder written");
    if (holds(raw, "save") || holds(raw, "import")) lay_out(f);
    return 0;
}
