// The run of quarn from its argument to its exit status.
#include "driver.h"

#include <cstdio>
#include <cstring>

#include "../convert/cp932_table.h"
#include "../layout/layout.h"
#include "../paths/paths.h"
#include "../platform/console.h"

namespace {

// Console texts, Shift-JIS.
const char USAGE_FIRST[] = "quarn [Version %s] \n";
const char USAGE_SECOND[] = "\nUsage : quarn <datafile.dat>\n";
const char DATA_FILE_ERROR[] =
    "\x83t\x83@\x83" "C\x83\x8B \"%s\" \x82\xAA\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1.\n";  // ファイル "%s" が開けません.
const char OUTPUT_FILE_ERROR[] =
    "\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1.\n";  // ファイルが開けません.
// 出力ファイル "%s" はデータファイルと同じファイルです.
const char SAME_FILE_ERROR[] =
    "\x8Fo\x97\xCD\x83t\x83@\x83" "C\x83\x8B \"%s\" \x82\xCD\x83" "f\x81[\x83^\x83t\x83@\x83"
    "C\x83\x8B\x82\xC6\x93\xAF\x82\xB6\x83t\x83@\x83" "C\x83\x8B\x82\xC5\x82\xB7.\n";
const char BANNER_MAKER[] = "Vornalet ";
const char BANNER_VERSION[] = "quarn [Version %s] ";
const char BANNER_CREDIT[] = "(C) the quarn authors\n";

constexpr int STATUS_EARLY_END = 1;

// Room for the longest console text above in UTF-8 (three bytes for each two of Shift-JIS).
constexpr std::size_t CONSOLE_TEXT_SIZE = 256;

// Writes the Shift-JIS console text `format`, with `name` for its one "%s" (or none), to
// standard output: a UTF-8 terminal gets the text in UTF-8, the name kept as the bytes the
// command line gave; a file or a pipe gets the Shift-JIS bytes as they are.
void say(const char* format, const char* name) {
    if (is_terminal(stdout) && locale_wants_utf8()) {
        char text[CONSOLE_TEXT_SIZE];
        if (sjis_to_utf8(format, text, sizeof text)) {
            if (name != nullptr)
                console_utf8_printf(stdout, text, name);
            else
                console_utf8_puts(text, stdout);
            return;
        }
    }
    if (name != nullptr)
        console_printf(stdout, format, name);
    else
        console_puts(format, stdout);
}

int report_data_file_error(const char* argument) {
    say(DATA_FILE_ERROR, argument);
    return STATUS_EARLY_END;
}

}  // namespace

bool sjis_to_utf8(const char* text, char* out, std::size_t out_size) {
    std::size_t used = 0;
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text);
    while (*at != '\0') {
        unsigned code = *at++;
        if (is_sjis_lead(static_cast<unsigned char>(code))) {
            if (*at == '\0') return false;
            code = code << 8 | *at++;
        }
        const unsigned long point = cp932_to_unicode(code);
        if (point == NO_CHARACTER) return false;
        char bytes[3];
        std::size_t size = 0;
        if (point < 0x80) {
            bytes[size++] = static_cast<char>(point);
        } else if (point < 0x800) {
            bytes[size++] = static_cast<char>(0xC0 | point >> 6);
            bytes[size++] = static_cast<char>(0x80 | (point & 0x3F));
        } else {
            bytes[size++] = static_cast<char>(0xE0 | point >> 12);
            bytes[size++] = static_cast<char>(0x80 | (point >> 6 & 0x3F));
            bytes[size++] = static_cast<char>(0x80 | (point & 0x3F));
        }
        if (used + size >= out_size) return false;
        for (std::size_t i = 0; i < size; ++i) out[used++] = bytes[i];
    }
    out[used] = '\0';
    return out_size > 0;
}

bool read_label(InputStream& in, LabelData& data) {
    if (!read_label_data(in, data)) return false;
    prepare_track_lines(data);
    return true;
}

bool convert_label(InputStream& in, const char* argument, TexWriter& out) {
    LabelData data;
    if (!read_label(in, data)) return false;
    const CaseGeometry geometry =
        compute_case_geometry(data.settings.case_kind, data.sides[SIDE_A].count, data.sides[SIDE_B].count);
    write_document_head(out, argument, data, geometry);
    write_card_picture(out, data, geometry);
    write_between_pictures(out, data.settings);
    write_seal_picture(out, data);
    write_document_end(out);
    return true;
}

int run_quarn(int argc, char** argv) {
    if (argc < 2 || argv[1] == nullptr) {
        say(USAGE_FIRST, VERSION_TEXT);
        say(USAGE_SECOND, nullptr);
        return STATUS_EARLY_END;
    }
    const char* argument = argv[1];
    char output_name[NAME_SIZE];
    if (!make_output_name(argument, output_name, sizeof output_name)) return report_data_file_error(argument);

    std::FILE* input = std::fopen(argument, "rb");
    if (input == nullptr) return report_data_file_error(argument);
    // Opening a directory for reading succeeds on some systems; it is no data file.
    if (is_directory(argument)) {
        std::fclose(input);
        return report_data_file_error(argument);
    }
    // Writing the output would empty the data file before it is read.
    if (names_same_file(output_name, argument)) {
        std::fclose(input);
        say(SAME_FILE_ERROR, output_name);
        return STATUS_EARLY_END;
    }
    // The name is ours, made beside a data file that may lie in a shared folder: a link, a FIFO
    // or a device in its place is the folder owner's, and is refused as a file not to be opened.
    std::FILE* output = open_made_output(output_name);
    if (output == nullptr) {
        std::fclose(input);
        say(OUTPUT_FILE_ERROR, nullptr);
        return STATUS_EARLY_END;
    }
    say(BANNER_MAKER, nullptr);
    say(BANNER_VERSION, VERSION_TEXT);
    say(BANNER_CREDIT, nullptr);

    static unsigned char block[INPUT_BLOCK_SIZE];  // too large to sit on the stack comfortably
    InputStream in;
    open_input_file(in, input, block, sizeof block);
    TexWriter out;
    open_tex_file(out, output);
    const bool read_whole_file = convert_label(in, argument, out);
    std::fclose(input);
    if (!read_whole_file) {
        // A half-read data file gives no document, and no empty file that looks like one.
        std::fclose(output);
        std::remove(output_name);
        return report_data_file_error(argument);
    }
    // The last block goes out here, not inside fclose: some C runtimes (Windows') drop the error
    // of the flush that fclose does, and a full disk would then pass for a written document.
    const bool write_failed = std::fflush(output) != 0 || std::ferror(output) != 0;
    const int closed = std::fclose(output);
    return (closed != 0 || write_failed) ? -1 : 0;
}
