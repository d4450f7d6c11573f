#pragma once
// The group that follows another in an AutoCart file: the step of the chain of AutoCart runs, and
// of the operator's own group picks. Past the last group the file starts again at group 1.
#include <QString>
#include <QStringList>
#include <optional>

struct NextGroup {
    enum Outcome {
        Found,         // entries holds the group
        InvalidHeader, // a damaged group line: every later group would meet it too
        CannotOpen,    // the file cannot be read (gone, or its share is away)
        NoGroupOne,    // past the end, and the file has no group 1 to start again at
    };
    QString file;
    Outcome outcome = Found;
    // The group now loaded; 0 when the file has no group 1.
    int group = 0;
    QStringList entries;
    // Whether the sequence ends after this group, when the read decides it (past the end: it
    // ends unless the sequence is continuous; a file that cannot be read: it ends).
    std::optional<bool> sequenceEnd;
    // False when no run may follow with this group, whatever the sequence says.
    bool mayHandOver = true;
    // The file's size (-1: not measured, or it cannot be seen) and the number of its last group
    // (invalid: a damaged group line), for a group selector that follows a file that changed.
    qint64 fileSize = -1;
    int highestGroup = 0;
    bool highestInvalid = false;
};

// Reads the group after group (0: the first) of file. continuous: past the last group the
// sequence goes on at group 1.
NextGroup ReadNextGroup(const QString& file, int group, bool continuous);
// ReadNextGroup, with the file's size and its last group measured too.
NextGroup ReadNextGroupAndMeasure(const QString& file, int group, bool continuous);
