// The programme deck on its own, without a window: driven by its commands and by the engine's
// real events (SDL's dummy driver plays at the real pace), checked by its published state, the
// day log and the samples the engine mixed for the Programme output.
#include "audioengine.h"
#include "audiofixtures.h"
#include "autocart.h"
#include "clock.h"
#include "deck.h"
#include "deckworker.h"
#include "mp3control.h"
#include "testenv.h"
#include "wavecontrol.h"

#include <QDir>
#include <QThread>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <gtest/gtest.h>
#include <limits>
#include <mutex>

namespace {

// Frames of sound the engine mixed for the Programme output (silence is not counted).
std::atomic<qint64> soundFrames{0};

void CountSound(AudioOutput output, const float* samples, size_t count) {
    if (output != AudioOutput::Programme)
        return;
    qint64 frames = 0;
    for (size_t i = 0; i + 1 < count; i += 2)
        if (std::abs(samples[i]) > 1e-4f || std::abs(samples[i + 1]) > 1e-4f)
            ++frames;
    soundFrames += frames;
}

// Processes events for a while, for the checks that something does not happen meanwhile.
void Settle(int ms) {
    WaitUntil([] { return false; }, ms);
}

class DeckTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreshHome();
        dir = TempDir();
        logDir = QDir(dir).filePath("Logs");
        SetClockForTest(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)));
        deck.IniFile = QDir(dir).filePath("jinglox.ini");
        deck.ResumeFile = QDir(dir).filePath("status.ini");
        deck.LogDir = logDir;
        deck.LoggingOn = true;
        QObject::connect(&deck, &Deck::StateChanged, [this](const DeckState& s) { states << s; });
        // The groups the chain read, as a window hears of them.
        QObject::connect(&deck, &Deck::NextGroupLoaded,
                         [this](const NextGroup& g) { loaded << g; });
        rate = AudioEngine::Instance().SampleRate();
        AudioEngine::Instance().SetCaptureForTest(CountSound);
        soundFrames = 0;
    }
    void TearDown() override {
        AudioEngine::Instance().SetCaptureForTest(nullptr);
        SetClockForTest(QDateTime());
    }

    // A tone of the given length at the engine's rate, so that its frames count one for one.
    QString Tone(const QString& name, double seconds) {
        const QString path = MakeToneWav(dir, name, {{seconds, -6}}, rate);
        seconds_[path] = seconds;
        return path;
    }
    qint64 Frames(const QStringList& files) {
        double s = 0;
        for (const QString& f : files)
            s += seconds_.value(f);
        return qint64(s * rate);
    }
    // The files of the day log, in the order they were logged.
    QStringList LoggedFiles() {
        deck.FinishWrites();
        const QString text = QString::fromUtf8(ReadBytes(QDir(logDir).filePath("05-06-26.LOG")));
        QStringList files;
        for (const QString& line : text.split("\r\n"))
            if (line.contains(dir))
                files << line.section("  ", 1);
        return files;
    }
    // The files the published states showed playing, in order, each change once.
    QStringList ShownFiles() const {
        QStringList shown;
        for (const DeckState& st : states)
            if (!st.path.isEmpty() && (shown.isEmpty() || shown.last() != st.path))
                shown << st.path;
        return shown;
    }
    bool WaitIdle() {
        return WaitUntil([this] { return !deck.State().onAir; }, 15000);
    }

    // Plays the groups of an AutoCart file from group 1, chained by AutoSequence.
    bool PlayGroups(const QStringList& groups) {
        // Beside the sound files, whose folder the runs watch, a change to the AutoCart file
        // would prepare the next group again: it reaches the deck only at the group change.
        QDir(dir).mkpath("groups");
        acrFile = QDir(dir).filePath("groups/test.acr");
        EXPECT_TRUE(WriteAutoCartFile(acrFile, groups, int(groups.size()) - 1));
        loaded.clear();
        deck.SetAutoSequence(true);
        return deck.PlayAutoCart({groups[1].split("\r\n"), -1, "group 1"}, {acrFile, 1}, true);
    }

    QString dir, logDir, acrFile;
    int rate = 0;
    QHash<QString, double> seconds_;
    Deck deck;
    QList<DeckState> states;
    QList<NextGroup> loaded;
};

