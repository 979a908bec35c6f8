// A build without TagLib (the Windows one, where no TagLib is at hand): audio files are named
// as such and left out.
#include "import.h"

bool audio_files_supported() { return false; }

bool read_audio_file(const std::string&, Track&, TrackList&, std::string& reason) {
    reason = "this build of quarn-import reads no audio files (it was built without TagLib); "
             "list them in a playlist with #EXTINF lines, or use a CUE sheet";
    return false;
}
