// The stream title update against a real Icecast server started here on 127.0.0.1 with a
// configuration of its own, its mount fed by a small source client; the title is read back from
// the server's statistics. Failures: a wrong password, a server that is down, one that never
// answers; none holds up the run, each costs one ERROR.LOG entry without the password.
#include "nowplaying.h"
#include "onairfixture.h"

#include "global.h"
#include "statusbar.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QXmlStreamReader>
#include <unistd.h>

namespace {

const char* const kSourcePassword = "src-Secret-42";
const char* const kAdminPassword = "adm-Secret-42";

QString IcecastBinary() {
    QString path = QStandardPaths::findExecutable("icecast2");
    if (path.isEmpty())
        path = QStandardPaths::findExecutable("icecast2", {"/usr/bin", "/usr/sbin"});
    return path;
}

int FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// An Icecast server of its own: configuration, logs and pid file in a temporary directory.
class Icecast {
public:
    ~Icecast() { Stop(); }

    bool Start(QString* why) {
        const QString binary = IcecastBinary();
        if (binary.isEmpty()) {
            *why = "icecast2 is not installed (scripts/setup-debian.sh installs it)";
            return false;
        }
        dir_ = TempDir();
        // Run as root, the server gives up its rights to nobody, who must still reach its logs.
        QFile::setPermissions(
            dir_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                      QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther |
                      QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup);
        port = FreePort();
        const QString changeOwner =
            geteuid() == 0 ? "<changeowner><user>nobody</user><group>nogroup</group></changeowner>"
                           : "";
        const QString config = QString(R"(<icecast>
  <location>test</location><admin>test@localhost</admin>
  <limits><clients>10</clients><sources>2</sources><queue-size>524288</queue-size>
    <client-timeout>30</client-timeout><header-timeout>15</header-timeout>
    <source-timeout>10</source-timeout><burst-size>65535</burst-size></limits>
  <authentication><source-password>%1</source-password><admin-user>admin</admin-user>
    <admin-password>%2</admin-password></authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>%3</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <fileserve>1</fileserve>
  <paths><basedir>%4</basedir><logdir>%4</logdir><webroot>/usr/share/icecast2/web</webroot>
    <adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog>
    <loglevel>3</loglevel></logging>
  <security><chroot>0</chroot>%5</security>
</icecast>
)")
                                   .arg(kSourcePassword, kAdminPassword)
                                   .arg(port)
                                   .arg(dir_, changeOwner);
        const QString path = QDir(dir_).filePath("icecast.xml");
        WriteBytes(path, config.toUtf8());
        // Spawned, not forked beside the test's threads (see SpawnTool).
        const QString output = QDir(dir_).filePath("output.log");
        pid_ = SpawnTool(binary, {"-c", path}, output);
        if (pid_ < 0) {
            *why = "icecast2 did not start";
            return false;
        }
        const bool listening = QTest::qWaitFor(
            [&] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, quint16(port));
                return s.waitForConnected(200) || !ToolRunning(pid_);
            },
            10000);
        if (!listening || !ToolRunning(pid_)) {
            *why = "icecast2 is not listening: " + QString::fromUtf8(ReadBytes(output)) +
                   QString::fromUtf8(ReadBytes(QDir(dir_).filePath("error.log")));
            return false;
        }
        return true;
    }

    void Stop() {
        StopTool(pid_);
        pid_ = -1;
    }

    // The title the server shows for a mount; "" when it has none or the mount is not there.
    QString Title(const QString& mount) {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(QString("http://127.0.0.1:%1/admin/stats").arg(port)));
        request.setRawHeader("Authorization",
                             "Basic " + QByteArray("admin:").append(kAdminPassword).toBase64());
        QNetworkReply* reply = network.get(request);
        if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000)) {
            reply->abort();
            return {};
        }
        QXmlStreamReader xml(reply->readAll());
        reply->deleteLater();
        bool inMount = false;
        QString title;
        hasMount = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"source") {
                inMount = xml.attributes().value("mount") == mount;
                hasMount = hasMount || inMount;
            } else if (xml.isEndElement() && xml.name() == u"source") {
                inMount = false;
            } else if (inMount && xml.isStartElement() && xml.name() == u"title") {
                title = xml.readElementText();
            }
        }
        return title;
    }

    QString ErrorLog() const {
        return QString::fromUtf8(ReadBytes(QDir(dir_).filePath("error.log")));
    }

    int port = 0;
    bool hasMount = false;

private:
    QString dir_;
    long pid_ = -1;
};

// A source client that keeps a mount alive: the old SOURCE request, then MP3 data at about its
// own pace, over and over.
class Source : public QObject {
public:
    Source(int port, const QString& mount, const QByteArray& mp3) : mp3_(mp3) {
        socket_.connectToHost(QHostAddress::LocalHost, quint16(port));
        socket_.write("SOURCE " + mount.toUtf8() + " HTTP/1.0\r\nAuthorization: Basic " +
                      QByteArray("source:").append(kSourcePassword).toBase64() +
                      "\r\nContent-Type: audio/mpeg\r\nIce-Name: test\r\n\r\n");
        timer_.setInterval(100);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // 128 kbit/s is 1600 bytes a tenth of a second.
            socket_.write(mp3_.mid(pos_, 1600));
            pos_ = (pos_ + 1600) % qMax<qsizetype>(1600, mp3_.size() - 1600);
        });
        timer_.start();
    }

