#include "nowplaying.h"

#include "filebytes.h"
#include "playlog.h"
#include "settings.h"
#include "textcodec.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

NowPlayingSettings ReadNowPlayingSettings(const QString& iniFile) {
    QByteArray ini;
    ReadFileBytes(iniFile, &ini);
    auto value = [&ini](const char* key) {
        return ProfileGetString(ini, "Now Playing", key, QString());
    };
    return {value("File"), value("Server"), value("Mount"), value("User"), value("Password")};
}

QString NowPlayingTextPath(const QString& jsonPath) {
    const QFileInfo fi(jsonPath);
    if (fi.suffix().isEmpty() || fi.suffix().compare("txt", Qt::CaseInsensitive) == 0 ||
        fi.completeBaseName().isEmpty())
        return jsonPath + ".txt";
    return jsonPath.left(jsonPath.size() - fi.suffix().size() - 1) + ".txt";
}

namespace {
// The files of the programs themselves and the audio they play; a now-playing file named like
// one of them is a slip of the hand that would destroy it.
bool HasOwnFileName(const QString& path) {
    static const QStringList kSuffixes = {"ini", "lyt",  "log", "acr",  "dir",  "wav",
                                          "mp3", "flac", "ogg", "oga",  "opus", "m4a",
                                          "aac", "wma",  "aif", "aiff", "mp2"};
    return kSuffixes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive) ||
           QFileInfo(path).fileName().compare("AudioEngine.txt", Qt::CaseInsensitive) == 0;
}

bool LooksLikeNowPlayingJson(const QByteArray& bytes) {
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    static const QStringList kStates = {"playing", "paused", "stopped"};
    return kStates.contains(o.value("state").toString());
}

// One line, as NowPlayingText writes it.
bool LooksLikeNowPlayingText(const QByteArray& bytes) {
    const qsizetype end = bytes.indexOf("\r\n");
    return end == bytes.size() - 2 && !bytes.left(end).contains('\r') &&
           !bytes.left(end).contains('\n') && IsValidUtf8(bytes);
}

// Why path may not be replaced by a now-playing file; empty when it may.
QString Refusal(const QString& path, bool (*looksRight)(const QByteArray&)) {
    if (HasOwnFileName(path))
        return "The name is one of a settings, layout, log, AutoCart or audio file";
    const QFileInfo info(path);
    if (info.isSymLink() || !info.exists())
        return {}; // a link is replaced by the file itself
    if (!info.isFile())
        return "Not a regular file";
    // Larger than any document of ours: not read at all.
    constexpr qint64 kMaxOwnSize = 64 * 1024;
    QByteArray bytes;
    if (info.size() == 0)
        return {};
    if (info.size() > kMaxOwnSize || !ReadFileBytes(path, &bytes) || !looksRight(bytes))
        return "The file is not a now playing file; it is left as it is";
    return {};
}
} // namespace

QString NowPlayingRefusal(const QString& jsonPath) {
    if (const QString why = Refusal(jsonPath, LooksLikeNowPlayingJson); !why.isEmpty())
        return jsonPath + ": " + why;
    const QString textPath = NowPlayingTextPath(jsonPath);
    if (const QString why = Refusal(textPath, LooksLikeNowPlayingText); !why.isEmpty())
        return textPath + ": " + why;
    return {};
}

bool WriteNowPlaying(const QString& jsonPath, const OnAir& onAir, QString* error) {
    if (const QString refusal = NowPlayingRefusal(jsonPath); !refusal.isEmpty()) {
        *error = refusal;
        return false;
    }
    // Others read these files, often in a directory others may write to: a link placed there
    // is replaced, never written through. They change at every file, and lose nothing in a
    // power cut, so they do not wait for the disk.
    const int flags = AtomicReplaceLink | AtomicNoSync;
    // The text first: a reader that sees the JSON change finds the text file changed already.
    QString reason;
    const QString textPath = NowPlayingTextPath(jsonPath);
    if (!WriteFileAtomic(textPath, NowPlayingText(onAir), &reason, flags)) {
        *error = textPath + ": " + reason;
        return false;
    }
    if (!WriteFileAtomic(jsonPath, NowPlayingJson(onAir), &reason, flags)) {
        *error = jsonPath + ": " + reason;
        return false;
    }
    return true;
}

NowPlayingWriter::NowPlayingWriter(QObject* parent) : QObject(parent) {
    thread_ = std::thread([this] { Run(); });
}

NowPlayingWriter::~NowPlayingWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void NowPlayingWriter::Post(const QString& jsonPath, const OnAir& onAir) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = Job{jsonPath, onAir};
    }
    wake_.notify_all();
}