// Holds the deck's worker until released: the jobs handed to it meanwhile wait.
class WorkerLatch {
public:
    explicit WorkerLatch(Deck& deck) {
        deck.Worker().Post([this] {
            holding_ = true;
            std::unique_lock lock(m_);
            cv_.wait(lock, [this] { return released_; });
        });
        while (!holding_)
            QThread::yieldCurrentThread();
    }
    ~WorkerLatch() { Release(); }
    void Release() {
        {
            std::lock_guard lock(m_);
            released_ = true;
        }
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool released_ = false;
    std::atomic<bool> holding_{false};
};

// A little sound beyond the files (a buffer mixed as a command lands) is allowed; the head of a
// file played twice, or a file that should not sound, is far more.
constexpr double kSlackSeconds = 0.06;

// Where a command lands around the hand-over from the first file to the second.
enum class At {
    Before, // the second file is queued, the first still sounds
    Engine, // the engine has handed over, the deck has not heard of it yet
    After,  // the deck has taken the hand-over
};

const char* Name(At at) {
    return at == At::Before ? "before" : at == At::Engine ? "at the engine's hand-over" : "after";
}

// A file is queued to follow the playing one, on either control.
bool Queued(const Deck& deck) {
    return deck.Wave1->QueuedStart() != 0 || deck.MP3Player1->QueuedStart() != 0;
}
bool QueuedBegan(const Deck& deck) {
    return deck.Wave1->QueuedBegan() || deck.MP3Player1->QueuedBegan();
}

// Brings the run of a, b, c to the point; returns the file heard there.
QString ReachPoint(Deck& deck, At at, const QString& a, const QString& b) {
    if (at == At::Before) {
        EXPECT_TRUE(WaitUntil([&] {
            return deck.State().path == a && Queued(deck) && deck.State().positionMs >= 150;
        }));
        return a;
    }
    if (at == At::Engine) {
        EXPECT_TRUE(WaitUntil([&] { return Queued(deck); }));
        // No events are processed from here: the engine's Began waits in the queue.
        for (int i = 0; i < 5000 && !QueuedBegan(deck); ++i)
            QThread::msleep(1);
        EXPECT_TRUE(QueuedBegan(deck));
        EXPECT_EQ(deck.State().path, a) << "the deck heard of the hand-over too soon";
        return b;
    }
    EXPECT_TRUE(WaitUntil([&] { return deck.State().path == b && deck.State().positionMs >= 50; }));
    return b;
}

} // namespace

