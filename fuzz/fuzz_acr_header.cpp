// The player's header check on arbitrary bytes: it reads only the first line, and for a line of
// plain ASCII agrees with the check of that line's text.
#include "autocart.h"
#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzFile(data, size, ".acr");
    const bool accepted = FileHasPlayerHeader(path);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qsizetype end = 0;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
        ++end;
    const QByteArray first = bytes.left(end);
    if (first.size() > 64)
        FuzzCheck(!accepted);
    bool ascii = true;
    for (char c : first)
        ascii = ascii && uchar(c) < 0x80;
    if (ascii && !bytes.isEmpty())
        FuzzCheck(accepted == PlayerAcceptsHeader(QString::fromLatin1(first)));
    if (bytes.isEmpty())
        FuzzCheck(!accepted);
    return 0;
}
