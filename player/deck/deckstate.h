#pragma once
// What the deck shows: one value, published at every change and on the countdown's tick. A
// window renders it as it stands; nothing in it needs the deck to be asked again.
#include <QString>

struct DeckState {
    // "autocart", "cart1".."cart3" while a run plays that list; empty when idle.
    QString playingList;
    // A run or a chain of runs is under way (also in the pause between two runs of a chain).
    bool onAir = false;
    // The file that sounds (or is paused), its entry in the playing list, and whether paused.
    QString path;
    int entry = -1;
    bool paused = false;
    // The entry the run has selected in the playing list; -1 when none.
    int selectedRow = -1;
    // The file the run plays next, when one is prepared; empty otherwise.
    QString nextPath;
    // The tags of the playing file and the title of the next one, read off the window's thread:
    // empty until read (namesRead tells a file without tags from one not read yet).
    QString title, artist, nextTitle;
    bool namesRead = false, nextTitleRead = true;
    // Length of the playing file and where it stands, in ms; the time left in the list from
    // the start of the playing file.
    qint64 lengthMs = 0;
    qint64 positionMs = 0;
    qint64 totalRemainingMs = 0;
    // The countdown texts ("" while no run plays) and the position bar, in whole seconds.
    QString fileLeft;
    QString totalLeft;
    int scrollMaximum = 0;
    int scrollValue = 0;
    // "Pa&use" or "Res&ume".
    QString pauseCaption = QStringLiteral("Pa&use");
    // Status panel 1 ("Ready.", "Playing: " and the path, "Stopped.") and the window caption.
    QString status = QStringLiteral("Ready.");
    QString caption = QStringLiteral("Jinglox");
    // The cart that plays over the AutoCart run ("" when none) and its time left in the playing
    // file ("" until its countdown has a figure).
    QString overList;
    QString overLeft;
    // The entry of that cart the run has selected; -1 when none.
    int overRow = -1;
    // Why a line of the day log or ERROR.LOG could not be written; empty while all were.
    QString logTrouble;
    // Counts the files started, so that a window can tell one file's start from the next.
    quint64 filesStarted = 0;

    bool operator==(const DeckState&) const = default;
};