// Pause, Skip and Stop act on the file that sounds, wherever they land around a hand-over (within
// a run on one control, from the WAV control to the MP3 control, and from one group's run to the
// next group's): the paused file is the one heard and resumes where it was, Skip moves on from
// the one heard, Stop lets nothing more sound; no file plays twice.
TEST_F(DeckTest, CommandsAroundAHandOverActOnWhatSounds) {
    enum class Command { Pause, Skip, Stop };
    enum class HandOver { WavToWav, WavToMp3, ToNextGroup };
    const QString a = Tone("a.wav", 0.7), b = Tone("b.wav", 0.7), c = Tone("c.wav", 0.4);
    const QString bMp3 = QDir(dir).filePath("b.mp3");
    ASSERT_EQ(RunTool("lame", {"--quiet", "-b", "192", b, bMp3}), 0);
    seconds_[bMp3] = seconds_[b];
    for (HandOver kind : {HandOver::WavToWav, HandOver::WavToMp3, HandOver::ToNextGroup}) {
        const QString second = kind == HandOver::WavToMp3 ? bMp3 : b;
        const QStringList all{a, second, c};
        for (Command command : {Command::Pause, Command::Skip, Command::Stop}) {
            for (At at : {At::Before, At::Engine, At::After}) {
                SCOPED_TRACE(std::string(kind == HandOver::WavToWav   ? "WAV to WAV, "
                                         : kind == HandOver::WavToMp3 ? "WAV to MP3, "
                                                                      : "to the next group, ") +
                             (command == Command::Pause  ? "Pause "
                              : command == Command::Skip ? "Skip "
                                                         : "Stop ") +
                             Name(at));
                [&] {
                    // A case that failed may have left its run going.
                    if (deck.State().onAir) {
                        deck.Stop();
                        ASSERT_TRUE(WaitIdle());
                    }
                    QFile::remove(QDir(logDir).filePath("05-06-26.LOG"));
                    soundFrames = 0;
                    states.clear();
                    if (kind == HandOver::ToNextGroup) {
                        ASSERT_TRUE(PlayGroups({"", a, second + "\r\n" + c}));
                    } else {
                        deck.SetAutoSequence(false);
                        ASSERT_TRUE(deck.PlayAutoCart({all, -1, "test"}, {}, false));
                    }
                    const QString heard = ReachPoint(deck, at, a, second);
                    const QString after = heard == a ? second : c;
                    if (command == Command::Pause) {
                        deck.Pause();
                        EXPECT_TRUE(deck.State().paused);
                        // A file that began for the next group shows once that group is read.
                        EXPECT_TRUE(WaitUntil([&] { return deck.State().path == heard; }));
                        EXPECT_EQ(deck.State().pauseCaption, "Res&ume");
                        Settle(100);
                        const qint64 pausedAt = soundFrames;
                        Settle(300);
                        EXPECT_LE(soundFrames - pausedAt, qint64(kSlackSeconds * rate))
                            << "sound while paused";
                        EXPECT_EQ(deck.State().path, heard);
                        EXPECT_TRUE(deck.State().paused);
                        deck.Pause();
                        EXPECT_FALSE(deck.State().paused);
                        EXPECT_EQ(deck.State().pauseCaption, "Pa&use");
                        EXPECT_EQ(deck.State().path, heard);
                        ASSERT_TRUE(WaitIdle());
                        EXPECT_EQ(LoggedFiles(), all);
                        EXPECT_EQ(ShownFiles(), all);
                        EXPECT_NEAR(double(soundFrames), double(Frames(all)), kSlackSeconds * rate);
                    } else if (command == Command::Skip) {
                        deck.Skip();
                        ASSERT_TRUE(WaitUntil([&] { return deck.State().path == after; }));
                        ASSERT_TRUE(WaitIdle());
                        EXPECT_EQ(LoggedFiles(), all);
                        // The skipped file may never have been shown; none is shown again.
                        const QStringList shown = ShownFiles();
                        EXPECT_EQ(shown.last(), c);
                        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), shown.size());
                        EXPECT_LE(soundFrames, Frames(all) + qint64(kSlackSeconds * rate))
                            << "a file sounded twice";
                    } else {
                        deck.Stop();
                        ASSERT_TRUE(WaitIdle());
                        EXPECT_TRUE(deck.State().path.isEmpty());
                        // The stopped entry stays selected, for a restart from it.
                        const int stoppedRow = heard == a || kind == HandOver::ToNextGroup ? 0 : 1;
                        EXPECT_EQ(deck.State().selectedRow, stoppedRow);
                        const qint64 stoppedAt = soundFrames;
                        Settle(400);
                        EXPECT_LE(soundFrames - stoppedAt, qint64(kSlackSeconds * rate))
                            << "sound after Stop";
                        const QStringList played =
                            heard == a ? QStringList({a}) : QStringList({a, second});
                        EXPECT_EQ(LoggedFiles(), played);
                        EXPECT_EQ(ShownFiles(), played);
                    }
                }();
            }
        }
    }
}

