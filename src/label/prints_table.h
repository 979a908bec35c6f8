// The measured table behind sjis_code_prints_as_meant (label.h): generated, see prints_table.cpp.
#pragma once

struct PrintedRange {
    unsigned low;   // first code, lead byte << 8 | second byte
    unsigned high;  // last code, included
};

extern const PrintedRange PRINTED_EXTENSION_RANGES[];
extern const int PRINTED_EXTENSION_RANGE_COUNT;
