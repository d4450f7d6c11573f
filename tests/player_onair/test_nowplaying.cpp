// The now-playing files: the document built from the on-air state, and the files the player
// replaces at each file start, pause, resume and stop of a real run.
#include "nowplaying.h"
#include "onairfixture.h"

#include "clock.h"
#include "global.h"
#include "statusbar.h"
#include "testenv.h"
#include "textcodec.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>
#include <sys/stat.h>

namespace {

QJsonObject Parse(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    return doc.object();
}

const QStringList kFields = {"state",  "list",    "group",     "path", "title",
                             "artist", "started", "length_ms", "next"};

} // namespace

TEST(NowPlayingJson, FieldsForEachState) {
    OnAir a;
    a.state = OnAir::State::Playing;
    a.list = "autocart";
    a.group = 3;
    a.path = "/audio/Top of the hour.wav";
    a.title = "Top of the hour";
    a.started = QDateTime(QDate(2026, 3, 29), QTime(1, 59, 58, 250), QTimeZone(3600));
    a.lengthMs = 12345;
    a.nextPath = "/audio/id.mp3";
    a.nextTitle = "Station \"ID\"";

    QJsonObject o = Parse(NowPlayingJson(a));
    EXPECT_EQ(QStringList(o.keys()).size(), kFields.size());
    for (const QString& f : kFields)
        EXPECT_TRUE(o.contains(f)) << f.toStdString();
    EXPECT_EQ(o["state"].toString(), "playing");
    EXPECT_EQ(o["list"].toString(), "autocart");
    EXPECT_EQ(o["group"].toInt(), 3);
    EXPECT_EQ(o["path"].toString(), a.path);
    EXPECT_EQ(o["title"].toString(), a.title);
    EXPECT_EQ(o["started"].toString(), "2026-03-29T01:59:58.250+01:00");
    EXPECT_EQ(o["length_ms"].toInt(), 12345);
    EXPECT_EQ(o["next"].toObject()["path"].toString(), a.nextPath);
    EXPECT_EQ(o["next"].toObject()["title"].toString(), a.nextTitle);
    EXPECT_EQ(NowPlayingText(a), "Top of the hour\r\n");
    EXPECT_TRUE(o["artist"].isNull()); // no tag names one

    // With a known artist, listeners see both.
    a.artist = "The Band";
    EXPECT_EQ(Parse(NowPlayingJson(a))["artist"].toString(), "The Band");
    EXPECT_EQ(OnAirLine(a), "The Band - Top of the hour");
    EXPECT_EQ(NowPlayingText(a), "The Band - Top of the hour\r\n");

    // A cart has no group; the last entry has no next; UTC and negative offsets are spelt out.
    a.state = OnAir::State::Paused;
    a.list = "cart2";
    a.group = 0;
    a.nextPath.clear();
    a.started = QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone(-5 * 3600 - 1800));
    o = Parse(NowPlayingJson(a));
    EXPECT_EQ(o["state"].toString(), "paused");
    EXPECT_TRUE(o["group"].isNull());
    EXPECT_TRUE(o["next"].isNull());
    EXPECT_EQ(o["started"].toString(), "2026-01-01T00:00:00.000-05:30");
    a.started = QDateTime(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    EXPECT_EQ(Parse(NowPlayingJson(a))["started"].toString(), "2026-01-01T00:00:00.000+00:00");

    // Stopped: the state, and nothing else that could be mistaken for what is on air.
    a.state = OnAir::State::Stopped;
    o = Parse(NowPlayingJson(a));
    EXPECT_EQ(o["state"].toString(), "stopped");
    for (const QString& f : kFields.mid(1))
        EXPECT_TRUE(o[f].isNull()) << f.toStdString();
    EXPECT_EQ(NowPlayingText(a), "\r\n");

    // A title with a line break stays one line of text.
    a.state = OnAir::State::Playing;
    a.title = "Two\r\nLines";
    EXPECT_EQ(NowPlayingText(a), "The Band - Two  Lines\r\n");
}

TEST(NowPlayingJson, TextFileNameAndStreamUrl) {
    const struct {
        const char* json;
        const char* text;
    } names[] = {{"/srv/np/now.json", "/srv/np/now.txt"},
                 {"/srv/np/now", "/srv/np/now.txt"},
                 {"/srv/np/now.playing.json", "/srv/np/now.playing.txt"},
                 {"/srv/np/now.TXT", "/srv/np/now.TXT.txt"},
                 {"/srv/np/.json", "/srv/np/.json.txt"}};
    for (const auto& n : names)
        EXPECT_EQ(NowPlayingTextPath(n.json), n.text) << n.json;

    const QString song = QString::fromUtf8("Caf\xC3\xA9 & Co + 50%=half #1");
    const QUrl url = StreamMetadataUrl("127.0.0.1:8000/", "live", song);
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              "http://127.0.0.1:8000/admin/metadata?mount=/live&mode=updinfo&song="
              "Caf%C3%A9%20%26%20Co%20%2B%2050%25%3Dhalf%20%231&charset=UTF-8");
    EXPECT_EQ(
        StreamMetadataUrl("https://radio.example:8443", "/a", "x").toString(),
        "https://radio.example:8443/admin/metadata?mount=/a&mode=updinfo&song=x&charset=UTF-8");
}