// Two groups of an AutoCart file chained by AutoSequence: the first group's run hands over to the
// second's. Unticked during the first group's last file, the chain ends after that file and
// nothing of the next group sounds.
TEST_F(DeckTest, AutoSequenceChainsGroupsUntilUnticked) {
    const QString a = Tone("a.wav", 0.5), b = Tone("b.wav", 0.6), c = Tone("c.wav", 0.4);
    for (bool untick : {false, true}) {
        SCOPED_TRACE(untick ? "unticked during the last file" : "ticked");
        QFile::remove(QDir(logDir).filePath("05-06-26.LOG"));
        soundFrames = 0;
        ASSERT_TRUE(PlayGroups({"", a + "\r\n" + b, c}));
        if (untick) {
            // The next group's first file is prepared while b plays; the untick must undo that.
            ASSERT_TRUE(WaitUntil([&] {
                return deck.State().path == b && deck.State().nextPath == c &&
                       deck.Wave1->QueuedStart() != 0;
            }));
            deck.SetAutoSequence(false);
            EXPECT_TRUE(deck.State().nextPath.isEmpty());
        }
        ASSERT_TRUE(WaitIdle());
        Settle(200);
        const QStringList played = untick ? QStringList{a, b} : QStringList{a, b, c};
        EXPECT_EQ(LoggedFiles(), played);
        EXPECT_NEAR(double(soundFrames), double(Frames(played)), kSlackSeconds * rate);
    }
}

// The first file of a run starts only once the worker's lookup has answered: until then the
// state shows nothing playing and nothing sounds.
TEST_F(DeckTest, FirstFileStartsWhenTheLookupAnswers) {
    const QString a = Tone("a.wav", 0.3);
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<bool> holding{false};
    deck.Worker().Post([&] {
        holding = true;
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return release; });
    });
    // Held once the job runs: the run's lookup can only queue behind it.
    while (!holding)
        QThread::yieldCurrentThread();
    ASSERT_TRUE(deck.PlayAutoCart({{a}, -1, "test"}, {}, false));
    EXPECT_TRUE(deck.State().onAir);
    Settle(300);
    EXPECT_TRUE(deck.State().path.isEmpty());
    EXPECT_EQ(deck.State().filesStarted, 0u);
    EXPECT_EQ(soundFrames, 0);
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(WaitUntil([&] { return deck.State().path == a; }));
    EXPECT_EQ(deck.State().filesStarted, 1u);
    EXPECT_EQ(deck.State().status, "Playing: " + a);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(LoggedFiles(), QStringList({a}));
}

// The list editor changes the playing list: the file prepared to follow is chosen again, so that
// an entry taken out never sounds and one added after the last plays.
TEST_F(DeckTest, ListEditedDuringARunChangesWhatFollows) {
    const QString a = Tone("a.wav", 0.6), b = Tone("b.wav", 0.4), c = Tone("c.wav", 0.4);
    struct Case {
        const char* name;
        QStringList before, after, played;
        QString nextBefore, nextAfter;
    };
    const Case cases[] = {
        {"queued entry taken out", {a, b, c}, {a, c}, {a, c}, b, c},
        {"entry added after the last", {a}, {a, b}, {a, b}, QString(), b},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        QFile::remove(QDir(logDir).filePath("05-06-26.LOG"));
        soundFrames = 0;
        ASSERT_TRUE(deck.PlayAutoCart({t.before, -1, "test"}, {}, false));
        ASSERT_TRUE(WaitUntil([&] {
            return deck.State().path == a && deck.State().positionMs >= 100 &&
                   deck.State().nextPath == t.nextBefore &&
                   (t.nextBefore.isEmpty() || deck.Wave1->QueuedStart() != 0);
        }));
        deck.ListEdited("autocart", t.after);
        ASSERT_TRUE(WaitUntil([&] { return deck.State().nextPath == t.nextAfter; }));
        ASSERT_TRUE(WaitIdle());
        Settle(200);
        EXPECT_EQ(LoggedFiles(), t.played);
        EXPECT_NEAR(double(soundFrames), double(Frames(t.played)), kSlackSeconds * rate);
    }
}

