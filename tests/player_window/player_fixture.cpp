/*
 * Builds a player window on a program directory for tests, counting its exit requests in `exits`,
 * and writes AutoCart files for it to load.
 */
#include "player_fixture.h"

#include <QDir>
#include <QFile>

Player::Player(bool load, QString homeDir) {
    // A given directory is put into the process-wide JINGLOX_HOME before the window is
    // constructed, and it stays set after this object is gone.
    if (homeDir.isEmpty())
        homeDir = FreshHome();
    else
        qputenv("JINGLOX_HOME", homeDir.toLocal8Bit());
    home = homeDir;
    w = std::make_unique<frmJinglox>();
    // Set before Form_Load so that an exit during start-up is counted too.
    w->ExitProgram = [this] { ++exits; };
    if (load)
        w->Form_Load(false);
}

Player::~Player() {
    // No autosave may outlive the window it belongs to.
    w.reset();
}

QStringList Player::Entries(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

QString Player::Path(const QString& name) const {
    return home + "/" + name;
}

QByteArray AcrBytes(const QList<QStringList>& groups) {
    QByteArray b = "[Jinglox AutoCart File]\r\n";
    for (int g = 0; g < groups.size(); ++g) {
        // Numbered by position, so an empty group still gets its header and blank line: {{a}, {}}
        // gives [Group 1], a, blank, [Group 2], blank, [End].
        b += "[Group " + QByteArray::number(g + 1) + "]\r\n";
        for (const QString& e : groups[g])
            b += e.toUtf8() + "\r\n";
        b += "\r\n";
    }
    b += "[End]\r\n";
    return b;
}

QString WriteAcr(const QString& path, const QList<QStringList>& groups) {
    WriteBytes(path, AcrBytes(groups));
    return path;
}
