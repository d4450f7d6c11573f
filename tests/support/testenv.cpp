#include "testenv.h"

#include "msgbox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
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
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

bool WaitUntil(const std::function<bool()>& cond, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!cond()) {
        if (deadline.hasExpired())
            return cond();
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
            return (style & 7) == vbYesNo ? int(vbNo) : int(vbOK);
        }
        Expected e = expected_.takeFirst();
        EXPECT_EQ(text.toStdString(), e.text.toStdString());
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
    SetMsgBoxHandler({});
    for (const Expected& e : expected_)
        ADD_FAILURE() << "message box never shown: " << e.text.toStdString();
}

ScriptedBoxes& ScriptedBoxes::expect(const QString& text, int answer, const QString& title,
                                     int style) {
    expected_.append({text, title, answer, style});
    return *this;
}

int RunTool(const QString& program, const QStringList& args) {
    std::vector<QByteArray> words{program.toLocal8Bit()};
    for (const QString& a : args)
        words.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
