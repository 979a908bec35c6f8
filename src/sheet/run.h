// The quarn-sheet program: its command line, the data files it reads (through quarn's own
// driver), quarn-check's findings, the output file written whole or not at all, the messages and
// the exit status. Placement and the document are sheet.h's; typesetting is textools'.
#pragma once

#include <string>
#include <vector>

// What the command line asks for.
struct SheetOptions {
    std::string output;             // empty: quarn-sheet.pdf, or quarn-sheet.tex with --tex
    std::string paper = "a4";
    bool paper_given = false;
    double margin = 5.0;
    bool margin_given = false;
    std::string template_name;      // empty: plain paper
    std::string marks;              // empty: crop on plain paper, none on a template
    int copies = 1;
    bool tex_only = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> files;
};

// Reads the command line (without the program's name). False, with `error` set to one
// sentence, when it cannot be followed.
bool parse_sheet_options(const std::vector<std::string>& arguments, SheetOptions& options, std::string& error);

// True when the terminal shows UTF-8 (the locale's or the console's encoding says so).
bool is_utf8_terminal();
// Shift-JIS (CP932) text as the terminal shows it: converted to UTF-8 on a UTF-8 terminal, as it
// is elsewhere or when it is no CP932. The one platform difference here (console_*.cpp).
std::string cp932_for_terminal(const std::string& text);

// The program: returns the exit status (0 written, 1 a data file or the typesetting failed and
// nothing was written, 2 the command line or a template is wrong, 128 + the signal when asked to
// stop while typesetting).
int run_sheet(int argc, char** argv);
