#include "frmjinglox.h"
#include "frmjinglox_twips.h"

#include "appdir.h"
#include "deck.h"
#include "events.h"
#include "filebytes.h"
#include "frmfavorites.h"
#include "frmlegal.h"
#include "global.h"
#include "joystick.h"
#include "msgbox.h"
#include "nowplaying.h"
#include "playlog.h"
#include "screenfit.h"
#include "settings.h"
#include "statusbar.h"
#include "textcodec.h"
#include "wavecontrol.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <limits>
#include <thread>

using namespace twips;

void frmJinglox::Form_Load(bool showSplash) {
    // Failing steps are passed over; every setting has its default.
    CMDialog1.Flags = cdlOFNOverwritePrompt | cdlOFNHideReadOnly;
    CMDialog1.CancelError = true;

    AppDir = ::AppDir();
    IniFile = JoinPath(SettingsDir(), "Jinglox.ini");
    // Saves cut short by a crash or a kill left their temporary files beside these.
    RemoveSaveLeftovers(IniFile);
    for (const char* name : {"~autores.ini", "~AUTOSAV.LYT"})
        RemoveSaveLeftovers(JoinPath(AppDir, name));
    RemoveSaveLeftovers(FavoritesFile());

    if (showSplash) {
        frmLegal splash(this);
        splash.exec();
    }

    WaveDir = AppDir;
    Joystick1->setEnabled(true);
    deck->Wave1->setWaveOption(false);
    setWindowTitle("Jinglox");
    StatusBar1->setPanelText(1, "Ready.");
    StatusBar1->setToolTip("Ready.");

    deck->ResumeFile = JoinPath(AppDir, "~autores.ini");
    CMDialog1.HelpFile = HelpFilePath("Jinglox.hlp");

    LogDir = ReadINI(IniFile, "Logs", "Path", JoinPath(AppDir, "Logs"));
    deck->IniFile = IniFile;
    deck->LogDir = LogDir;
    deck->LoggingOn = ReadINI(IniFile, "Options", "Logging", "0") == "1";
    deck->AutoResumeOn = ReadINI(IniFile, "AutoRecover", "AutoResume", "0") == "1";
    ApplyAudioSettings();
    ApplySoundSettings();

    if (ReadINI(IniFile, "Options", "RememberWaveDir", "0") == "1")
        WaveDir = ReadINI(IniFile, "Options", "WaveDir", AppDir);

    if (ReadINI(IniFile, "Options", "RememberSize", "0") == "1") {
        const int h = int(Val(ReadINI(IniFile, "Options", "Height", "5940")));
        setFormSizeTwips(this, formWidthTwips(this), h);
        const int w = int(Val(ReadINI(IniFile, "Options", "Width", "7665")));
        setFormSizeTwips(this, w, formHeightTwips(this));
        const int state = int(Val(ReadINI(IniFile, "Options", "WindowState", "0")));
        if (state == 1)
            setWindowState(Qt::WindowMinimized);
        else if (state == 2)
            setWindowState(Qt::WindowMaximized);
        else if (state == 0)
            setWindowState(Qt::WindowNoState);
    }

    ShowPaths(ReadINI(IniFile, "Options", "ShowPaths", "0"));
    chkAutoSeq->setChecked(ReadINI(IniFile, "Options", "AutoSequence", "") == "True");
    AutoSaveLayoutFile = JoinPath(AppDir, "~AUTOSAV.LYT");

    // The timer takes 0 to 65535 ms; 0 means it never fires, which a Qt timer cannot express, so
    // it gets an interval that never elapses in practice.
    const double interval = Val(ReadINI(IniFile, "AutoRecover", "Save Interval", "0")) * 1000;
    if (interval >= 0 && interval <= 65535)
        deck->tmrAutoResume->setInterval(interval < 1 ? std::numeric_limits<int>::max()
                                                      : int(interval));

    CenterForm(this);
    // A size remembered on a larger screen, or at a smaller scale factor, is fitted to this one.
    FitToScreen(this);

    const QString mode = ReadINI(AutoSaveLayoutFile, "Header", "NormalShutDown", "False");
    QByteArray autosaved;
    ReadFileBytes(AutoSaveLayoutFile, &autosaved);
    if (mode == "True") {
        const QString autoexec = JoinPath(AppDir, "AUTOEXEC.LYT");
        if (FileExists(autoexec))
            LoadLayout(autoexec);
    } else if (mode == "False" && FileExists(AutoSaveLayoutFile)) {
        LoadLayout(AutoSaveLayoutFile);
        show();
        DoEvents();
        AutoResume();
        if (Exiting)
            return;
    }
    // The on-air monitor comes back where it was also after a normal shut-down, unless the
    // layout loaded has placed it.
    if (!Monitor)
        PlaceMonitor([&autosaved](const QString& key) {
            return ProfileGetString(autosaved, "Monitor", key, QString());
        });

    const QString titles[4] = {ReadINI(IniFile, "Titles", "Autocart", "&Auto Cart"),
                               ReadINI(IniFile, "Titles", "Cart 1", "Cart &1"),
                               ReadINI(IniFile, "Titles", "Cart 2", "Cart &2"),
                               ReadINI(IniFile, "Titles", "Cart 3", "Cart &3")};
    QAction* editItems[4] = {mnuEditAutoCart, mnuEditCart1, mnuEditCart2, mnuEditCart3};
    QAction* playItems[4] = {mnuPlayAutoCart, mnuPlayCart1, mnuPlayCart2, mnuPlayCart3};
    QLabel* labels[4] = {lblAutoCart, lblCart1, lblCart2, lblCart3};
    for (int i = 0; i < 4; ++i) {
        editItems[i]->setText(titles[i]);
        playItems[i]->setText(titles[i]);
        labels[i]->setText(titles[i] + ":");
    }

    deck->ContinuousAutoSeq = false;
    if (ReadINI(IniFile, "Options", "Continuous AutoSequence", "0") == "1") {
        chkAutoSeq->setText("Auto Seque&nce - Loop");
        deck->ContinuousAutoSeq = true;
        const int listRight = leftT(lstAutoCart) + widthT(lstAutoCart);
        place(chkAutoSeq, listRight - 1900, topT(chkAutoSeq), 2100, heightT(chkAutoSeq));
    }
    PlaceGroupSelector();

    deck->StartWithSelected = ReadINI(IniFile, "Options", "Start With Selected File", "0") == "1";
    deck->CartsOverProgramme = ReadINI(IniFile, "Options", "CartsOverProgramme", "0") == "1";
    deck->CartDuckDb = std::min(0.0, Val(ReadINI(IniFile, "Options", "CartDuckDb", "0")));

    SaveLayout(AutoSaveLayoutFile);
}

