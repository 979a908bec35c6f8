// The run of quarn from its argument to its exit status.
#include "driver.h"

#include <cstdio>
#include <cstring>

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

int report_data_file_error(const char* argument) {
    console_printf(stdout, DATA_FILE_ERROR, argument);
    return STATUS_EARLY_END;
}

}  // namespace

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
        console_printf(stdout, USAGE_FIRST, VERSION_TEXT);
        console_puts(USAGE_SECOND, stdout);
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
        console_printf(stdout, SAME_FILE_ERROR, output_name);
        return STATUS_EARLY_END;
    }
    std::FILE* output = std::fopen(output_name, "wb");
    if (output == nullptr) {
        std::fclose(input);
        console_puts(OUTPUT_FILE_ERROR, stdout);
        return STATUS_EARLY_END;
    }
    console_puts(BANNER_MAKER, stdout);
    console_printf(stdout, BANNER_VERSION, VERSION_TEXT);
    console_puts(BANNER_CREDIT, stdout);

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
