#pragma once
// Reaching the player window's parts as an operator or an accessibility tool does: controls by
// their object names, the deck as the window's child, and what the window shows of its state.
#include "appdir.h"
#include "deck.h"
#include "global.h"
#include "statusbar.h"
#include "testenv.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QObject>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <type_traits>

// The child of the window named name, of type T. w is the window, a pointer to it, or anything
// that dereferences to it. A missing child ends the test program: every later step would
// dereference it.
template <class T, class W> T* Ui(const W& w, const char* name) {
    if constexpr (std::is_base_of_v<QObject, W>) {
        T* child = w.template findChild<T*>(QLatin1String(name));
        if (!child) {
            ADD_FAILURE() << "the window has no " << name << " of the type asked for";
            std::fflush(nullptr);
            std::abort();
        }
        return child;
    } else {
        return Ui<T>(*w, name);
    }
}

// The deck the window forwards its commands to.
template <class W> Deck* DeckOf(const W& w) {
    if constexpr (std::is_base_of_v<QObject, W>) {
        Deck* deck = w.template findChild<Deck*>();
        if (!deck) {
            ADD_FAILURE() << "the window has no deck";
            std::fflush(nullptr);
            std::abort();
        }
        return deck;
    } else {
        return DeckOf(*w);
    }
}

// The group number in the group selector (0 when it shows none).
template <class W> int GroupShown(const W& w) {
    return Ui<QComboBox>(w, "cboGroupNum")->currentText().toInt();
}

// The operator picks group n in the group selector: the window shows that group.
template <class W> void PickGroup(const W& w, int n) {
    QComboBox* box = Ui<QComboBox>(w, "cboGroupNum");
    const int index = box->findText(QString::number(n));
    ASSERT_GE(index, 0) << "the group selector offers no group " << n;
    box->setCurrentIndex(index);
    emit box->activated(index);
}

// Lets the autosave timer run out (it is started when it is not pending) and waits until the
// autosave it runs is done.
template <class W> void RunAutoSave(const W& w) {
    QTimer* timer = Ui<QTimer>(w, "tmrAutoSave");
    bool fired = false;
    // Connected after the window's own handler: it runs once the save is written.
    const QMetaObject::Connection done =
        QObject::connect(timer, &QTimer::timeout, [&fired] { fired = true; });
    if (!timer->isActive())
        timer->start();
    EXPECT_TRUE(WaitUntil([&fired] { return fired; }, 20000)) << "the autosave did not run";
    QObject::disconnect(done);
}

// The path of the AutoCart file the window shows as loaded ("" when none).
template <class W> QString AutoCartShown(const W& w) {
    return Ui<QLabel>(w, "lblFileName")->text();
}

// The layout the window keeps saving its set-up to, and restores after a crash.
inline QString AutoSaveLayoutPath() {
    return JoinPath(AppDir(), "~AUTOSAV.LYT");
}
