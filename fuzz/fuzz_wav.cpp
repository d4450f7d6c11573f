// The WAV length reader on arbitrary bytes: it answers a finite length of 0 or more, and finds no
// more audio than the file holds.
#include "fuzzfile.h"
#include "lengths.h"
#include "wavinfo.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzFile(data, size, ".wav");
    const double seconds = WavFileSeconds(path);
    FuzzCheck(std::isfinite(seconds) && seconds >= 0);
    FuzzCheck(GetFileLength(path, LengthCopy::Player) == seconds);
    // The audio present lies within the file.
    FuzzCheck(WavDataExtent(path).present <= qint64(size));
    return 0;
}
