#pragma once
// Every message box of both programs goes through MsgBox, so that tests can script the answers and
// the command-line tool can print the text instead of opening a window.
#include <QList>
#include <QString>
#include <functional>

// Buttons, icon and default button, added together as in the style argument of a message box.
enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
};

// The button pressed.
enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbYes = 6, vbNo = 7 };

// Shows text in a modal box; an empty title gives the application's display name. Returns the
// button pressed.
int MsgBox(const QString& text, int style = vbOKOnly, const QString& title = QString());

// An OK box (warning or error) that is never waited for, on air or not: the engine's news of a
// silent output comes at any moment, often in the middle of something else. Scripted and console
// answers apply as for MsgBox.
void MsgBoxWithoutWaiting(const QString& text, int style, const QString& title = QString());

// Replaces the window with a function (tests: a scripted answerer). An empty function restores
// the normal behaviour.
using MsgBoxHandler = std::function<int(const QString& text, int style, const QString& title)>;
void SetMsgBoxHandler(MsgBoxHandler handler);

// While one lives, MsgBox shows nothing and answers with the default button: files read again
// for a purpose of their own (the time left in a playing list) do not repeat the warnings the
// operator had when the list was loaded.
class QuietMsgBoxes {
public:
    QuietMsgBoxes();
    ~QuietMsgBoxes();
    QuietMsgBoxes(const QuietMsgBoxes&) = delete;
    QuietMsgBoxes& operator=(const QuietMsgBoxes&) = delete;
};

// Command-line mode: the text goes to stderr and the default button is the answer.
void SetMsgBoxConsole(bool on);

// While onAir answers true, a warning or error box with only an OK button is shown without
// waiting for it: one raised while the programme plays (a damaged file in the next group, a full
// disk at a status save) must not hold the programme up until someone answers it. The box stays
// until the operator closes it, and no second box of the same text opens beside it. Information
// boxes, which answer the operator's own commands, wait as usual. An empty function: every box
// waits.
void SetMsgBoxOnAir(std::function<bool()> onAir);

// The window that shows a box and returns the button pressed; wait is false for a box that is
// shown without waiting (see SetMsgBoxOnAir), which answers OK at once. The widget library's
// InstallMsgBoxWindow sets it; without one every box goes to stderr as in command-line mode.
using MsgBoxWindow =
    std::function<int(const QString& text, int style, const QString& title, bool wait)>;
void SetMsgBoxWindow(MsgBoxWindow window);

// For the window: the buttons of a style in the order they appear, the answer of its default
// button, and the title shown (an empty title gives the application's display name).
QList<int> MsgBoxButtons(int style);
int MsgBoxDefaultAnswer(int style);
QString MsgBoxTitle(const QString& title);
