/*
 * Sorts bytes into UTF-8 or Windows-1252 with a strict validity check and turns them into text.
 * DecodeText checks its whole input once, while DecodeTextByLine checks each line by itself; both
 * then hand the bytes to DecodeUtf8 or DecodeWindows1252. Both skip a leading byte order mark
 * first, because DecodeUtf8 would keep it as a character. EscapeControls stands apart and works on
 * text already decoded. The functions share no state beyond a constant table.
 */
#include "textcodec.h"

#include <QStringDecoder>

namespace {
// 0x80..0x9F; the rest of the upper half is the same as Latin-1.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

bool IsValidUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        char32_t cp;
        // C0 and C1 could only begin overlong forms of ASCII, so two-byte leads start at C2 and
        // need no range check below.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Must precede the loop, which reads up to p[i + len - 1].
        if (n - i < len)
            return false;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Longer forms are judged by their value: E0 9F BF gives 0x7FF, which fits two bytes, ED
        // A0 80 gives the surrogate 0xD800, and F4 90 80 80 gives 0x110000; all are refused.
        if ((len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

QString DecodeWindows1252(const QByteArray& bytes) {
    QString s(bytes.size(), Qt::Uninitialized);
    QChar* out = s.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // Byte 0x80 takes entry 0, U+20AC; 0xE9 lies outside the table and becomes U+00E9.
        out[i] = (c >= 0x80 && c < 0xA0) ? QChar(kHigh1252[c - 0x80]) : QChar(char16_t(c));
    }
    return s;
}

QString DecodeUtf8(const QByteArray& bytes) {
    // QString::fromUtf8 would drop a byte order mark at the start of any piece it is given.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QString DecodeText(const QByteArray& bytes) {
    if (!IsValidUtf8(bytes))
        return DecodeWindows1252(bytes);
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    return DecodeUtf8(bom ? bytes.mid(3) : bytes);
}

QString DecodeTextByLine(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size());
    qsizetype start = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        // The whole run of line ends stays with its line, so CR LF pairs and empty lines reach the
        // result unchanged.
        while (end < bytes.size() && (bytes[end] == '\r' || bytes[end] == '\n'))
            ++end; // line ends are plain ASCII in either encoding
        const QByteArray line = bytes.mid(start, end - start);
        text += IsValidUtf8(line) ? DecodeUtf8(line) : DecodeWindows1252(line);
        start = end;
    }
    return text;
}

QByteArray EncodeText(const QString& text) {
    return text.toUtf8();
}

QString EscapeControls(const QString& line) {
    QString out;
    out.reserve(line.size());
    for (const QChar c : line) {
        const QChar::Category kind = c.category();
        const bool control = kind == QChar::Other_Control;
        if (control || kind == QChar::Separator_Line || kind == QChar::Separator_Paragraph) {
            out += control ? u"\\x" : u"\\u";
            out += QString::number(c.unicode(), 16).toUpper().rightJustified(control ? 2 : 4, u'0');
        } else {
            out += c;
        }
    }
    return out;
}
