// The input layer, the line reader (views and copies) and the whole reading into the label data
// on a data file held in memory, and the whole reading from a real file, so that the reading
// costs can be told apart from starting the program and writing the document; and the floor of
// a loop that only finds the line ends.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <string>

#include "data_gen.h"
#include "datafile/datafile.h"

namespace {

constexpr std::size_t DATA_SIZE = 4 * 1000 * 1000;

const std::string& data() {
    static const std::string bytes = bench::make_data(DATA_SIZE);
    return bytes;
}

// The lines of the data file, line ends counted.
std::size_t line_count() {
    static const std::size_t count = static_cast<std::size_t>(std::count(data().begin(), data().end(), '\n'));
    return count;
}

// Bytes per second, and the time per line of the data file ("time_per_line", in seconds), whatever
// the loop does with each line.
void report(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data().size()));
    state.counters["time_per_line"] = benchmark::Counter(
        static_cast<double>(line_count()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The floor for any reader that takes a line at a time: each line end found with memchr and
// nothing done with the line.
void BM_LineEndsOnly(benchmark::State& state) {
    for (auto _ : state) {
        const char* at = data().data();
        const char* const end = at + data().size();
        while (at < end) {
            const void* line_end = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
            if (line_end == nullptr) break;
            at = static_cast<const char*>(line_end) + 1;
            benchmark::DoNotOptimize(at);
        }
    }
    report(state);
}
BENCHMARK(BM_LineEndsOnly);

// Every piece read_raw_line delivers: the copying path's input layer.
void BM_ReadRawLine(benchmark::State& state) {
    InputStream in;
    char line[LINE_SIZE];
    for (auto _ : state) {
        open_input_memory(in, data().data(), data().size());
        while (read_raw_line(in, line, LINE_SIZE)) benchmark::DoNotOptimize(line);
    }
    report(state);
}
BENCHMARK(BM_ReadRawLine);

// Every line read_data_line delivers: comment and blank lines skipped, option blocks and
// inline comments taken off. Views into the block where a line lies there whole, or (with
// `copy_lines`) every line through the copying path.
void read_data_lines(benchmark::State& state, bool copy_lines) {
    InputStream in;
    DataLine line;
    for (auto _ : state) {
        open_input_memory(in, data().data(), data().size());
        in.copy_lines = copy_lines;
        while (read_data_line(in, line) != READ_END) benchmark::DoNotOptimize(line);
    }
    report(state);
}
void BM_ReadDataLine(benchmark::State& state) { read_data_lines(state, false); }
BENCHMARK(BM_ReadDataLine);
void BM_ReadDataLineCopied(benchmark::State& state) { read_data_lines(state, true); }
BENCHMARK(BM_ReadDataLineCopied);

// The whole data file into the label data, as quarn reads it.
void read_label(benchmark::State& state, bool copy_lines) {
    InputStream in;
    static LabelData label;
    for (auto _ : state) {
        open_input_memory(in, data().data(), data().size());
        in.copy_lines = copy_lines;
        read_label_data(in, label);
        benchmark::DoNotOptimize(label);
    }
    report(state);
}
void BM_ReadLabelData(benchmark::State& state) { read_label(state, false); }
BENCHMARK(BM_ReadLabelData);
void BM_ReadLabelDataCopied(benchmark::State& state) { read_label(state, true); }
BENCHMARK(BM_ReadLabelDataCopied);

// read_label_data on an open file: the block reads and the Ctrl-Z search come in.
void BM_ReadLabelDataFile(benchmark::State& state) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        state.SkipWithError("cannot create a scratch file");
        return;
    }
    if (std::fwrite(data().data(), 1, data().size(), file) != data().size()) {
        std::fclose(file);
        state.SkipWithError("cannot write the scratch file");
        return;
    }
    static unsigned char block[INPUT_BLOCK_SIZE];
    InputStream in;
    static LabelData label;
    for (auto _ : state) {
        std::rewind(file);
        open_input_file(in, file, block, sizeof block);
        read_label_data(in, label);
        benchmark::DoNotOptimize(label);
    }
    std::fclose(file);
    report(state);
}
BENCHMARK(BM_ReadLabelDataFile);

}  // namespace

BENCHMARK_MAIN();
