#pragma once
// A player window in a fresh program directory, whose exit is recorded instead of ending the
// test program, and small helpers to write AutoCart files and read the window's lists.
#include "deck.h"
#include "frmjinglox.h"
#include "msgbox.h"
#include "playerwindow.h"
#include "testenv.h"

#include <QListWidget>
#include <QStringList>
#include <memory>

struct Player {
    QString home;
    std::unique_ptr<frmJinglox> w;
    int exits = 0;

    // Makes the window in home (a fresh one when empty) and, with load, runs its start-up.
    explicit Player(bool load = true, QString homeDir = QString());
    ~Player();
    frmJinglox* operator->() const { return w.get(); }
    frmJinglox& operator*() const { return *w; }

    // The full-path entries and the name-only entries of a list pair.
    static QStringList Entries(const QListWidget* list);
    QString Path(const QString& name) const;
};

// "[Jinglox AutoCart File]", then each group's entries after "[Group n]", then "[End]"; lines end
// with CR LF. groups[i] is group i+1.
QByteArray AcrBytes(const QList<QStringList>& groups);
QString WriteAcr(const QString& path, const QList<QStringList>& groups);
