#include "resumestatus.h"

#include "global.h"
#include "settings.h"

#include <QFile>

namespace {

const QString Section = QStringLiteral("AutoResume");

// The keys of the resume file, and whether each holds a number.
const std::pair<const char*, bool> StatusKeys[] = {{"TimeStamp", false}, {"ListIndex", true},
                                                   {"Position", true},   {"AutoCartFile", false},
                                                   {"GroupNum", true},   {"RecoverPosition", true}};

} // namespace

// One atomic replacement, so that a crash in the middle of a save never pairs a new time or entry
// with an old position. The file is the player's own and is written afresh each time, the keys
// not given keeping their values, so that its lines never grow however often it is saved.
QString WriteResumeKeys(const QString& resumeFile, const QList<std::pair<QString, QString>>& keys) {
    const QString missing = QStringLiteral("\u0001");
    QByteArray old;
    QFile f(resumeFile);
    if (f.open(QIODevice::ReadOnly))
        old = f.readAll();
    f.close();
    QByteArray content;
    bool refused = false;
    for (const auto& [key, numeric] : StatusKeys) {
        QString value = ProfileGetString(old, Section, key, missing);
        if (numeric && value != missing && !value.isEmpty())
            value = NumText(qint64(Val(value)));
        for (const auto& [k, v] : keys)
            if (k == QLatin1String(key))
                value = v;
        // A value with a line break would plant keys; it is left out, and said so.
        if (value != missing && !ProfileSetString(content, Section, key, value))
            refused = true;
    }
    QString error;
    if (!WriteFileAtomic(resumeFile, content, &error))
        return IniWriteFailureText(resumeFile, error);
    if (refused)
        return IniWriteFailureText(resumeFile, "A value or name holds a line break");
    return {};
}