private:
    QTcpSocket socket_;
    QTimer timer_;
    QByteArray mp3_;
    qsizetype pos_ = 0;
};

} // namespace

class StreamTest : public OnAirTest {
protected:
    QString ErrorLog() const {
        return QString::fromUtf8(ReadBytes(QDir(DeckOf(w)->LogDir).filePath("ERROR.LOG")));
    }
};

TEST_F(StreamTest, TitleReachesARealIcecastServer) {
    Icecast server;
    QString why;
    ASSERT_TRUE(server.Start(&why)) << why.toStdString();
    const QByteArray mp3 = ReadBytes(Mp3("feed.mp3", 2.0));
    // A source refused while the server settles is sent again.
    std::unique_ptr<Source> source;
    for (int attempt = 0; attempt < 3 && !server.hasMount; ++attempt) {
        source = std::make_unique<Source>(server.port, "/live", mp3);
        (void)QTest::qWaitFor(
            [&] {
                server.Title("/live");
                return server.hasMount;
            },
            5000);
    }
    ASSERT_TRUE(server.hasMount) << "the source never made its mount: "
                                 << server.ErrorLog().toStdString();

    SetIni("Now Playing", "Server", QString("127.0.0.1:%1").arg(server.port));
    SetIni("Now Playing", "Mount", "/live");
    SetIni("Now Playing", "Password", kSourcePassword);
    const QString title = QString::fromUtf8("Caf\xC3\xA9 & Co + 1=1 #2");
    SetList(1, {Wav(title + ".wav", 0.3)});
    QSignalSpy finished(Ui<StreamMetadata>(w, "Stream"), &StreamMetadata::Finished);
    w->cmdCart1Play_Click();
    WaitIdle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, 10000));
    EXPECT_TRUE(finished[0][0].toBool());
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.Title("/live") == title; }, 5000))
        << server.Title("/live").toStdString();
    EXPECT_EQ(ErrorLog(), "");

    // A wrong password: one entry that names the server and the answer, never the password.
    SetIni("Now Playing", "Password", "Wrong-Pass-99");
    w->cmdCart1Play_Click();
    WaitIdle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }, 10000));
    EXPECT_FALSE(finished[1][0].toBool());
    QString log = ErrorLog();
    EXPECT_EQ(log.count("Stream title update to 127.0.0.1:" + QString::number(server.port) +
                        "/live failed: the server answered 401"),
              1)
        << log.toStdString();
    EXPECT_EQ(server.Title("/live"), title);

    // The server down: the run plays as usual, and the failure is one entry more.
    server.Stop();
    w->cmdCart1Play_Click();
    WaitIdle();
    EXPECT_EQ(Ui<StatusBar>(w, "StatusBar1")->panelText(1), "Ready.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 3; }, 10000));
    EXPECT_FALSE(finished[2][0].toBool());
    log = ErrorLog();
    EXPECT_EQ(log.count("Stream title update to"), 2) << log.toStdString();
    EXPECT_FALSE(log.contains("Wrong-Pass-99"));
    EXPECT_FALSE(log.contains(kSourcePassword));
}

// A server that takes the connection and never answers: the run plays both its files without
// waiting, and each update gives up after its timeout with one entry.
TEST_F(StreamTest, ServerThatNeverAnswersDoesNotHoldUpTheRun) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (silent.hasPendingConnections())
            held << silent.nextPendingConnection();
    });
    SetIni("Now Playing", "Server", QString("127.0.0.1:%1").arg(silent.serverPort()));
    SetIni("Now Playing", "Mount", "live");
    SetIni("Now Playing", "User", "admin");
    SetIni("Now Playing", "Password", "Never-Shown-7");
    Ui<StreamMetadata>(w, "Stream")->TimeoutMs = 3000;
    SetList(1, {Wav("a.wav", 0.3), Wav("b.wav", 0.3)});
    QSignalSpy finished(Ui<StreamMetadata>(w, "Stream"), &StreamMetadata::Finished);
    w->cmdCart1Play_Click();
    WaitIdle();
    EXPECT_EQ(Ui<StatusBar>(w, "StatusBar1")->panelText(1), "Ready.");
    EXPECT_EQ(finished.size(), 0) << "the run waited for the server";
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 2; }, 15000));
    EXPECT_GE(held.size(), 1);
    const QString log = ErrorLog();
    EXPECT_EQ(log.count("/live failed: no answer within 3 s"), 2) << log.toStdString();
    EXPECT_FALSE(log.contains("Never-Shown-7"));
}

