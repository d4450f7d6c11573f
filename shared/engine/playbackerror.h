#pragma once
#include <QString>

// The error of a playback control member: a number and a description; Number 0 means success.
struct PlaybackError {
    int Number = 0;
    QString Description;
    explicit operator bool() const { return Number != 0; }
};
