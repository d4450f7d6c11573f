// The settings reader on arbitrary file bytes, then the writer on the same bytes: a value
// written must read back, writing it again must change nothing, and neither may crash or hang.
#include "settings.h"
#include "textcodec.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

namespace {

// Names the writer accepts (it refuses line breaks, "=" in keys and the like by design).
bool UsableName(const QString& name) {
    const QString t = name.trimmed();
    return !t.isEmpty() && t == name && !name.contains(u'\r') && !name.contains(u'\n') &&
           !name.contains(u'=') && !name.contains(u']') && !name.startsWith(u';') &&
           !name.startsWith(u'[') && !name.contains(u'\t');
}

QString Take(const uint8_t*& data, size_t& size, size_t n) {
    n = n < size ? n : size;
    const QString s = DecodeText(QByteArray(reinterpret_cast<const char*>(data), qsizetype(n)));
    data += n;
    size -= n;
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const size_t sectionLen = data[0] % 16, keyLen = data[1] % 16, valueLen = data[2] % 64;
    data += 3;
    size -= 3;
    const QString section = Take(data, size, sectionLen);
    const QString key = Take(data, size, keyLen);
    QString value = Take(data, size, valueLen);
    const QByteArray content(reinterpret_cast<const char*>(data), qsizetype(size));

    // Reading: any bytes, any names.
    (void)ProfileGetString(content, section, key, "default");
    (void)ProfileGetString(content, "Options", "AutoSeq", QString());

    // Writing: a plain value (no blanks at the ends, no quotes, no line breaks) reads back.
    value.remove(u'\r').remove(u'\n').remove(u'"').remove(u'\'').remove(u'\t');
    value = value.trimmed();
    QByteArray written = content;
    const bool ok = ProfileSetString(written, section, key, value);
    if (!UsableName(section) || !UsableName(key))
        return 0;
    if (!ok)
        std::abort(); // a usable name and value were refused
    QString expected = value.left(value.size() > 253 && value[252].isHighSurrogate() ? 252 : 253);
    while (expected.endsWith(u' '))
        expected.chop(1);
    if (ProfileGetString(written, section, key, "\x01") != expected)
        std::abort();
    QByteArray again = written;
    if (!ProfileSetString(again, section, key, value) || again != written)
        std::abort();
    return 0;
}