// A resume inside a file starts at the position: none of the file before it sounds, in a WAV
// file or an MP3 file. The fixture sounds only before the position and is silent after it.
TEST_F(DeckTest, ResumeStartsAtThePositionNotTheFileStart) {
    const double silent = -std::numeric_limits<double>::infinity();
    const QString wav = MakeToneWav(dir, "r.wav", {{0.4, -6}, {0.8, silent}}, rate);
    const QString mp3 = QDir(dir).filePath("r.mp3");
    ASSERT_EQ(RunTool("lame", {"--quiet", "-b", "192", wav, mp3}), 0);
    WriteBytes(deck.ResumeFile, "[AutoResume]\r\nRecoverPosition=700\r\n");
    for (const QString& file : {wav, mp3}) {
        SCOPED_TRACE(file.toStdString());
        QFile::remove(QDir(logDir).filePath("05-06-26.LOG"));
        soundFrames = 0;
        deck.Resuming = true;
        ASSERT_TRUE(deck.PlayAutoCart({{file}, 0, "test"}, {}, false));
        ASSERT_TRUE(WaitUntil([&] { return deck.State().path == file; }));
        EXPECT_GE(deck.State().positionMs, 650);
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(LoggedFiles(), QStringList({file}));
        EXPECT_LE(soundFrames, rate / 1000) << "the head of the file sounded";
    }
}

// The next group of a chain is read on the worker: while the worker is held, the deck's thread
// goes on (the state is published, events are handled) and the chain waits between its runs.
// Once the group arrives the chain goes on with it; a Stop meanwhile ends the chain at once, and
// a group the operator loads meanwhile stands: the late group still shows after the Stop, and
// neither starts anything.
TEST_F(DeckTest, NextGroupIsReadOffTheDecksThread) {
    const QString a = Tone("a.wav", 0.3), b = Tone("b.wav", 0.3), c = Tone("c.wav", 0.3);
    enum class Meanwhile { Nothing, Stop, OperatorLoads };
    for (Meanwhile meanwhile : {Meanwhile::Nothing, Meanwhile::Stop, Meanwhile::OperatorLoads}) {
        SCOPED_TRACE(meanwhile == Meanwhile::Nothing ? "nothing meanwhile"
                     : meanwhile == Meanwhile::Stop  ? "Stop meanwhile"
                                                     : "the operator loads a group meanwhile");
        QFile::remove(QDir(logDir).filePath("05-06-26.LOG"));
        ASSERT_TRUE(PlayGroups({"", a, b, c}));
        {
            // Held before a's run prepares what follows it: the run ends with nothing carried.
            WorkerLatch latch(deck);
            ASSERT_TRUE(WaitUntil([&] {
                return deck.State().filesStarted > 0 && deck.State().playingList.isEmpty();
            }));
            Settle(300);
            EXPECT_TRUE(deck.State().onAir);
            EXPECT_TRUE(deck.State().path.isEmpty());
            EXPECT_TRUE(loaded.isEmpty());
            if (meanwhile == Meanwhile::Stop) {
                deck.Stop();
                EXPECT_FALSE(deck.State().onAir);
                EXPECT_EQ(deck.State().status, "Stopped.");
            } else if (meanwhile == Meanwhile::OperatorLoads) {
                deck.GroupLoaded({{c}, -1, "group 3"}, {acrFile, 3}, false);
                EXPECT_FALSE(deck.State().onAir);
            }
            latch.Release();
            if (meanwhile == Meanwhile::Nothing)
                ASSERT_TRUE(WaitUntil([&] { return deck.State().path == b; }));
            else
                Settle(400);
        }
        if (meanwhile == Meanwhile::OperatorLoads) {
            EXPECT_TRUE(loaded.isEmpty());
        } else {
            ASSERT_EQ(loaded.size(), 1);
            EXPECT_EQ(loaded[0].outcome, NextGroup::Found);
            EXPECT_EQ(loaded[0].group, 2);
            EXPECT_EQ(loaded[0].entries, QStringList({b}));
        }
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(LoggedFiles(),
                  meanwhile == Meanwhile::Nothing ? QStringList({a, b, c}) : QStringList({a}));
        if (meanwhile == Meanwhile::Stop) {
            EXPECT_EQ(deck.State().status, "Stopped.");
            EXPECT_TRUE(deck.SequenceEnd);
        }
    }
}