bool frmJinglox::ConfirmExitOnAir() {
    if (!IsOnAir())
        return true;
    // A slip of the hand must not take the station off the air: No is the default.
    return MsgBox("Jinglox is on air. Stop playback and exit?",
                  vbYesNo | vbQuestion | vbDefaultButton2) == vbYes;
}

void frmJinglox::SaveAndExit() {
    if (Exiting)
        return;
    // Encoders and web pages learn first that the programme ends: the stop and the saves below
    // may wait for the disk.
    if (const QString file = ReadNowPlayingSettings(IniFile).file; !file.isEmpty()) {
        NowPlayingWritten = NowPlayingJson(OnAir());
        NowPlaying->Post(file, OnAir());
        NowPlaying->Flush(1000);
    }
    deck->EndForExit();
    OnAirChanged();
    // The program ends without running destructors: the now-playing files say "stopped" first,
    // and the deck's log and status writes are all made.
    NowPlaying->Flush(2000);
    deck->FinishWrites();

    // A change made within the last second is still waiting for its autosave.
    if (tmrAutoSave->isActive() && !AutoSaveLayoutFile.isEmpty()) {
        tmrAutoSave->stop();
        SaveLayout(AutoSaveLayoutFile);
    }
    if (!AutoSaveLayoutFile.isEmpty())
        WriteINI(AutoSaveLayoutFile, "Header", "NormalShutDown", "True");

    if (!IniFile.isEmpty()) {
        if (ReadINI(IniFile, "Options", "RememberSize", "0") == "1" && !isMinimized()) {
            WriteINI(IniFile, "Options", "Width", NumText(formWidthTwips(this)));
            WriteINI(IniFile, "Options", "Height", NumText(formHeightTwips(this)));
            WriteINI(IniFile, "Options", "WindowState", NumText(isMaximized() ? 2 : 0));
        }
        if (ReadINI(IniFile, "Options", "RememberWaveDir", "0") == "1")
            WriteINI(IniFile, "Options", "WaveDir", WaveDir);
        WriteINI(IniFile, "Options", "AutoSequence", chkAutoSeq->isChecked() ? "True" : "False");
    }

    Exiting = true;
    tmrAutoSave->stop();
    if (ExitProgram)
        ExitProgram();
}

void frmJinglox::ExitOnSignal() {
    if (Exiting)
        return;
    SetMsgBoxHandler([this](const QString& text, int style, const QString&) {
        // A box's lines become one line of the log and of stderr.
        const QString line = QString(text).replace(QLatin1String("\r\n"), QLatin1String(" "));
        WriteErrorLogMessage(LogDir, line);
        std::fprintf(stderr, "jinglox: %s\n", EscapeControls(line).toLocal8Bit().constData());
        return MsgBoxDefaultAnswer(style);
    });
    // A save still waiting for the disk when the time is up is left undone: each save replaces
    // its file whole or not at all, and the next start removes what it left behind.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        std::fputs("jinglox: the disk did not answer in time; settings not yet saved are lost\n",
                   stderr);
        std::_Exit(1);
    }).detach();
    SaveAndExit();
}

void frmJinglox::mnuFileExit_Click() {
    if (ConfirmExitOnAir())
        SaveAndExit();
}

void frmJinglox::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (ConfirmExitOnAir())
        SaveAndExit();
}
