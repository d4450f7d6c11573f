#pragma once
// Playing times of files, lists and whole AutoCart files. Nothing is cached: every call reads the
// headers again.
#include <QString>
#include <QStringList>
#include <functional>

class QListWidget;

// The two programs' copies differ: the player tests that the file exists first and totals lists
// in milliseconds; the editor does not test and totals in seconds.
enum class LengthCopy { Player, Editor };

// Seconds by the kind of the path (AudioKind: WAV and MP3 from their headers, FLAC, Ogg Vorbis and
// Opus from the decoder); 0 for anything else and for a file that cannot be measured.
double GetFileLength(const QString& path, LengthCopy copy = LengthCopy::Player);

// Total of entries 0..n-1 of a list control (widget library), in single precision (player:
// milliseconds, editor: seconds); entries that do not exist count 0. Pending events are processed
// after every entry, and the list is read afresh each time (it may change meanwhile).
float ListTotalTime(QListWidget* list, int n, LengthCopy copy = LengthCopy::Player);
// One entry's share of a list total: player milliseconds, editor seconds, in double precision so
// that a total is rounded to single precision once per addition.
double ListEntryLength(const QString& path, LengthCopy copy);
// The same over plain paths; afterEach runs after every entry.
float ListTotalTime(const QStringList& paths, int n, LengthCopy copy = LengthCopy::Player,
                    const std::function<void()>& afterEach = {});

// Seconds of every file named in an AutoCart file (player only); 0 for a file that cannot be read.
double GetAutoCartLength(const QString& path);