// The next group is read at the group change: changed after the hand-over to it was prepared,
// the AutoCart file's group plays as it stands then, not the file prepared from the old one.
TEST_F(DeckTest, GroupChangeTakesTheGroupAsTheFileHoldsItThen) {
    const QString a = Tone("a.wav", 0.5), b = Tone("b.wav", 0.4), c = Tone("c.wav", 0.4);
    ASSERT_TRUE(PlayGroups({"", a, b}));
    ASSERT_TRUE(WaitUntil([&] { return deck.State().path == a && Queued(deck); }));
    EXPECT_EQ(deck.State().nextPath, b);
    ASSERT_TRUE(WriteAutoCartFile(acrFile, {"", a, c}, 2));
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(loaded.isEmpty());
    EXPECT_EQ(loaded[0].entries, QStringList({c}));
    EXPECT_EQ(LoggedFiles(), QStringList({a, c}));
    EXPECT_EQ(ShownFiles(), QStringList({a, c}));
}

// What the chain does when the next group cannot be had, and past the last group: the window
// hears why (and the box it shows holds nothing up), and the sequence ends or goes on.
TEST_F(DeckTest, NextGroupReadFailuresAndTheEndOfTheFile) {
    const QString a = Tone("a.wav", 0.3), b = Tone("b.wav", 0.3);
    // The file as it stands when group 1 ends (null: gone).
    const QByteArray head = "[Jinglox AutoCart File]\r\n[Group 1]\r\n" + a.toUtf8() + "\r\n\r\n";
    struct Case {
        const char* name;
        QByteArray file;
        bool continuous;
        NextGroup::Outcome outcome;
        int group;
        QStringList played;
    };
    const Case cases[] = {
        {"file gone", QByteArray(), false, NextGroup::CannotOpen, 2, {a}},
        {"damaged group line",
         head + "[Group 1000]\r\n" + b.toUtf8() + "\r\n\r\n[End]\r\n",
         false,
         NextGroup::InvalidHeader,
         2,
         {a}},
        {"no group 1 any more",
         "[Jinglox AutoCart File]\r\n[End]\r\n",
         false,
         NextGroup::NoGroupOne,
         0,
         {a}},
        {"past the last group", head + "[End]\r\n", false, NextGroup::Found, 1, {a}},
        {"past the last group, continuous", head + "[End]\r\n", true, NextGroup::Found, 1, {a, a}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        QFile::remove(QDir(logDir).filePath("05-06-26.LOG"));
        deck.ContinuousAutoSeq = t.continuous;
        const quint64 started = deck.State().filesStarted;
        ASSERT_TRUE(PlayGroups({"", a, b}));
        if (t.file.isNull())
            QFile::remove(acrFile);
        else
            WriteBytes(acrFile, t.file);
        if (t.continuous) {
            // Group 1 follows itself until Stop.
            ASSERT_TRUE(WaitUntil([&] { return deck.State().filesStarted >= started + 2; }));
            deck.Stop();
        }
        ASSERT_TRUE(WaitIdle());
        ASSERT_FALSE(loaded.isEmpty());
        EXPECT_EQ(loaded[0].outcome, t.outcome);
        EXPECT_EQ(loaded[0].group, t.group);
        EXPECT_EQ(loaded[0].entries,
                  t.outcome == NextGroup::Found ? QStringList({a}) : QStringList());
        EXPECT_EQ(deck.SequenceEnd, true);
        EXPECT_EQ(LoggedFiles(), t.played);
        states.clear();
    }
}
