#pragma once
// What the player tells the world outside about what is on air: the now-playing files that
// encoders and web pages read, and the title update of a streaming server. Set up in
// Jinglox.ini, section [Now Playing]: File (the JSON file; empty = none), and Server, Mount, User
// and Password of the stream (no Server or no Mount = none).
#include "onair.h"

#include <QObject>
#include <QString>
#include <QUrl>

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

// Replaces the JSON file and the text file, each atomically. False with the reason when either
// could not be written.
bool WriteNowPlaying(const QString& jsonPath, const OnAir& onAir, QString* error);

// The streaming server's title update for a mount (the song as UTF-8), without credentials.
QUrl StreamMetadataUrl(const QString& server, const QString& mount, const QString& song);

// Sends title updates without waiting for them: the answer comes back later through the event
// loop. An update that fails or gets no answer in TimeoutMs writes one ERROR.LOG entry, which
// never holds the password.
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
