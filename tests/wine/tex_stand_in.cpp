// A stand-in for platex, dvipdfmx and pdftoppm in quarn-pdf's tests on Windows, copied under
// each name: it appends one record of how it was started (its name, each argument between angle
// brackets, the environment settings quarn-pdf gives platex, its working directory) to the file
// named by QUARN_STAND_IN_LOG, and writes the files the real tool would, with known contents.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <direct.h>
#include <windows.h>

namespace {

bool write_file(const std::string& name, const std::string& bytes) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// The tool's name: the program's file name without folder and ".exe".
std::string tool_name(const char* program) {
    std::string name = program;
    const std::size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
    return name;
}

// A page of 200 by 280 pixels, white but for a black block: ink for the preview's crop.
std::string page_picture() {
    const int width = 200, height = 280;
    std::string picture = "P5\n200 280\n255\n";
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) picture += (x >= 50 && x < 150 && y >= 40 && y < 120) ? '\0' : '\xFF';
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string tool = tool_name(argv[0]);
    std::string record = tool;
    for (int i = 1; i < argc; ++i) record += std::string(" <") + argv[i] + ">";
    for (const char* name : {"guess_input_kanji_encoding", "openin_any", "openout_any", "TMPDIR", "TEMP", "TMP"}) {
        const char* value = std::getenv(name);
        if (value != nullptr) record += std::string(" ") + name + "=" + value;
    }
    char folder[4096];
    record += std::string(" in ") + (_getcwd(folder, sizeof folder) != nullptr ? folder : "?") + "\n";
    const char* log = std::getenv("QUARN_STAND_IN_LOG");
    if (log != nullptr) {
        std::FILE* file = std::fopen(log, "ab");
        if (file != nullptr) {
            std::fputs(record.c_str(), file);
            std::fclose(file);
        }
    }
    const std::string last = argc > 1 ? argv[argc - 1] : "";
    if (tool == "platex") {
        const std::string stem = last.substr(0, last.rfind('.'));
        std::printf("This is the stand-in platex.\n");
        // QUARN_STAND_IN_SLEEP: as a document that loops, it takes that many seconds.
        const char* sleep = std::getenv("QUARN_STAND_IN_SLEEP");
        if (sleep != nullptr) Sleep(static_cast<DWORD>(std::atoi(sleep)) * 1000);
        // A whole DVI file of one empty page, so that quarn-pdf's check of its specials passes:
        // preamble, bop and eop, postamble, post_post and the padding.
        std::string dvi("\xF7\x02\x01\x83\x92\xC0\x1C\x3B\x00\x00\x00\x00\x03\xE8\x00", 15);
        dvi += '\x8B';
        dvi += std::string(40, '\0') + "\xFF\xFF\xFF\xFF";
        // QUARN_STAND_IN_SPECIAL: the page holds that special (xxx1).
        const char* special = std::getenv("QUARN_STAND_IN_SPECIAL");
        if (special != nullptr) {
            dvi += '\xEF';
            dvi += static_cast<char>(std::strlen(special));
            dvi += special;
        }
        dvi += '\x8C';
        dvi += '\xF8';
        dvi += std::string(28, '\0');
        dvi += '\xF9';
        dvi += std::string(4, '\0');
        dvi += '\x02';
        dvi += std::string(4, '\xDF');
        return write_file(stem + ".dvi", dvi) && write_file(stem + ".log", "stand-in log\n") ? 0 : 1;
    }
    if (tool == "dvipdfmx") {
        for (int i = 1; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "-o") == 0) return write_file(argv[i + 1], "%PDF-1.5 stand-in\n") ? 0 : 1;
        return 1;
    }
    if (tool == "pdftoppm") {
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "-png") == 0) return write_file(last + ".png", "stand-in png\n") ? 0 : 1;
        }
        return write_file(last + ".pgm", page_picture()) ? 0 : 1;
    }
    std::fprintf(stderr, "stand-in: no tool %s\n", tool.c_str());
    return 2;
}
