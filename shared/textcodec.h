#pragma once
// Text files are written as UTF-8; text read that is not valid UTF-8 is taken as Windows-1252, so
// that files from older systems still read.
#include <QByteArray>
#include <QString>

QString DecodeText(const QByteArray& bytes);
QByteArray EncodeText(const QString& text);
