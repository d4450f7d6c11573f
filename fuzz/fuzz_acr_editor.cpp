// The editor's AutoCart reader on arbitrary bytes. Whatever it reads, the editor's writer and
// reader must agree: a document written and read again is the same document.
#include "autocart.h"
#include "fuzzfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = FuzzFile(data, size, ".acr");
    AutoCartDocument doc;
    if (ReadAutoCartForEditor(path, doc).Status != AutoCartReadStatus::Ok)
        return 0;
    // A group line above 999 refuses the file, so every document read can be written back.
    FuzzCheck(doc.HighestGroup >= 1 && doc.HighestGroup <= MaxAutoCartGroup &&
              doc.Groups.size() > doc.HighestGroup);
    FuzzCheck(!doc.GroupLineNumbers.isEmpty());
    const QByteArray written = AutoCartBytes(doc.Groups, doc.HighestGroup);
    // Written through the fuzzer's file rather than the atomic writer, whose flush to the disk
    // would dominate the run.
    const QString copy = FuzzFile(reinterpret_cast<const uint8_t*>(written.constData()),
                                  size_t(written.size()), ".acr");
    AutoCartDocument again;
    FuzzCheck(ReadAutoCartForEditor(copy, again).Status == AutoCartReadStatus::Ok);
    FuzzCheck(again.HighestGroup == doc.HighestGroup);
    FuzzCheck(again.Groups.mid(1, again.HighestGroup) == doc.Groups.mid(1, doc.HighestGroup));
    FuzzCheck(AutoCartBytes(again.Groups, again.HighestGroup) == written);
    return 0;
}