bool NowPlayingWriter::Flush(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return !pending_ && !writing_; });
}

void NowPlayingWriter::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || pending_.has_value(); });
        if (!pending_)
            return; // quit, nothing left to write
        Job job = std::move(*pending_);
        pending_.reset();
        writing_ = true;
        lock.unlock();
        QString error;
        const bool ok = WriteNowPlaying(job.path, job.onAir, &error);
        if (ok)
            emit Written();
        else
            emit Failed(error);
        lock.lock();
        writing_ = false;
        wake_.notify_all();
    }
}

namespace {
QUrl ServerUrl(const QString& server) {
    const QString s = server.trimmed();
    return QUrl(s.contains("://") ? s : "http://" + s, QUrl::StrictMode);
}
} // namespace

QString StreamSettingsRefusal(const QString& server, const QString& user) {
    const QUrl url = ServerUrl(server);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != "http" && url.scheme() != "https"))
        return "The stream server is not a host:port";
    if (!url.userInfo().isEmpty() || (!url.path().isEmpty() && url.path() != "/") ||
        url.hasQuery() || url.hasFragment())
        return "The stream server is a host and port only, without a path or query";
    if (user.contains(u':'))
        return "The stream user name cannot hold \":\"";
    return {};
}

QUrl StreamMetadataUrl(const QString& server, const QString& mount, const QString& song) {
    const QUrl named = ServerUrl(server);
    QUrl url;
    url.setScheme(named.scheme());
    url.setHost(named.host());
    url.setPort(named.port());
    url.setPath("/admin/metadata");
    const QString m = mount.startsWith('/') ? mount : "/" + mount;
    // Every byte of the title that is not plain is percent-encoded, "&", "+" and "=" among them,
    // so that the server reads the title back exactly; the server takes it for Latin-1 unless
    // told that it is UTF-8.
    url.setQuery("mount=" + QString::fromLatin1(QUrl::toPercentEncoding(m, "/")) +
                     "&mode=updinfo&song=" + QString::fromLatin1(QUrl::toPercentEncoding(song)) +
                     "&charset=UTF-8",
                 QUrl::StrictMode);
    return url;
}

StreamMetadata::StreamMetadata(QObject* parent) : QObject(parent) {}

void StreamMetadata::Send(const NowPlayingSettings& s, const QString& title,
                          const QString& logDir) {
    if (s.server.trimmed().isEmpty() || s.mount.trimmed().isEmpty())
        return;
    const QString mountPath =
        s.mount.trimmed().startsWith('/') ? s.mount.trimmed() : "/" + s.mount.trimmed();
    if (const QString refusal = StreamSettingsRefusal(s.server, s.user); !refusal.isEmpty()) {
        WriteErrorLogMessage(logDir,
                             "Stream title update to " + mountPath + " refused: " + refusal);
        emit Finished(false);
        return;
    }
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    const QUrl url = StreamMetadataUrl(s.server, s.mount.trimmed(), OutTitle(title));
    QNetworkRequest request(url);
    const QString user = s.user.isEmpty() ? QStringLiteral("source") : s.user;
    // The credentials travel in the header only, never in the URL that an error names, and only
    // to the server named: a redirect elsewhere fails the update.
    request.setRawHeader("Authorization", "Basic " + (user + ":" + s.password).toUtf8().toBase64());
    request.setHeader(QNetworkRequest::UserAgentHeader, "Jinglox");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    // One deadline for the whole exchange: a server that trickles its answer a byte at a time
    // would otherwise keep the connection, and with a few of them every later update waits.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(TimeoutMs);

    // Where the update went, for the log: host, port and mount only.
    const QString target =
        url.host() + (url.port() > 0 ? ":" + QString::number(url.port()) : "") + mountPath;
    const QString password = s.password;
    const int timeout = TimeoutMs;
    connect(reply, &QNetworkReply::finished, this, [=, this] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        if (!ok) {
            QString why;
            if (reply->error() == QNetworkReply::OperationCanceledError)
                why = QString("no answer within %1 s").arg(timeout / 1000.0);
            else if (status > 0)
                why = QString("the server answered %1 %2")
                          .arg(status)
                          .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute)
                                   .toString());
            else
                why = reply->errorString();
            QString message = "Stream title update to " + target + " failed: " + why;
            if (!password.isEmpty())
                message.replace(password, "***");
            WriteErrorLogMessage(logDir, message);
        }
        emit Finished(ok);
    });
}
