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
    QString list;   // "autocart", "cart1".."cart3"; "" when stopped
    int group = 0;  // AutoCart group of the list; 0 when none (a cart, or no AutoCart file)
    QString path;   // the playing file
    QString title;  // TrackTitle of path
    QString artist; // the artist its tags name; "" when none
    QDateTime started;
    int lengthMs = 0;
    QString nextPath; // the entry the run plays next; "" when none
    QString nextTitle;
    // Live figures of the countdowns.
    qint64 fileRemainingMs = 0;
    qint64 totalRemainingMs = 0;
    // Shown with the state: the list's title ("Auto Cart", a cart's title).
    QString listTitle;
    // A cart playing over the programme: its title and time left ("" when none).
    QString overCart;
    // The audio goes to no real output.
    bool silentOutput = false;
    // The programme output has been silent too long while on air.
    bool deadAir = false;
    // The programme output's level: peak (dBFS) and momentary loudness (LUFS).
    double peakDbfs = -INFINITY;
    double momentaryLufs = -INFINITY;
};

// The title a file goes out under: the title its tags name when they do, else its file name
// without the extension (TrackNames).
QString TrackTitle(const QString& path);

// Text as it may go out to encoders, web pages and a streaming server: lone UTF-16 surrogates
// (from a damaged tag) become U+FFFD, so that the text encodes as valid UTF-8.
QString ValidUnicode(const QString& text);

// A title as it goes out: valid Unicode, each control or line/paragraph separator character
// (CR, LF, NEL, VT, FF, ESC, U+2028, U+2029, ...) a blank, and at most MaxOutTitleChars
// characters (a character never cut in half).
constexpr int MaxOutTitleChars = 1024;
QString OutTitle(const QString& title);

// The now-playing document: one JSON object with the fields "state", "list", "group", "path",
// "title", "artist", "started" (ISO 8601 with the offset), "length_ms" and "next" ({path, title}
// or null). Fields that mean nothing while stopped, and an artist no tag names, are null.
QByteArray NowPlayingJson(const OnAir& onAir);

// Titles and artists in it are OutTitle's, other texts ValidUnicode's.

// What listeners are shown: "Artist - Title" when the artist is known, else the title; empty
// when stopped. The text line and the stream title.
QString OnAirLine(const OnAir& onAir);

// The one line of text for encoders that read plain text: OnAirLine (cleaned by OutTitle) and a
// line end.
QByteArray NowPlayingText(const OnAir& onAir);

// True while the audio goes to no real output: the one place the player asks.
bool OutputIsSilent();
