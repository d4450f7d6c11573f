#include "accesskeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

// The access key of a caption, upper-cased, or a null character when it has none ("&&" is a
// plain "&").
QChar KeyOf(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] != u'&')
            return caption[i + 1].toUpper();
        ++i;
    }
    return {};
}

// Adds a line for each key that more than one caption holds.
void Report(const QString& where, const QStringList& captions, QStringList& clashes) {
    QMap<QChar, QStringList> byKey;
    for (const QString& c : captions)
        if (const QChar key = KeyOf(c); !key.isNull())
            byKey[key] << c;
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        if (it.value().size() > 1)
            clashes << where + ": Alt+" + it.key() + " on " + it.value().join(", ");
}

void CheckMenu(const QMenu* menu, QStringList& clashes) {
    QStringList items;
    for (const QAction* a : menu->actions()) {
        if (!a->isVisible() || a->isSeparator())
            continue;
        items << a->text();
        if (a->menu())
            CheckMenu(a->menu(), clashes);
    }
    Report(menu->title(), items, clashes);
}

} // namespace

QStringList AccessKeyClashes(QWidget* window) {
    QStringList captions, clashes;
    QMenuBar* bar = nullptr;
    if (auto* main = qobject_cast<QMainWindow*>(window))
        bar = main->menuWidget() ? qobject_cast<QMenuBar*>(main->menuWidget()) : nullptr;
    if (bar)
        for (const QAction* a : bar->actions()) {
            if (!a->isVisible())
                continue;
            captions << a->text();
            if (a->menu())
                CheckMenu(a->menu(), clashes);
        }
    // Controls of this window only (a dialog it owns is a window of its own), and only those
    // shown with it: one of a pair of lists that share a place is hidden.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisibleTo(window))
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            captions << b->text();
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->textFormat() != Qt::PlainText)
            captions << l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            captions << g->title();
    }
    Report(window->windowTitle(), captions, clashes);
    return clashes;
}

void ExpectUniqueAccessKeys(QWidget* window) {
    window->show();
    const QStringList clashes = AccessKeyClashes(window);
    EXPECT_TRUE(clashes.isEmpty()) << window->windowTitle().toStdString() << "\n"
                                   << clashes.join("\n").toStdString();
    window->hide();
}
