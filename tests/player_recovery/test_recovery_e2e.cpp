// The real player killed in the middle of an AutoSequence and started again: each start resumes
// the file and the position where the programme would be by then.
#include "audiofixtures.h"
#include "clock.h"
#include "global.h"
#include "playerfixture.h"
#include "resumepoint.h"
#include "settings.h"
#include "testenv.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <signal.h>

namespace {

// Three groups of two files, 6 s each, so the programme is one line of 36 s.
constexpr int FileMs = 6000;
constexpr int Files = 6;

struct Home {
    QString dir = TempDir();
    QString audio = JoinPath(dir, "audio");
    QString acr = JoinPath(dir, "audio/programme.acr");

    Home() {
        QDir().mkpath(audio);
        QStringList lines{"[Jinglox AutoCart File]"};
        for (int g = 1; g <= Files / 2; ++g) {
            lines << QString("[Group %1]").arg(g);
            for (int k = 0; k < 2; ++k)
                lines << File((g - 1) * 2 + k);
            lines << "";
        }
        lines << "[End]";
        for (int i = 0; i < Files; ++i)
            MakeWav(audio, FilePart(File(i)), FileMs / 1000.0, 8000, 1, 16);
        WriteLines(acr, lines);
        WriteLines(JoinPath(dir, "~AUTOSAV.LYT"),
                   {"[Header]", "Type=Jinglox Layout File", "[AutoCart]", "FileName=" + acr,
                    "Group Number=1", "File0=" + File(0), "File1=" + File(1), "[Options]",
                    "AutoSequence=True"});
        WriteLines(JoinPath(dir, "Jinglox.ini"),
                   {"[Options]", "Logging=1", "[AutoRecover]", "AutoResume=1", "Save Interval=1",
                    "DownTooLong=1"});
    }
    QString File(int i) const { return JoinPath(audio, QString("part %1.wav").arg(i + 1)); }
    QString Resume(const QString& key) const {
        return RawIniValue(JoinPath(dir, "~autores.ini"), key);
    }
    QString Log() const { return DayLogText(JoinPath(dir, "Logs")); }
};

struct Point {
    int file = -1;    // index in the whole programme
    int position = 0; // ms
};

// Where the programme is downSeconds after the status of a resume file's bytes.
Point Expected(const QByteArray& status, qint64 downSeconds) {
    auto value = [&](const char* key) {
        return Val(ProfileGetString(status, "AutoResume", key, ""));
    };
    const qint64 at = qint64((value("GroupNum") - 1) * 2 + value("ListIndex")) * FileMs +
                      qint64(value("Position")) + downSeconds * 1000;
    if (at >= qint64(Files) * FileMs)
        return {};
    return {int(at / FileMs), int(at % FileMs)};
}

class Player {
public:
    explicit Player(const Home& h) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("JINGLOX_HOME", h.dir);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SDL_AUDIODRIVER", "dummy");
        process_.setProcessEnvironment(env);
        process_.setProgram(JoinPath(JINGLOX_BIN_DIR, "jinglox"));
        process_.start();
    }
    ~Player() { Kill(); }
    bool Started() { return process_.waitForStarted(10000); }
    void Kill() {
        if (process_.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(process_.processId()), SIGKILL);
        process_.waitForFinished(10000);
    }

private:
    QProcess process_;
};

// The downtime the player logged after its n-th start (0-based), or -1.
qint64 LoggedDowntime(const QString& log, int n) {
    static const QRegularExpression line(
        R"(Message: Autoresume - System has been down for\s+(\d+):(\d\d):(\d\d))");
    auto it = line.globalMatch(log);
    for (int i = 0; it.hasNext(); ++i) {
        const auto m = it.next();
        if (i == n)
            return m.captured(1).toLongLong() * 3600 + m.captured(2).toInt() * 60 +
                   m.captured(3).toInt();
    }
    return -1;
}

// The first file the player started after its n-th resume message.
QString FirstPlayedAfter(const QString& log, int n) {
    int from = -1;
    for (int i = 0; i <= n; ++i) {
        from = log.indexOf("Autoresume - System has been down for", from + 1);
        if (from < 0)
            return {};
    }
    static const QRegularExpression played(R"(\r\n\d\d:\d\d:\d\d  (/[^\r\n]*))");
    const auto m = played.match(log, from);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

TEST(RecoveryEndToEnd, KilledAndStartedAgain) {
    Home h;
    // The last status: 1.5 s into the second file, saved 8 s ago.
    WriteLines(JoinPath(h.dir, "~autores.ini"),
               {"[AutoResume]", "TimeStamp=" + ResumeTimeStampText(Now().addSecs(-8)),
                "ListIndex= 1", "Position= 1500", "AutoCartFile=" + h.acr, "GroupNum= 1"});

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        const QByteArray status = ReadBytes(JoinPath(h.dir, "~autores.ini"));
        Player player(h);
        ASSERT_TRUE(player.Started());
        ASSERT_TRUE(WaitUntil([&] { return !FirstPlayedAfter(h.Log(), start).isEmpty(); }, 30000))
            << h.Log().toStdString();
        const qint64 down = LoggedDowntime(h.Log(), start);
        ASSERT_GE(down, 1);

        // The expectation comes from the status the player found at its start.
        const Point p = Expected(status, down);
        ASSERT_GE(p.file, 0) << "downtime " << down;
        EXPECT_EQ(FirstPlayedAfter(h.Log(), start), h.File(p.file))
            << h.Log().toStdString() << status.toStdString()
            << ReadBytes(JoinPath(h.dir, "~autores.ini")).toStdString();
        EXPECT_EQ(h.Resume("RecoverPosition"), NumText(p.position));

        // Killed in the middle of the resumed run, once the status has been saved again.
        ASSERT_TRUE(WaitUntil([&] { return h.Resume("TimeStamp") != "<none>"; }));
        const QString resumedAt = h.Resume("TimeStamp");
        ASSERT_TRUE(WaitUntil([&] { return h.Resume("TimeStamp") != resumedAt; }, 10000));
        player.Kill();
    }
}
