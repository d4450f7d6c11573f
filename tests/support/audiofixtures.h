#pragma once
// Audio fixtures made in code.
#include <QByteArray>
#include <QList>
#include <QString>

// A canonical PCM WAV file: a 44-byte header and a sine tone (silence when freq is 0).
QByteArray WavBytes(double seconds, int rate = 44100, int channels = 2, int bits = 16,
                    double freq = 440.0);
// Writes WavBytes to dir/name and returns the full path.
QString MakeWav(const QString& dir, const QString& name, double seconds, int rate = 44100,
                int channels = 2, int bits = 16, double freq = 440.0);

// A tone of the given length encoded by libsndfile in the format the extension of name names
// (.flac, .ogg for Vorbis, .opus, .wav), 48 kHz stereo, with a title and an artist in the
// format's own tags when given (Vorbis comments; a LIST INFO chunk in a WAV). "" on a failure.
QString MakeEncoded(const QString& dir, const QString& name, double seconds,
                    const QString& title = QString(), const QString& artist = QString());
// A stretch of a tone fixture: a sine of the given peak level (silence at -inf), in every channel.
struct ToneSegment {
    double Seconds;
    double PeakDbfs;
    double Freq = 997;
};
// A 16-bit PCM WAV file of the segments one after the other, written to dir/name.
QString MakeToneWav(const QString& dir, const QString& name, const QList<ToneSegment>& segments,
                    int rate = 48000, int channels = 2);
