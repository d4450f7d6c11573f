#pragma once
// Drives the editor's main window as an operator would: clicks on its buttons and lists, its
// menu commands, and the modal dialogs it opens.
#include "frmmain.h"
#include "msgbox.h"
#include "testenv.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// A started editor whose exit is counted instead of ending the test program.
struct Editor {
    std::unique_ptr<frmMain> w;
    int exits = 0;
    explicit Editor(const QString& commandLine = QString()) {
        w = std::make_unique<frmMain>();
        w->ExitProgram = [this] { ++exits; };
        w->Form_Load(commandLine);
        w->show();
    }
    frmMain* operator->() const { return w.get(); }
};

inline void Click(QPushButton* b) {
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->text().toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

inline void ClickRow(QListWidget* list, int row) {
    ASSERT_TRUE(row >= 0 && row < list->count());
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

inline void DoubleClickRow(QListWidget* list, int row) {
    ClickRow(list, row);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                       list->visualItemRect(list->item(row)).center());
}

inline QStringList Entries(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

inline QStringList SelectorItems(const frmMain& w) {
    QStringList out;
    for (int i = 0; i < w.cboGroupNumber->count(); ++i)
        out << w.cboGroupNumber->itemText(i);
    return out;
}

// Selects a file of the file list by name.
inline void SelectFile(frmMain& w, const QString& name) {
    const auto items = w.File1->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << name.toStdString();
    ClickRow(w.File1, w.File1->row(items.first()));
}

// Picks a group from the selector's drop-down list (what a click in the open list does).
inline void ChooseGroup(frmMain& w, int group) {
    const int index = w.cboGroupNumber->findText(QString::number(group));
    ASSERT_GE(index, 0) << group;
    ASSERT_TRUE(w.cboGroupNumber->isEnabled());
    w.cboGroupNumber->setCurrentIndex(index);
    emit w.cboGroupNumber->activated(index);
}

// Acts on the next modal dialog of type D once it is shown (the caller then opens it).
template <class D> void WhenModal(std::function<void(D*)> act) {
    auto* timer = new QTimer;
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, ticks] {
        if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(d);
        } else if (++*ticks > 500) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "modal dialog never shown";
        }
    });
    timer->start(10);
}

// The bytes of an AutoCart file with these groups, as the editor writes them.
inline QByteArray Acr(const QList<QStringList>& groups,
                      const QByteArray& header = "[Jinglox AutoCart File]") {
    QByteArray out = header + "\r\n";
    for (int g = 0; g < groups.size(); ++g) {
        out += "[Group " + QByteArray::number(g + 1) + "]\r\n";
        for (const QString& e : groups[g])
            out += e.toUtf8() + "\r\n";
        out += "\r\n";
    }
    return out + "[End]\r\n";
}

// Captures every message box, answering with answer.
struct CapturedBoxes {
    QStringList texts;
    explicit CapturedBoxes(int answer = vbOK) {
        SetMsgBoxHandler([this, answer](const QString& text, int, const QString&) {
            texts << text;
            return answer;
        });
    }
    ~CapturedBoxes() { SetMsgBoxHandler({}); }
};
