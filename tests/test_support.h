// What the unit tests of several modules share: data-file lines made in bulk, and reading a whole
// data file from memory into the label data as quarn does.
#pragma once

#include <memory>
#include <string>

#include "datafile/datafile.h"

// The lines "STEM<from>" to "STEM<to>", each with CR LF.
inline std::string lines(int from, int to, const char* stem) {
    std::string all;
    for (int i = from; i <= to; ++i) all += stem + std::to_string(i) + "\r\n";
    return all;
}

// Reads `bytes` into `data` as quarn does (directive lines until end of file, each carried
// out), watched by `observer` unless it is null.
inline void load_label(const std::string& bytes, LabelData& data, const InputObserver* observer = nullptr) {
    const std::unique_ptr<InputStream> in(new InputStream());
    open_input_memory(*in, bytes.data(), bytes.size());
    in->observer = observer;
    read_label_data(*in, data);
}
