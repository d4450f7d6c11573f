// The [Sound] settings and the silence alarm, in virtual time.
#include "playplan.h"
#include "silencealarm.h"
#include "soundsettings.h"
#include "testenv.h"

#include <cmath>
#include <gtest/gtest.h>

TEST(SoundSettings, DefaultsRoundTripAndBadValues) {
    const QString ini = TempDir() + "/Jinglox.ini";
    EXPECT_EQ(ReadSoundSettings(ini), SoundSettings());
    SoundSettings s;
    s.Loudness = false;
    s.ProgrammeTargetLufs = -23;
    s.CartsTargetLufs = -14.5;
    s.TruePeakCeilingDbtp = -2;
    s.CuePoints = false;
    s.Segue = true;
    s.SegueOverlapSeconds = 1.5;
    s.SilenceThresholdDbfs = -45;
    s.SilenceSeconds = 8;
    s.SkipOnSilence = true;
    ASSERT_TRUE(WriteSoundSettings(ini, s));
    EXPECT_EQ(ReadSoundSettings(ini), s);
    EXPECT_TRUE(ReadBytes(ini).contains("Programme Target=-23\r\n"));

    // Hand-edited values that are no number, or out of range, keep their defaults.
    WriteBytes(ini, "[Sound]\r\nProgramme Target=loud\r\nTrue Peak Ceiling=6\r\nLoudness=x\r\n"
                    "Silence Time=0\r\nCarts Target= -20 \r\n");
    const SoundSettings read = ReadSoundSettings(ini);
    EXPECT_EQ(read.ProgrammeTargetLufs, -18);
    EXPECT_EQ(read.TruePeakCeilingDbtp, -1);
    EXPECT_TRUE(read.Loudness);
    EXPECT_EQ(read.SilenceSeconds, 15);
    EXPECT_EQ(read.CartsTargetLufs, -20);
}

// Levels every 100 ms: the alarm is raised once the silence has lasted the set time, counted
// from the start of the first silent stretch, and cleared by sound or by going off air.
TEST(SilenceAlarm, RaisedAfterTheSetTimeOnAir) {
    using C = SilenceAlarm::Change;
    SilenceAlarm alarm(-50, 2);
    qint64 now = 0;
    auto feed = [&](double level, int stretches, bool onAir = true) {
        C last = C::None;
        for (int i = 0; i < stretches; ++i) {
            now += 100;
            const C c = alarm.Feed(level, now, onAir);
            if (c != C::None) {
                EXPECT_EQ(last, C::None) << "two changes in one run of feeds";
                last = c;
            }
        }
        return last;
    };
    EXPECT_EQ(feed(-10, 5), C::None);
    EXPECT_EQ(feed(-60, 19), C::None); // 1.9 s of silence
    EXPECT_EQ(feed(-10, 1), C::None);  // sound starts the count again
    EXPECT_EQ(feed(-60, 19), C::None);
    EXPECT_EQ(feed(-60, 1), C::Raised); // 2.0 s
    EXPECT_TRUE(alarm.IsRaised());
    EXPECT_EQ(feed(-60, 50), C::None); // raised once
    EXPECT_EQ(feed(-49.9, 1), C::Cleared);
    EXPECT_EQ(feed(-60, 20), C::Raised);
    EXPECT_EQ(feed(-60, 1, false), C::Cleared); // off air: silence is no dead air
    EXPECT_EQ(feed(-90, 100, false), C::None);
    EXPECT_EQ(alarm.SilentMs(now), 0);
}

