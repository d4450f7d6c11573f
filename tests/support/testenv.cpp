/*
 * Gives tests throwaway directories, whole-file reads and writes, child processes, a timed wait
 * and scripted answers to message boxes. Temporary directories gather in one process-wide list,
 * and the program directory travels through the JINGLOX_HOME environment variable. A process id
 * from SpawnTool goes on to ToolRunning and StopTool, which also collect the ended child; RunTool
 * does both halves itself. ScriptedBoxes takes over the message box handler from its constructor
 * to its destructor.
 */
#include "testenv.h"

#include "msgbox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
// QTemporaryDir deletes its directory when destroyed, so the objects are kept in this static list
// until the program exits.
std::vector<std::unique_ptr<QTemporaryDir>>& dirs() {
    static std::vector<std::unique_ptr<QTemporaryDir>> d;
    return d;
}
} // namespace

QString TempDir() {
    dirs().push_back(std::make_unique<QTemporaryDir>());
    return dirs().back()->path();
}

QString FreshHome() {
    QString home = TempDir();
    qputenv("JINGLOX_HOME", home.toLocal8Bit());
    return home;
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as empty, so a caller cannot tell it from an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // ASSERT_TRUE leaves only this function: the test is marked failed, but the caller runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

bool WaitUntil(const std::function<bool()>& cond, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!cond()) {
        if (deadline.hasExpired())
            return cond();
        // Queued events are handled here because cond may depend on signals or timers delivered to
        // this thread.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

ScriptedBoxes::ScriptedBoxes() {
    SetMsgBoxHandler([this](const QString& text, int style, const QString& title) {
        seen << title + "|" + text;
        if (expected_.isEmpty()) {
            ADD_FAILURE() << "unexpected message box: " << text.toStdString();
            // The low three bits of style hold the button set; a yes/no box is answered No, others
            // OK, so the code under test can go on after the failure.
            return (style & 7) == vbYesNo ? int(vbNo) : int(vbOK);
        }
        Expected e = expected_.takeFirst();
        EXPECT_EQ(text.toStdString(), e.text.toStdString());
        // A null title means "not checked"; an empty but non-null one is compared. A negative
        // style is skipped likewise.
        if (!e.title.isNull()) {
            EXPECT_EQ(title.toStdString(), e.title.toStdString());
        }
        if (e.style >= 0) {
            EXPECT_EQ(style, e.style) << text.toStdString();
        }
        return e.answer;
    });
}

ScriptedBoxes::~ScriptedBoxes() {
    // The handler captured this, so it must go before the object does.
    SetMsgBoxHandler({});
    for (const Expected& e : expected_)
        ADD_FAILURE() << "message box never shown: " << e.text.toStdString();
}

ScriptedBoxes& ScriptedBoxes::expect(const QString& text, int answer, const QString& title,
                                     int style) {
    expected_.append({text, title, answer, style});
    return *this;
}

long SpawnTool(const QString& program, const QStringList& args, const QString& outputFile) {
    std::vector<QByteArray> words{program.toLocal8Bit()};
    for (const QString& a : args)
        words.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    // These pointers lead into the buffers of words, which must stay unchanged until the spawn has
    // returned.
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const QByteArray output =
        outputFile.isEmpty() ? QByteArray("/dev/null") : outputFile.toLocal8Bit();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // Must follow the open of descriptor 1: stderr becomes a copy of it, so both streams share one
    // file and one write position.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : long(pid);
}

bool ToolRunning(long pid) {
    // With WNOHANG, waitpid gives 0 while the child runs. Once it has ended, this call collects
    // it, and later calls get an error, which also reads as not running.
    return pid > 0 && waitpid(pid_t(pid), nullptr, WNOHANG) == 0;
}

void StopTool(long pid) {
    if (!ToolRunning(pid))
        return;
    kill(pid_t(pid), SIGTERM);
    // 500 rounds of 10 ms give the 5 s of grace; the loop ends early once ToolRunning has
    // collected the child.
    for (int i = 0; i < 500 && ToolRunning(pid); ++i)
        QThread::msleep(10);
    if (ToolRunning(pid)) {
        kill(pid_t(pid), SIGKILL);
        // SIGKILL cannot be caught, so this blocking wait ends soon and leaves no zombie.
        waitpid(pid_t(pid), nullptr, 0);
    }
}

int RunTool(const QString& program, const QStringList& args) {
    const long pid = SpawnTool(program, args, QString());
    if (pid < 0)
        return -1;
    int status = 0;
    // A signal can interrupt the wait; only then is it repeated.
    while (waitpid(pid_t(pid), &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    // A child ended by a signal has no exit status and gives -1, like one that never started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
