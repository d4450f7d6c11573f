// The MP3 length reader on arbitrary bytes: both copies answer the same length of 0 or more.
#include "fuzzfile.h"
#include "lengths.h"
#include "mp3time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzFile(data, size, ".mp3");
    const int player = Mp3FileMilliseconds(path, false);
    FuzzCheck(player >= 0);
    FuzzCheck(Mp3FileMilliseconds(path, true) == player);
    FuzzCheck(GetFileLength(path, LengthCopy::Editor) == player / 1000.0);
    return 0;
}
