// The file-dialog script of testenv.h, for test programs that link the widget library.
#include "commondialog.h"
#include "testenv.h"

#include <gtest/gtest.h>

ScriptedDialogs::ScriptedDialogs() {
    // The handler captures this object, so it must stay in place while installed. Answers are used
    // up in the order they were added; with none left, the dialog gets an empty path and the test
    // fails.
    SetCommonDialogHandler([this](const CommonDialog& d, bool) {
        titles << d.DialogTitle;
        if (answers_.isEmpty()) {
            ADD_FAILURE() << "unexpected file dialog: " << d.DialogTitle.toStdString();
            return QString();
        }
        return answers_.takeFirst();
    });
}

ScriptedDialogs::~ScriptedDialogs() {
    // Replaced first, so no later dialog reaches a destroyed object.
    SetCommonDialogHandler({});
    for (const QString& a : answers_)
        ADD_FAILURE() << "file dialog never shown (answer " << a.toStdString() << ")";
}

ScriptedDialogs& ScriptedDialogs::answer(const QString& path) {
    answers_ << path;
    return *this;
}
