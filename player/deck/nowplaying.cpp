#include "nowplaying.h"

#include "filebytes.h"
#include "playlog.h"
#include "settings.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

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

bool WriteNowPlaying(const QString& jsonPath, const OnAir& onAir, QString* error) {
    // The text first: a reader that sees the JSON change finds the text file changed already.
    QString reason;
    const QString textPath = NowPlayingTextPath(jsonPath);
    if (!WriteFileAtomic(textPath, NowPlayingText(onAir), &reason)) {
        *error = textPath + ": " + reason;
        return false;
    }
    if (!WriteFileAtomic(jsonPath, NowPlayingJson(onAir), &reason)) {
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

QUrl StreamMetadataUrl(const QString& server, const QString& mount, const QString& song) {
    QString base = server.trimmed();
    if (!base.contains("://"))
        base = "http://" + base;
    while (base.endsWith('/'))
        base.chop(1);
    const QString m = mount.startsWith('/') ? mount : "/" + mount;
    QUrl url(base + "/admin/metadata");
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
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    const QUrl url = StreamMetadataUrl(s.server, s.mount.trimmed(), title);
    QNetworkRequest request(url);
    const QString user = s.user.isEmpty() ? QStringLiteral("source") : s.user;
    // The credentials travel in the header only, never in the URL that an error names.
    request.setRawHeader("Authorization", "Basic " + (user + ":" + s.password).toUtf8().toBase64());
    request.setHeader(QNetworkRequest::UserAgentHeader, "Jinglox");
    request.setTransferTimeout(TimeoutMs);
    QNetworkReply* reply = network_->get(request);

    // Where the update went, for the log: host, port and mount only.
    const QString target = url.host() + (url.port() > 0 ? ":" + QString::number(url.port()) : "") +
                           (s.mount.startsWith('/') ? s.mount : "/" + s.mount);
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
