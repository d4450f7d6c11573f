// GetHighestGroupNum's reading on arbitrary bytes: a number of 0 to 999, 0 when invalid.
#include "autocart.h"
#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzFile(data, size, ".acr");
    bool invalid = false;
    const int n = ReadHighestGroupNum(path, &invalid);
    FuzzCheck(n >= 0 && n <= 999);
    if (invalid)
        FuzzCheck(n == 0);
    return 0;
}
