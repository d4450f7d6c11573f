// The ID3 title reader on arbitrary bytes, as a whole file and as separate head and tail.
#include "fuzzfile.h"
#include "id3title.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzFile(data, size, ".mp3");
    const QString title = Id3Title(path);
    FuzzCheck(title == title.trimmed());
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Id3TitleFromBytes(bytes, bytes.right(128));
    return 0;
}
