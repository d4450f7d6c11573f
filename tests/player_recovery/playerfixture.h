#pragma once
// A player window in a fresh program directory, and the means to answer its modal dialogs.
#include "deck.h"
#include "frmjinglox.h"
#include "playerwindow.h"

#include <QString>
#include <functional>
#include <memory>
#include <ostream>

class QWidget;

// Calls act with the next modal dialog that opens (other than notThis), from the event loop of
// that dialog. Gives up with a test failure when none opens within a few seconds.
void OnNextModal(const std::function<void(QWidget*)>& act, QWidget* notThis = nullptr);

// Writes an INI-like text file with CR LF line ends.
void WriteLines(const QString& path, const QStringList& lines);
// The value of key exactly as it stands in an INI file (blanks kept), "<none>" when missing.
QString RawIniValue(const QString& path, const QString& key);
// Today's day log in dir ("" when there is none).
QString DayLogText(const QString& logDir);

// A window started in the program directory (the splash skipped; the end of the program
// replaced, so the test process lives on). When an AutoCart run starts inside the start-up (an
// AutoResume), whilePlaying sees the window once the first file sounds; it may press Stop.
std::unique_ptr<frmJinglox> StartPlayer(const std::function<void(frmJinglox&)>& whilePlaying = {});

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
