// Audio files through TagLib: the tags (title, artist, album, track number, year) and the exact
// length of the stream. ID3 keeps texts as Latin-1 where the tagger chose it, and Japanese
// taggers wrote Shift-JIS bytes there: those texts are read by latin1_or_sjis.
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2frame.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/infotag.h>
#include <taglib/wavfile.h>

#include "import.h"

namespace {

std::string utf8_of(const TagLib::String& text) { return capped_text(text.to8Bit(true)); }

// The text of the ID3v2 frame `id`, or of ID3v1's `fallback`, read as an ID3 text stored as
// Latin-1 may be meant.
std::string id3_text(TagLib::MPEG::File& file, const char* id, const TagLib::String& fallback) {
    TagLib::ID3v2::Tag* v2 = file.ID3v2Tag(false);
    if (v2 != nullptr && !v2->frameListMap()[id].isEmpty()) {
        TagLib::ID3v2::Frame* frame = v2->frameListMap()[id].front();
        const TagLib::String text = frame->toString();
        const auto* text_frame = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(frame);
        const bool latin1 = text_frame != nullptr && text_frame->textEncoding() == TagLib::String::Latin1;
        return latin1 ? capped_text(latin1_or_sjis(text.to8Bit(false))) : utf8_of(text);
    }
    if (file.ID3v1Tag(false) != nullptr) return capped_text(latin1_or_sjis(fallback.to8Bit(false)));
    return utf8_of(fallback);
}

}  // namespace

bool audio_files_supported() { return true; }

bool read_audio_file(const std::string& name, Track& track, TrackList& album, std::string& reason) {
    TagLib::FileRef file(name.c_str(), true, TagLib::AudioProperties::Accurate);
    if (file.isNull() || file.audioProperties() == nullptr) {
        reason = "not an audio file that TagLib reads (MP3, FLAC, Ogg Vorbis, Opus, M4A, WAV)";
        return false;
    }
    track = Track();
    track.milliseconds = file.audioProperties()->lengthInMilliseconds();
    track.seconds = (track.milliseconds + 500) / 1000;
    const std::size_t slash = name.find_last_of("/\\");
    track.sort_name = slash == std::string::npos ? name : name.substr(slash + 1);
    TagLib::Tag* tag = file.tag();
    if (tag != nullptr) {
        auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file.file());
        track.title = mpeg ? id3_text(*mpeg, "TIT2", tag->title()) : utf8_of(tag->title());
        track.artist = mpeg ? id3_text(*mpeg, "TPE1", tag->artist()) : utf8_of(tag->artist());
        album.title = mpeg ? id3_text(*mpeg, "TALB", tag->album()) : utf8_of(tag->album());
        track.number = static_cast<int>(tag->track() < 1000 ? tag->track() : 0);
        if (tag->year() > 0) album.date = std::to_string(tag->year());
        const TagLib::PropertyMap properties = file.file()->properties();
        const auto album_artist = properties.find("ALBUMARTIST");
        if (album_artist != properties.end() && !album_artist->second.isEmpty())
            album.artist = mpeg ? id3_text(*mpeg, "TPE2", album_artist->second.front()) : utf8_of(album_artist->second.front());
    }
    // A WAV file's tag is its ID3 chunk; most tools write a RIFF INFO list instead.
    auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file.file());
    if (wav != nullptr && wav->hasInfoTag()) {
        TagLib::RIFF::Info::Tag* info = wav->InfoTag();
        if (track.title.empty()) track.title = utf8_of(info->title());
        if (track.artist.empty()) track.artist = utf8_of(info->artist());
        if (album.title.empty()) album.title = utf8_of(info->album());
        if (track.number == 0 && info->track() < 1000) track.number = static_cast<int>(info->track());
    }
    if (track.title.empty()) {
        std::string stem = track.sort_name;
        const std::size_t dot = stem.rfind('.');
        if (dot != std::string::npos && dot > 0) stem.erase(dot);
        track.title = stem;
    }
    return true;
}
