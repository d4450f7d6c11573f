// The tag reader on arbitrary bytes, under each extension that selects a kind of tag.
#include "fuzzfile.h"
#include "tags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* extension : {".mp3", ".flac", ".ogg", ".opus", ".wav"}) {
        const TrackTags tags = ReadTrackTags(FuzzFile(data, size, extension));
        FuzzCheck(tags.title == tags.title.trimmed() && tags.artist == tags.artist.trimmed());
    }
    return 0;
}