// The gain, start and end a file gets on air, by what is switched on.
TEST(PlayPlan, FromFiguresAndSettings) {
    FileAnalysis padded; // -23 LUFS, peaks at -10 dBTP, sound from 1.5 s to 9 s of 10 s
    padded.IntegratedLufs = -23;
    padded.TruePeakDbtp = -10;
    padded.CueInMs = 1500;
    padded.CueOutMs = 9000;
    padded.LengthMs = 10000;
    FileAnalysis silent;
    silent.CueOutMs = silent.LengthMs = 10000;
    SoundSettings on, off;
    off.Loudness = false;
    off.CuePoints = false;
    const float plus5 = float(std::pow(10.0, 5.0 / 20)), plus7 = float(std::pow(10.0, 7.0 / 20));
    struct Case {
        const char* what;
        const FileAnalysis* figures;
        const SoundSettings& settings;
        bool carts;
        PlayPlan plan;
    } cases[] = {
        {"not analysed yet", nullptr, on, false, {}},
        {"programme", &padded, on, false, {plus5, 1500, 9000}},
        {"carts, louder target", &padded, on, true, {plus7, 1500, 9000}},
        {"both off", &padded, off, false, {}},
        {"silence: no gain, no cue", &silent, on, false, {}},
    };
    for (const Case& c : cases) {
        const PlayPlan p = PlanPlay(c.figures, c.settings, c.carts);
        EXPECT_FLOAT_EQ(p.Gain, c.plan.Gain) << c.what;
        EXPECT_EQ(p.StartMs, c.plan.StartMs) << c.what;
        EXPECT_EQ(p.EndMs, c.plan.EndMs) << c.what;
    }
    EXPECT_EQ(PlayedLengthMs(PlanPlay(&padded, on, false), 10000), 7500);
    EXPECT_EQ(PlayedLengthMs({}, 10000), 10000);
}

// Where a file hands over to the next on a segue: only with segue on, a segue point inside what
// plays, and both files (as they play) at least 10 s long and of a known length.
TEST(PlayPlan, SegueOnlyBetweenLongAnalysedFiles) {
    FileAnalysis song; // sound from 1 s to 29 s of 30 s, fading below the segue drop at 26 s
    song.IntegratedLufs = -18;
    song.TruePeakDbtp = -3;
    song.CueInMs = 1000;
    song.CueOutMs = 29000;
    song.SegueMs = 26000;
    song.LengthMs = 30000;
    FileAnalysis jingle = song; // 9.5 s of sound in 12 s
    jingle.CueInMs = 500;
    jingle.CueOutMs = 10000;
    jingle.SegueMs = 9000;
    jingle.LengthMs = 12000;
    FileAnalysis lateSegue = song; // the segue point in the trimmed tail
    lateSegue.SegueMs = 29500;
    SoundSettings on, off, noCues;
    on.Segue = noCues.Segue = true;
    on.SegueOverlapSeconds = 2.5;
    noCues.CuePoints = false;
    const PlayPlan plain = PlanPlay(&song, off, false);
    EXPECT_EQ(plain.SegueMs, -1);
    const PlayPlan songOn = PlanPlay(&song, on, false);
    EXPECT_EQ(songOn.SegueMs, 26000);
    EXPECT_EQ(songOn.SegueOverlapMs, 2500);
    struct Case {
        const char* what;
        PlayPlan playing, next;
        int at;
        qint64 sooner;
    } cases[] = {
        {"both long", songOn, songOn, 26000, 3000},
        {"segue off", plain, songOn, -1, 0},
        {"next not analysed", songOn, {}, -1, 0},
        {"playing not analysed", {}, songOn, -1, 0},
        {"next under 10 s as it plays", songOn, PlanPlay(&jingle, on, false), -1, 0},
        {"next 12 s untrimmed", songOn, PlanPlay(&jingle, noCues, false), 26000, 3000},
        {"playing under 10 s", PlanPlay(&jingle, on, false), songOn, -1, 0},
        {"no cue out: to the file's end", PlanPlay(&song, noCues, false), songOn, 26000, 4000},
        {"segue point after the cue out", PlanPlay(&lateSegue, on, false), songOn, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SegueAtMs(c.playing, c.next), c.at) << c.what;
        EXPECT_EQ(SegueSoonerMs(c.playing, c.next), c.sooner) << c.what;
    }
}
