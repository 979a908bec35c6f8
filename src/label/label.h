// How a companion program gets a tape from a data file, the one way they all share: the file's
// bytes as quarn reads them (a UTF-8 text converted to Shift-JIS in memory by quarn-convert's
// conversion, one that does not convert refused with its errors at FILE:LINE:COL), the label
// data read and prepared as quarn prepares it before it writes, the card's geometry, and the
// boxed texts the document draws. Layers: it sits above the driver's modules (datafile, layout,
// tex) and the conversion (convert), and below the companions; quarn itself reads its bytes as
// they are and never comes here. What a program shows of it, and how, is up to the program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "convert/convert.h"
#include "datafile/datafile.h"
#include "layout/layout.h"
#include "tex/tex.h"

// A data file's bytes as quarn reads them.
struct TapeBytes {
    std::string bytes;                      // Shift-JIS (CP932): the file's own, or its conversion
    bool converted = false;                 // the file is UTF-8 text and `bytes` its conversion
    std::vector<ConvertMessage> messages;   // the conversion's errors and warnings, in line order;
                                            // a refused file's first error always among them
    long unlisted = 0;                      // the conversion's messages past those listed
};

// True when `bytes` is a UTF-8 text rather than a Shift-JIS data file: a byte order mark, or
// valid UTF-8 with a character of more than one byte.
bool is_utf8_data_file(const std::string& bytes);

// Takes the file's `bytes` as quarn reads them into `tape`: as they are, or converted when they
// are UTF-8 text. False when they are UTF-8 text that does not convert (`tape.messages` say why,
// `tape.bytes` is empty): the file is refused.
bool take_tape_bytes(const std::string& bytes, TapeBytes& tape);

// The note that a file shown as `name` was UTF-8 text, read as converted: the one line every
// companion says of it, "NAME: note: UTF-8 text, read as converted to Shift-JIS".
std::string converted_note(const std::string& name);

// What a program says of `tape` read from the file shown as `name`, a line each without its
// line end: for a converted file the note "NAME: note: UTF-8 text, read as converted to
// Shift-JIS" and the conversion's warnings; for a refused one its errors as
// "NAME:LINE:COL: error: ...", and a count of those not listed (what the program then does with
// the file is its own to say). Nothing for a Shift-JIS file.
std::vector<std::string> tape_messages(const std::string& name, const TapeBytes& tape);

// A tape as quarn draws it: the label data read from Shift-JIS bytes and prepared as quarn
// prepares it before it writes, the card's geometry for it, and every boxed text of the document.
struct Label {
    LabelData data;
    CaseGeometry geometry;
    BoxList boxes;
};

// True when the double-byte character `lead` `trail` prints as meant in quarn's document: pLaTeX
// typesets it and dvipdfmx, through quarn's font map (fonts/quarn-ipaex.map), draws the glyph that
// CP932 means by it. Every character of JIS X 0208 does; of the codes outside it, only those that
// scripts/measure_extension_print.py found printed on the TeX Lives quarn is tested on (most NEC
// special characters do; the rest of row 13, the IBM extensions in either place, user-defined and
// unassigned codes print nothing, a box or another character). The one verdict that quarn-check's
// findings and the catalogue's marks take.
bool sjis_code_prints_as_meant(unsigned char lead, unsigned char trail);

// Reads the Shift-JIS data file `bytes` into `label` as quarn reads and prepares it. The label is
// too large for most stacks: the caller keeps it on the heap.
void read_label_bytes(const std::string& bytes, Label& label);