namespace {
// A server of our own on 127.0.0.1 that answers each request, once its headers are in, with
// what respond sends (it may keep the socket and send more later).
class TinyHttpServer : public QTcpServer {
public:
    explicit TinyHttpServer(std::function<void(QTcpSocket*)> respond) {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this, respond] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, respond] {
                    received += socket->readAll();
                    if (received.contains("\r\n\r\n") && !answered.contains(socket)) {
                        answered << socket;
                        respond(socket);
                    }
                });
                connect(socket, &QTcpSocket::disconnected, this, [this] { ++closed; });
            }
        });
    }
    QString Address() const { return QString("127.0.0.1:%1").arg(serverPort()); }
    int connections = 0, closed = 0;
    QByteArray received;
    QList<QTcpSocket*> answered;
};

NowPlayingSettings StreamSettings(const QString& server, const QString& password) {
    return {QString(), server, "live", "source", password};
}
} // namespace

// Settings that would send the title, or the credentials, somewhere else are refused.
TEST(StreamSettings, ServerIsHostAndPortOnly) {
    const struct {
        const char* server;
        const char* user;
        bool refused;
    } cases[] = {
        {"127.0.0.1:8000", "source", false},
        {"http://radio.example:8000/", "", false},
        {"https://radio.example", "dj", false},
        {"radio.example:8000/admin/killsource", "source", true},
        {"radio.example:8000?mount=/other", "source", true},
        {"http://radio.example:8000/#x", "source", true},
        {"http://user:pw@radio.example:8000", "source", true},
        {"ftp://radio.example", "source", true},
        {"radio.example:8000", "dj:evil", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!StreamSettingsRefusal(c.server, c.user).isEmpty(), c.refused) << c.server;
    EXPECT_EQ(StreamMetadataUrl("http://radio.example:8000/", "/live", "x").path(),
              "/admin/metadata");
}

// A refused server is not contacted; the refusal is one ERROR.LOG entry without the password.
TEST_F(StreamTest, ServerWithAPathIsRefused) {
    TinyHttpServer server([](QTcpSocket* s) { s->write("HTTP/1.1 200 OK\r\n\r\n"); });
    QSignalSpy finished(Ui<StreamMetadata>(w, "Stream"), &StreamMetadata::Finished);
    Ui<StreamMetadata>(w, "Stream")
        ->Send(StreamSettings(server.Address() + "/admin/killsource", "Path-Secret-3"), "Title",
               DeckOf(w)->LogDir);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished[0][0].toBool());
    QTest::qWait(100);
    EXPECT_EQ(server.connections, 0);
    const QString log = ErrorLog();
    EXPECT_EQ(log.count("Stream title update to /live refused: "), 1) << log.toStdString();
    EXPECT_FALSE(log.contains("Path-Secret-3"));
}

// A redirect to another server (another port is another origin) is not followed: the
// credentials never reach it, and the update is a failure, logged without the password.
TEST_F(StreamTest, RedirectElsewhereIsAFailure) {
    TinyHttpServer elsewhere([](QTcpSocket* s) { s->write("HTTP/1.1 200 OK\r\n\r\n"); });
    TinyHttpServer redirector([&](QTcpSocket* s) {
        s->write("HTTP/1.1 302 Found\r\nLocation: http://" + elsewhere.Address().toLatin1() +
                 "/steal\r\nContent-Length: 0\r\n\r\n");
    });
    QSignalSpy finished(Ui<StreamMetadata>(w, "Stream"), &StreamMetadata::Finished);
    Ui<StreamMetadata>(w, "Stream")
        ->Send(StreamSettings(redirector.Address(), "Redirect-Secret-1"), "Title",
               DeckOf(w)->LogDir);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, 15000));
    EXPECT_FALSE(finished[0][0].toBool());
    EXPECT_TRUE(redirector.received.contains("Authorization: Basic"));
    EXPECT_EQ(elsewhere.connections, 0);
    EXPECT_FALSE(elsewhere.received.contains("Authorization"));
    const QString log = ErrorLog();
    EXPECT_EQ(log.count("Stream title update to"), 1) << log.toStdString();
    EXPECT_FALSE(log.contains("Redirect-Secret-1"));
}

// A server that sends its headers and then trickles the body a byte at a time cannot hold an
// update past its deadline: the update fails with one entry and its connection is closed.
TEST_F(StreamTest, TricklingServerMeetsTheDeadline) {
    QTimer trickle;
    TinyHttpServer server([&](QTcpSocket* s) {
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        QObject::connect(&trickle, &QTimer::timeout, s, [s] { s->write("x"); });
        trickle.start(50);
    });
    Ui<StreamMetadata>(w, "Stream")->TimeoutMs = 1000;
    QSignalSpy finished(Ui<StreamMetadata>(w, "Stream"), &StreamMetadata::Finished);
    Ui<StreamMetadata>(w, "Stream")
        ->Send(StreamSettings(server.Address(), "Trickle-Secret-2"), "Title", DeckOf(w)->LogDir);
    // Only a guard against a hang: the body alone would take over an hour to arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, 30000));
    EXPECT_FALSE(finished[0][0].toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.closed == 1; }, 30000));
    const QString log = ErrorLog();
    EXPECT_EQ(log.count("/live failed: no answer within 1 s"), 1) << log.toStdString();
    EXPECT_FALSE(log.contains("Trickle-Secret-2"));
}
