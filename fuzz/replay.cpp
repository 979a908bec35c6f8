// Runs the fuzz target's checks on files, without libFuzzer: every file named, and every regular
// file inside a directory named. Each file is handed over in a buffer of exactly its size, so
// that a sanitizer build sees any read past its end.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

bool replay_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.string().c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Copied from a range of known length: the copy holds exactly the file's bytes.
    std::vector<std::uint8_t> exact(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(exact.data(), exact.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int replayed = 0;
    bool all_read = true;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                if (!entry.is_regular_file()) continue;
                all_read = replay_file(entry.path()) && all_read;
                ++replayed;
            }
        } else {
            all_read = replay_file(path) && all_read;
            ++replayed;
        }
    }
    std::printf("replay: %d inputs\n", replayed);
    return all_read && replayed > 0 ? 0 : 1;
}
