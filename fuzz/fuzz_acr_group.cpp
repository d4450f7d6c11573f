// The player's group loader on arbitrary bytes, for the group named by the first byte: it ends,
// and what it finds obeys its rules.
#include "autocart.h"
#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int group = data[0] % 12;
    const QString path = FuzzFile(data + 1, size - 1, ".acr");
    const GroupReadResult r = ReadAutoCartGroup(path, group);
    FuzzCheck(r.Status != GroupReadResult::CannotOpen);
    if (r.Status != GroupReadResult::Found)
        FuzzCheck(r.Entries.isEmpty());
    for (const QString& entry : r.Entries)
        FuzzCheck(!entry.isEmpty() && !entry.startsWith(u'[') && entry.count(u' ') != entry.size());
    return 0;
}
