#pragma once
// The day log, ERROR.LOG and the presence test of a file to play. Every entry opens, appends to
// and closes its file.
#include <QString>

// Appends an entry of the given kind (1 run start, 2 run end, 3 file, 4 file not found error,
// 5 AutoResume message, 6 a file that exists but could not be played) to today's day log in
// logDir
// ("mm-dd-yy.LOG"), making logDir when it is missing (one level).
void WriteLogEntry(const QString& logDir, const QString& text, int kind);

// Empty while every log line has been written; otherwise why the last write of a day log or
// ERROR.LOG failed. The lines it could not store are written before the next line of their file.
QString LogWriteTrouble();

// While on, file entries (kind 3) end in " [OUTPUT SILENT]": the file played, but no one heard it.
void SetPlayLogOutputSilent(bool on);

// Appends "time  [text]" to today's day log: an audio output lost or back, so that the files
// between two such lines are known to have played in silence.
void WriteAudioNotice(const QString& logDir, const QString& text);

// Appends a three-line entry for an audio output that could not be opened or was lost, with the
// driver's reason, to logDir/ERROR.LOG.
void WriteAudioErrorLog(const QString& logDir, const QString& message);

// Appends the three-line entry for a file that could not be played to logDir/ERROR.LOG, making
// logDir (one level, quietly) when it is missing. found tells a file that is there but cannot be
// played from one that is missing.
void WriteErrorLog(const QString& logDir, const QString& path, bool found = false);

// Appends an entry of one message to logDir/ERROR.LOG in the same form (the message, the time,
// the separator line), making logDir as WriteErrorLog does.
void WriteErrorLogMessage(const QString& logDir, const QString& message);

// True when path names an existing, playable regular file (its name compared without regard to
// case). A lookup that fails with an error writes a kind-4 entry when loggingOn. foundPath, when
// given, receives the path with the name as it is spelt on disk.
bool CheckPlayFile(const QString& path, bool loggingOn, const QString& logDir,
                   QString* foundPath = nullptr);
