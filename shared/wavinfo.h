#pragma once
// Length of a WAV file from its RIFF header, without decoding.
#include <QByteArray>
#include <QString>

// Seconds; 0 when the file cannot be measured, after telling the operator why in a message box.
double WavFileSeconds(const QString& path);
