// AutoResume's walk through the groups of an AutoCart file, on arbitrary file bytes: the saved
// group and the downtime come from the first bytes, every file measures by its name. It ends,
// and a point it finds lies within the group and file it names.
#include "autocart.h"
#include "fuzzfile.h"
#include "resumepoint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    ResumeSettings settings;
    settings.AutoSequence = true;
    settings.DownTooLong = "2";
    ResumeStatus status;
    status.GroupNum = data[0] % 12;
    const qint64 down = qint64(data[1]) * 7;
    const QStringList lines = SplitAutoCartLines(
        QByteArray(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2)));
    const auto lengthMs = [](const QString& path) { return qint64(path.size() % 5) * 1000; };
    const ResumePoint p = FindResumePoint(settings, status, down, {}, lines, lengthMs);
    if (p.Action == ResumeAction::InGroup) {
        FuzzCheck(p.Group > status.GroupNum && p.Entry >= 0);
        FuzzCheck(p.PositionMs >= 0 && p.PositionMs < 5000);
    }
    return 0;
}
