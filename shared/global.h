#pragma once
// Shared helpers of both programs: time texts, paths, file tests, lenient numbers, window
// placement. Free functions without state.
#include <QString>
#include <QStringList>

class QWidget;
class CommonDialog;

// Carriage return and line feed, for multi-line messages and text files.
extern const QString NewLine;

// " 0:03:25": hours after one sign blank, minutes and seconds of two digits; whole seconds are
// cut, not rounded. Negative durations show a minus sign in the sign position ("-0:00:05");
// less than one whole second shows as " 0:00:00".
QString FormatTime(double seconds);
// The editor's form with tenths: " 0:03:25.4". The value is rounded to tenths first (halves away
// from zero), so 59.96 gives " 0:01:00.0".
QString FormatTimeTenths(double seconds);

// An existing regular file that is not hidden, whose name matches in any letter case; a name
// holding wildcards, and a path holding a NUL character, is never an existing file.
bool FileExists(const QString& path);
// The path of the file that FileExists finds: path itself, or path with the name in the letter
// case it has on the disk; "" when FileExists is false. Open files by this path.
QString ResolveFileCase(const QString& path);
// True for an existing directory; every failure gives false.
bool DirExists(const QString& path);

// Every occurrence of find (case ignored) replaced by replacement.
QString ReplaceText(QString text, const QString& find, const QString& replacement);

// Everything up to and including the last separator ("" when none); everything after it.
QString PathPart(const QString& path);
QString FilePart(const QString& path);
// dir and name with exactly one separator between them.
QString JoinPath(const QString& dir, const QString& name);
// True for the platform's path separators ("/" here; "\" and "/" on Windows).
bool IsPathSeparator(QChar c);

// "WAV" or "MP3" by the last three characters of a path; "FLAC", "OGG" or "OPUS" by its extension
// (.flac, .ogg, .opus); "" for anything else. Case ignored.
QString AudioKind(const QString& path);
// The name filters of the lists of audio files to choose from, one for each kind.
extern const QStringList AudioNameFilters;

// Lenient numeric reading: leading blanks skipped, a sign and digits with an optional fraction
// read up to the first other character; unreadable text gives 0. No exponent, no "&H".
double Val(const QString& text);
// Decimal text with one leading blank in the sign position for non-negative numbers (" 5", "-5").
QString NumText(long long n);
// Rounds to the nearest whole number, halves to the even neighbour.
long long RoundHalfEven(double x);

// Twips and pixels by the screen's logical DPI (15 twips a pixel at 96 DPI).
int TwipsToPixels(int twips);
int PixelsToTwips(int pixels);

// Moves the window to the horizontal centre of the available screen area, its top at two thirds
// of the centred position (a little above the centre). A maximised window is not moved.
void CenterForm(QWidget* window);

// Waits the given seconds (sign ignored) without processing events; the window does not respond
// meanwhile.
void Delay(int seconds);

// Lets the operator pick a directory with the desktop's folder chooser, titled "Select Directory"
// and opened at initialDir. Returns the directory with a trailing separator, or "" on cancel or
// error (an error is reported in a box). The dialog's other settings stay as they were; FileName
// is emptied.
QString ChooseDirectory(CommonDialog& dialog, const QString& initialDir);
