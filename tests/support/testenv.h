#pragma once
// Shared ground of every test program: a headless application, a fresh program directory, and
// scripted message boxes and file dialogs.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// A new empty temporary directory, made the program directory (JINGLOX_HOME). Lives until the
// test program ends.
QString FreshHome();

// A new empty temporary directory for fixtures.
QString TempDir();

// Reads and writes whole files (bytes unchanged).
QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

// Runs a program (a fixture encoder such as lame) with its output discarded and returns its exit
// status, or -1 when it could not be run. The child is spawned, never forked: a fork in a test
// program whose audio and worker threads run leaves the race checker's runtime unable to follow
// the threads' ordering, and it then reports races that are not there.
int RunTool(const QString& program, const QStringList& args);
// Starts a program (a server a test talks to) the same way, its output going to outputFile;
// returns its process id, or -1 when it could not be started. StopTool ends it (SIGTERM, then
// SIGKILL after 5 s) and collects it; ToolRunning tells whether it still runs.
long SpawnTool(const QString& program, const QStringList& args, const QString& outputFile);
bool ToolRunning(long pid);
void StopTool(long pid);

// Waits, processing events, until cond holds or timeoutMs passes; returns cond().
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = 5000);

// Scripted message boxes for the lifetime of the object: each box shown must match the next
// expectation (exact text, and title when given), which supplies the answer. An unexpected box,
// or an expectation left unmet at the end, fails the test.
class ScriptedBoxes {
public:
    ScriptedBoxes();
    ~ScriptedBoxes();
    ScriptedBoxes& expect(const QString& text, int answer = 1 /* vbOK */,
                          const QString& title = QString(), int style = -1);
    // Every box shown so far, as "title|text".
    QStringList seen;

private:
    struct Expected {
        QString text, title;
        int answer, style;
    };
    QList<Expected> expected_;
};

// Scripted open/save dialogs: each dialog shown takes the next answer (a full path, or "" for a
// cancel). An unexpected dialog fails the test and is cancelled.
class ScriptedDialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs& answer(const QString& path);
    // Titles of the dialogs shown so far.
    QStringList titles;

private:
    QStringList answers_;
};
