// GetAutoCartLength's reading on arbitrary bytes: only non-empty lines that do not begin with
// "[", none of them after a line holding "[END]".
#include "autocart.h"
#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzFile(data, size, ".acr");
    const QStringList entries = ReadAutoCartLengthEntries(path);
    for (const QString& entry : entries)
        FuzzCheck(!entry.isEmpty() && !entry.startsWith(u'[') &&
                  !entry.contains(u"[END]", Qt::CaseInsensitive));
    return 0;
}
