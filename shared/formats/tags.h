#pragma once
// The title and artist a file's tags carry, read with TagLib: ID3v2.2 to 2.4 and ID3v1 (MP3, WAV),
// APE, Vorbis comments (FLAC, Ogg Vorbis, Opus). The tag kind follows the file's extension.
#include <QString>

struct TrackTags {
    QString title;  // blanks trimmed; "" when the file names none
    QString artist; // the same
};

// The tags of the file; both empty when it has none or cannot be read. Never shows a message.
TrackTags ReadTrackTags(const QString& path);

// The names a file goes out under: the title its tags name, else its file name without the
// extension; the artist its tags name ("" when none).
TrackTags TrackNames(const QString& path);