// A cart of a WAV file and a tagged MP3 file: the files follow each start, the pause, the resume
// and the stop, and say the same thing the operator sees.
TEST_F(OnAirTest, FilesFollowStartPauseResumeStop) {
    const QString np = QDir(TempDir()).filePath("now.json");
    const QString text = NowPlayingTextPath(np);
    SetIni("Now Playing", "File", np);
    const QString a = Wav("Morning Jingle.wav", 1.0);
    const QString b = Mp3("b.mp3", 0.8, QString::fromUtf8("Caf\xC3\xA9 Liner"), "Studio B");
    SetList(1, {a, b});

    QList<QJsonObject> seen;
    QList<QByteArray> texts;
    auto state = [&] { return ReadJson(np)["state"].toString(); };
    auto keep = [&] {
        seen << ReadJson(np);
        texts << ReadBytes(text);
    };
    const QDateTime before = Now();
    Script script;
    script
        .when([&] { return state() == "playing"; },
              [&] {
                  keep();
                  w->cmdPause_Click();
              })
        .when([&] { return state() == "paused"; },
              [&] {
                  keep();
                  w->cmdPause_Click();
              })
        .when([&] { return state() == "playing"; }, keep)
        .when([&] { return ReadJson(np)["path"].toString() == b; },
              [&] {
                  keep();
                  w->cmdStop_Click();
              });
    w->cmdCart1Play_Click();
    WaitIdle();
    ASSERT_TRUE(script.done());
    ASSERT_TRUE(Ui<NowPlayingWriter>(w, "NowPlaying")->Flush(5000));
    keep();

    ASSERT_EQ(seen.size(), 5);
    const QJsonObject& first = seen[0];
    EXPECT_EQ(first["state"].toString(), "playing");
    EXPECT_EQ(first["list"].toString(), "cart1");
    EXPECT_TRUE(first["group"].isNull());
    EXPECT_EQ(first["path"].toString(), a);
    EXPECT_EQ(first["title"].toString(), "Morning Jingle");
    EXPECT_EQ(first["length_ms"].toInt(), 1000);
    EXPECT_EQ(first["next"].toObject()["path"].toString(), b);
    EXPECT_EQ(first["next"].toObject()["title"].toString(), QString::fromUtf8("Caf\xC3\xA9 Liner"));
    const QDateTime started = QDateTime::fromString(first["started"].toString(), Qt::ISODateWithMs);
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)")
                    .match(first["started"].toString())
                    .hasMatch());
    EXPECT_GE(started.toMSecsSinceEpoch(), before.toMSecsSinceEpoch() - 1);
    EXPECT_LE(started.toMSecsSinceEpoch(), Now().toMSecsSinceEpoch());
    EXPECT_EQ(texts[0], "Morning Jingle\r\n");

    // Pause and resume change the state only: the same file, started at the same moment.
    for (int i : {1, 2}) {
        QJsonObject expected = first;
        expected["state"] = i == 1 ? "paused" : "playing";
        EXPECT_EQ(seen[i], expected) << i;
        EXPECT_EQ(texts[i], "Morning Jingle\r\n");
    }

    const QJsonObject& second = seen[3];
    EXPECT_EQ(second["title"].toString(), QString::fromUtf8("Caf\xC3\xA9 Liner"));
    EXPECT_TRUE(second["next"].isNull());
    EXPECT_GE(second["started"].toString(), first["started"].toString());
    EXPECT_EQ(second["artist"].toString(), "Studio B");
    EXPECT_EQ(texts[3], QString::fromUtf8("Studio B - Caf\xC3\xA9 Liner\r\n").toUtf8());

    EXPECT_EQ(seen[4]["state"].toString(), "stopped");
    EXPECT_TRUE(seen[4]["path"].isNull());
    EXPECT_EQ(texts[4], "\r\n");
    // Nothing is left behind beside the two files.
    EXPECT_EQ(QDir(QFileInfo(np).path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// An AutoCart file's run names its group; with AutoSequence the last entry of a group announces
// the first of the next group; a chain that ends by itself leaves "stopped".
TEST_F(OnAirTest, AutoCartRunNamesItsGroupAndTheNextOne) {
    const QString np = QDir(TempDir()).filePath("np.json");
    SetIni("Now Playing", "File", np);
    const QString a = Wav("a.wav", 0.3), b = Wav("b.wav", 0.3);
    const QString acr = QDir(audio).filePath("show.acr");
    WriteBytes(acr, ("[Jinglox AutoCart File]\r\n[Group 1]\r\n" + a + "\r\n\r\n[Group 2]\r\n" + b +
                     "\r\n\r\n[End]\r\n")
                        .toUtf8());
    {
        ScriptedDialogs dialogs;
        dialogs.answer(acr);
        Ui<QAction>(w, "mnuLoadAutoCart")->trigger();
    }
    ASSERT_NE(AutoCartShown(w), "");
    Ui<QCheckBox>(w, "chkAutoSeq")->setChecked(true);
    QJsonObject first, second;
    auto path = [&] { return ReadJson(np)["path"].toString(); };
    Script script;
    script.when([&] { return path() == a; }, [&] { first = ReadJson(np); })
        .when([&] { return path() == b; }, [&] { second = ReadJson(np); });
    w->cmdAutoCartPlay_Click();
    WaitIdle();
    ASSERT_TRUE(script.done());
    ASSERT_TRUE(Ui<NowPlayingWriter>(w, "NowPlaying")->Flush(5000));
    EXPECT_EQ(first["list"].toString(), "autocart");
    EXPECT_EQ(first["group"].toInt(), 1);
    EXPECT_EQ(first["next"].toObject()["path"].toString(), b);
    EXPECT_EQ(second["group"].toInt(), 2);
    EXPECT_TRUE(second["next"].isNull()) << "without Continuous AutoSequence the chain ends";
    EXPECT_EQ(ReadJson(np)["state"].toString(), "stopped");
}

// A now-playing file that cannot be written costs one ERROR.LOG entry, not one per file, and
// the run plays on.
TEST_F(OnAirTest, UnwritableFileIsLoggedOnce) {
    const QString np = QDir(TempDir()).filePath("missing/now.json");
    SetIni("Now Playing", "File", np);
    SetList(2, {Wav("a.wav", 0.2), Wav("b.wav", 0.2), Wav("c.wav", 0.2)});
    w->cmdCart2Play_Click();
    WaitIdle();
    EXPECT_EQ(Ui<StatusBar>(w, "StatusBar1")->panelText(1), "Ready.");
    ASSERT_TRUE(Ui<NowPlayingWriter>(w, "NowPlaying")->Flush(5000));
    QApplication::processEvents(); // the writer's report
    const QString log = QString::fromUtf8(ReadBytes(QDir(DeckOf(w)->LogDir).filePath("ERROR.LOG")));
    EXPECT_EQ(log.count("Error writing the now playing file " + QFileInfo(np).path()), 1)
        << log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(np));
}

// What a title becomes on its way out: one line of valid Unicode, no control or separator
// character, at most 1,024 characters, a surrogate pair never cut.
TEST(NowPlayingJson, TitlesGoOutCleanAndCapped) {
    const QString pair = QString::fromUtf8("\xF0\x9F\x8E\xB5"); // one character, two units
    const struct {
        const char* what;
        QString in, out;
    } cases[] = {
        {"line and paragraph separators", QString::fromUtf16(u"a\u2028b\u2029c\u0085d"), "a b c d"},
        {"escape sequence", "\x1b]0;owned\x07x\x0b\x0cy", " ]0;owned x  y"},
        {"lone surrogates", QString::fromUtf16(u"a") + QChar(0xD800) + "b" + QChar(0xDC00),
         QString::fromUtf16(u"a\uFFFDb\uFFFD")},
        {"a pair kept", "x" + pair, "x" + pair},
        {"capped", QString(100000, u'x'), QString(MaxOutTitleChars, u'x')},
        {"capped before a pair", QString(MaxOutTitleChars - 1, u'x') + pair + "y",
         QString(MaxOutTitleChars - 1, u'x') + pair},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString expected = c.out.trimmed();
        EXPECT_EQ(OutTitle(c.in), expected);
        OnAir a;
        a.state = OnAir::State::Playing;
        a.title = a.nextTitle = c.in;
        a.path = a.nextPath = "/audio/" + c.in;
        const QByteArray json = NowPlayingJson(a);
        EXPECT_TRUE(IsValidUtf8(json));
        EXPECT_FALSE(json.contains("\\ud")) << "a lone surrogate escaped";
        EXPECT_EQ(Parse(json)["title"].toString(), expected);
        EXPECT_EQ(NowPlayingText(a), expected.toUtf8() + "\r\n");
    }
}

// The now-playing writer replaces only files it could have written: never the program's own
// files or audio, never a file that reads as something else, never anything but a regular file.
// A refused path leaves every byte as it was, the text file beside it included.
TEST(NowPlayingFiles, RefusesFilesThatAreNotItsOwn) {
    const QString dir = TempDir();
    OnAir playing;
    playing.state = OnAir::State::Playing;
    playing.title = "Title";
    const QByteArray acr = "[Jinglox AutoCart]\r\n[Group 1]\r\n/a.wav\r\n[End]\r\n";
    const QByteArray ini = "[Now Playing]\r\nFile=np\r\n";
    const struct {
        const char* name;
        QByteArray content; // "" with no file
        bool refused;
    } cases[] = {
        {"Jinglox.ini", ini, true}, {"list.ACR", acr, true},
        {"~AUTOSAV.LYT", "", true}, {"ERROR.LOG", "", true},
        {"jingle.wav", "", true},   {"np-list", acr, true},
        {"np-ini", ini, true},      {"np-binary", QByteArray("\0\1\2", 3), true},
        {"new.json", "", false},    {"own.json", NowPlayingJson(OnAir()), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + "/" + c.name;
        if (!c.content.isEmpty())
            WriteBytes(path, c.content);
        QString error;
        EXPECT_EQ(WriteNowPlaying(path, playing, &error), !c.refused) << error.toStdString();
        if (c.refused) {
            EXPECT_TRUE(error.startsWith(path + ": ")) << error.toStdString();
            EXPECT_EQ(ReadBytes(path), c.content);
            EXPECT_FALSE(QFileInfo::exists(NowPlayingTextPath(path)));
        } else {
            EXPECT_EQ(Parse(ReadBytes(path))["title"].toString(), "Title");
        }
    }
    // The text file beside it is checked as well: a file of several lines is not one of ours.
    const QString json = dir + "/other.json";
    WriteBytes(NowPlayingTextPath(json), "line one\r\nline two\r\n");
    QString error;
    EXPECT_FALSE(WriteNowPlaying(json, playing, &error));
    EXPECT_TRUE(error.startsWith(NowPlayingTextPath(json))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(json));
    // A pipe in place of the JSON file: nothing is written, not even the text file beside it.
    const QString fifo = dir + "/fifo.json";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(WriteNowPlaying(fifo, playing, &error));
    EXPECT_FALSE(QFileInfo::exists(NowPlayingTextPath(fifo)));
}

// A link in place of either file, made by someone who can write to the directory, is replaced
// by the file itself: the file it points to is never written, a missing one never created.
TEST(NowPlayingFiles, LinksAreReplacedNeverFollowed) {
    const QString dir = TempDir();
    const QString victim = dir + "/authorized_keys", absent = dir + "/absent";
    WriteBytes(victim, "ssh-ed25519 AAAA key\n");
    const QString np = dir + "/np.json";
    ASSERT_TRUE(QFile::link(victim, np));
    ASSERT_TRUE(QFile::link(absent, NowPlayingTextPath(np)));
    OnAir a;
    a.state = OnAir::State::Playing;
    a.title = "ssh-ed25519 BBBB intruder";
    QString error;
    ASSERT_TRUE(WriteNowPlaying(np, a, &error)) << error.toStdString();
    EXPECT_EQ(ReadBytes(victim), QByteArray("ssh-ed25519 AAAA key\n"));
    EXPECT_FALSE(QFileInfo::exists(absent));
    for (const QString& path : {np, NowPlayingTextPath(np)})
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << path.toStdString();
    EXPECT_EQ(Parse(ReadBytes(np))["title"].toString(), a.title);
}

// Set to the settings file or to the AutoCart file on air, the now-playing file costs one
// ERROR.LOG line and neither file changes; the run and the chain go on.
TEST_F(OnAirTest, SettingsAndListAreNeverNowPlayingTargets) {
    const QString list = QDir(TempDir()).filePath("list.acr");
    WriteBytes(list, "[Jinglox AutoCart]\r\n[Group 1]\r\n" + Wav("a.wav", 0.2).toUtf8() +
                         "\r\n[End]\r\n");
    const QByteArray listBytes = ReadBytes(list);
    for (const QString& target : {w->SettingsFile(), list}) {
        SCOPED_TRACE(target.toStdString());
        SetIni("Now Playing", "File", target);
        const QByteArray iniBefore = ReadBytes(w->SettingsFile());
        SetList(1, {Wav("b.wav", 0.2)});
        w->cmdCart1Play_Click();
        WaitIdle();
        ASSERT_TRUE(Ui<NowPlayingWriter>(w, "NowPlaying")->Flush(5000));
        QApplication::processEvents(); // the writer's report
        EXPECT_EQ(ReadBytes(w->SettingsFile()), iniBefore);
        EXPECT_EQ(ReadBytes(list), listBytes);
        const QString log =
            QString::fromUtf8(ReadBytes(QDir(DeckOf(w)->LogDir).filePath("ERROR.LOG")));
        EXPECT_EQ(log.count("Error writing the now playing file " + target), 1)
            << log.toStdString();
    }
}
