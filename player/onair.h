#pragma once
// What is on air, gathered by the main window at each file start, pause, resume and stop, and
// read again by the on-air monitor for its countdowns. Plain data, so that the now-playing file
// is built and tested without a window.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cmath>

struct OnAir {
    enum class State { Stopped, Playing, Paused };
    State state = State::Stopped;
    QString list;  // "autocart", "cart1".."cart3"; "" when stopped
    int group = 0; // AutoCart group of the list; 0 when none (a cart, or no AutoCart file)
    QString path;  // the playing file
    QString title; // TrackTitle of path
    QDateTime started;
    int lengthMs = 0;
    QString nextPath; // the entry the run plays next; "" when none
    QString nextTitle;
    // Live figures of the countdowns.
    qint64 fileRemainingMs = 0;
    qint64 totalRemainingMs = 0;
    // Shown with the state: the list's title ("Auto Cart", a cart's title).
    QString listTitle;
    // The audio goes to no real output.
    bool silentOutput = false;
    // The programme output has been silent too long while on air.
    bool deadAir = false;
    // The programme output's level: peak (dBFS) and momentary loudness (LUFS).
    double peakDbfs = -INFINITY;
    double momentaryLufs = -INFINITY;
};

// The title a file goes out under: its ID3 title when it has one, else its file name without
// the extension.
QString TrackTitle(const QString& path);

// The now-playing document: one JSON object with the fields "state", "list", "group", "path",
// "title", "started" (ISO 8601 with the offset), "length_ms" and "next" ({path, title} or null).
// Fields that mean nothing while stopped are null.
QByteArray NowPlayingJson(const OnAir& onAir);

// The one line of text for encoders that read plain text: the title, empty when stopped.
QByteArray NowPlayingText(const OnAir& onAir);

// True while the audio goes to no real output: the one place the player asks.
bool OutputIsSilent();
