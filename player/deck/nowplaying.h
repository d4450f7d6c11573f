#pragma once
// What the player tells the world outside about what is on air: the now-playing files that
// encoders and web pages read, and the title update of a streaming server. Set up in
// Jinglox.ini, section [Now Playing]: File (the JSON file; empty = none), and Server, Mount, User
// and Password of the stream (no Server or no Mount = none).
#include "onair.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

class QNetworkAccessManager;

struct NowPlayingSettings {
    QString file;
    QString server; // "host:port" or "http://host:port"
    QString mount;
    QString user; // "source" when empty
    QString password;
};

// All five values with one read of the settings file.
NowPlayingSettings ReadNowPlayingSettings(const QString& iniFile);

// The text file beside the JSON file: the same name with ".txt" for its extension ("np.json"
// gives "np.txt"); a JSON file named ".txt" itself gets ".txt" added.
QString NowPlayingTextPath(const QString& jsonPath);

// Why the now-playing files may not be written at jsonPath; empty when they may. Refused: a
// name that a settings, layout, log, AutoCart or audio file has; anything but a regular file or
// a link (a link is replaced, never followed); an existing file that does not read as a
// now-playing file this player wrote (the JSON document, or the one line of its text file).
QString NowPlayingRefusal(const QString& jsonPath);

// Replaces the text file, then the JSON file, each atomically, a link at either path by the
// file itself. False with the reason when either could not be written or was refused.
bool WriteNowPlaying(const QString& jsonPath, const OnAir& onAir, QString* error);

// Writes the now-playing files on a thread of its own, so that a slow disk or a network share
// never holds up the run: Post returns at once, and the latest document posted replaces any
// that has not been written yet.
class NowPlayingWriter : public QObject {
    Q_OBJECT
public:
    explicit NowPlayingWriter(QObject* parent = nullptr);
    ~NowPlayingWriter() override; // writes what is pending, then ends its thread

    void Post(const QString& jsonPath, const OnAir& onAir);
    // Waits until everything posted is written (or timeoutMs has passed); true when it is.
    bool Flush(int timeoutMs);

signals:
    // A write failed (delivered on the thread of the receiver).
    void Failed(const QString& error);
    void Written();

private:
    struct Job {
        QString path;
        OnAir onAir;
    };
    void Run();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> pending_;
    bool writing_ = false;
    bool quit_ = false;
    std::thread thread_;
};

// Why the stream settings cannot be used; empty when they can. The server is "host:port" or
// "http(s)://host:port" and nothing more (a path or query would replace the server's metadata
// endpoint); the user name cannot hold ":", which would move the rest of it into the password.
QString StreamSettingsRefusal(const QString& server, const QString& user);

// The streaming server's title update for a mount (the song as UTF-8), without credentials: the
// scheme, host and port of server, always with the server's own metadata path.
QUrl StreamMetadataUrl(const QString& server, const QString& mount, const QString& song);

// Sends title updates without waiting for them: the answer comes back later through the event
// loop. The whole exchange of an update must end within TimeoutMs, however slowly the server
// sends; a redirect to another origin is not followed (the credentials stay with the server
// named). An update that fails, is refused or gets no answer in time writes one ERROR.LOG entry,
// which never holds the password. The title goes out as OutTitle makes it.
class StreamMetadata : public QObject {
    Q_OBJECT
public:
    explicit StreamMetadata(QObject* parent = nullptr);

    int TimeoutMs = 5000;
    // Does nothing when the settings name no server or no mount.
    void Send(const NowPlayingSettings& settings, const QString& title, const QString& logDir);

signals:
    // An update has been answered (ok) or has failed.
    void Finished(bool ok);

private:
    QNetworkAccessManager* network_ = nullptr; // made on the first update
};
