// quarn-studio's model on each bundled example: the reading of the editor's text into the form,
// the findings and the times (what the page waits for after every edit), and an edit with the
// reading of its result, as the page asks for them.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "studio/model.h"

namespace {

const char* const EXAMPLES[] = {"AIRCHECK.DAT", "AUTUMN.DAT", "KIDS30.DAT", "LIVE.DAT", "MIXTAPE.DAT", "TAPE.DAT"};

std::string read_example(const char* name) {
    std::ifstream in(std::string(QUARN_SOURCE_DIR) + "/examples/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void inspect(benchmark::State& state, const char* name) {
    const std::string bytes = read_example(name);
    const std::string text = open_data_text(bytes).text;
    for (auto _ : state) benchmark::DoNotOptimize(inspect_text(text, bytes));
}

void edit_and_inspect(benchmark::State& state, const char* name) {
    const std::string bytes = read_example(name);
    const std::string text = open_data_text(bytes).text;
    TextEdit edit;
    edit.kind = TextEdit::set_track;
    edit.part = "text";
    edit.value = "Edited";
    for (auto _ : state) {
        std::string result, error;
        apply_edit(text, edit, result, error);
        benchmark::DoNotOptimize(inspect_text(result, bytes));
    }
}

const bool registered = [] {
    for (const char* name : EXAMPLES) {
        benchmark::RegisterBenchmark((std::string("inspect/") + name).c_str(), inspect, name)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("edit_and_inspect/") + name).c_str(), edit_and_inspect, name)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
