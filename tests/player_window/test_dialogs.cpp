// The splash window and the About box.
#include "player_fixture.h"

#include "frmabout.h"
#include "frmlegal.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// Without any input the splash closes by itself on its timer's first tick.
TEST(PlayerSplash, ClosesByItself) {
    frmLegal splash;
    EXPECT_EQ(splash.windowTitle(), "Legal Stuff...");
    EXPECT_EQ(splash.Label1->text(), "Jinglox");
    EXPECT_EQ(splash.lblVersion->text(), "Version 1.0.1");
    EXPECT_EQ(splash.Label3->text(), "Radio Automation and Sequencing Software");
    EXPECT_EQ(splash.cmdOK->text(), "&Ok");
    EXPECT_EQ(splash.Timer1->interval(), 1000);
    EXPECT_EQ(splash.exec(), int(QDialog::Accepted));
    EXPECT_FALSE(splash.Timer1->isActive());
}

// Its access key closes it at once, and the timer does nothing more.
TEST(PlayerSplash, OkClosesAtOnce) {
    frmLegal splash;
    QTimer::singleShot(0, &splash, [&] { QTest::keyClick(&splash, Qt::Key_O, Qt::AltModifier); });
    EXPECT_EQ(splash.exec(), int(QDialog::Accepted));
    EXPECT_FALSE(splash.Timer1->isActive());
}

// "System Info..." starts the first installed tool, without a shell, and says so plainly when
// there is none.
TEST(PlayerAbout, SystemInfo) {
    const QByteArray oldPath = qgetenv("PATH");
    const QString bin = TempDir() + "/dir with blanks";
    QDir().mkpath(bin);
    qputenv("PATH", bin.toLocal8Bit());
    frmAbout about;
    EXPECT_EQ(about.cmdSysInfo->text(), "&System Info...");
    EXPECT_TRUE(about.lblVersion->text().contains("1.0.1"));
    {
        ScriptedBoxes boxes;
        boxes.expect("No system information tool is installed on this computer.", vbOK);
        about.cmdSysInfo->click();
    }
    const QString marker = bin + "/started";
    const QString tool = bin + "/hardinfo";
    WriteBytes(tool, ("#!/bin/sh\n: > '" + marker + "'\n").toUtf8());
    QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner);
    EXPECT_EQ(frmAbout::SystemInfoProgram(), tool);
    about.cmdSysInfo->click();
    EXPECT_TRUE(WaitUntil([&] { return QFile::exists(marker); }, 5000));
    qputenv("PATH", oldPath);
}
