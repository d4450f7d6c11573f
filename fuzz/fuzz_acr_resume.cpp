// AutoResume's walk on arbitrary bytes, from the group named by the first byte: it ends, visits
// groups in rising order and entries in order within a group.
#include "autocart.h"
#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int first = 1 + data[0] % 12;
    const QString path = FuzzFile(data + 1, size - 1, ".acr");
    int lastGroup = first - 1, lastIndex = -1, stopAfter = data[0] / 12;
    const ResumeWalkEnd end =
        WalkAutoCartForResume(path, first, [&](int g, int k, const QString& line) {
            FuzzCheck(!line.isEmpty());
            FuzzCheck(g > lastGroup ? k == 0 : (g == lastGroup && k == lastIndex + 1));
            lastGroup = g;
            lastIndex = k;
            return --stopAfter > 0;
        });
    FuzzCheck(end != ResumeWalkEnd::CannotOpen);
    return 0;
}
