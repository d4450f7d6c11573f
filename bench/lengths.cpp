// How fast file lengths are read: about 2000 files (half WAV, half MP3 with ID3v2 tags and cover
// pictures), warm cache, files per second for the floor (open, read the first 32 KB, close), our
// GetFileLength, TagLib's FileRef with audio properties and libsndfile's sf_open; then the total
// of a 999-group AutoCart file with 10,000 entries.
#include "lengths.h"
#include "autocart.h"
#include "msgbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sndfile.h>
#include <taglib/fileref.h>
#include <unistd.h>

namespace {
constexpr int kFilesPerKind = 1000;
// Both the passes in rate and the timed autocart loop in main use this count.
constexpr int kRounds = 3;

// The low bytes come first, so cutting the four-byte buffer short keeps the value as long as it
// fits: le(2, 2) gives 02 00.
QByteArray le(quint32 v, int bytes) {
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b.left(bytes);
}

// A PCM WAV of the given seconds at 44.1 kHz stereo with silence.
QByteArray wavBytes(double seconds) {
    // The cast drops any partial frame before the multiplication by 4 bytes per frame, so the data
    // size stays a whole number of frames: 5.0 s gives 220,500 frames and 882,000 bytes.
    const quint32 data = quint32(seconds * 44100) * 4;
    // The 36 is what follows the RIFF size field before the samples: 4 bytes of "WAVE", 24 of the
    // fmt chunk and 8 of the data chunk's header.
    return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(44100, 4) +
           le(176400, 4) + le(4, 2) + le(16, 2) + "data" + le(data, 4) +
           QByteArray(qsizetype(data), '\0');
}

// Seven bits go in each byte, highest group first, with the top bit clear: 2000 is 15 * 128 + 80
// and becomes 00 00 0F 50. Only 28 bits fit.
QByteArray syncSafe(quint32 v) {
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[3 - i] = char((v >> (7 * i)) & 0x7F);
    return b;
}

// An ID3v2.3 tag with a title and an attached picture of pictureBytes (JPEG-like, full of 0xFF).
QByteArray id3v2(int n, int pictureBytes) {
    // A version 2.3 frame size is a plain big-endian number, unlike the tag's own size, and leaves
    // out the ten-byte frame header. The two zero bytes are the flags.
    auto frame = [](const char* id, const QByteArray& body) {
        QByteArray size(4, 0);
        qToBigEndian(quint32(body.size()), size.data());
        return QByteArray(id) + size + QByteArray(2, '\0') + body;
    };
    // The explicit length is needed because the literal holds zero bytes, the first of them at its
    // very start.
    QByteArray picture("\0image/jpeg\0\x03\0", 14);
    // Some of these bytes look like an MPEG frame sync: i = 7 gives FF and i = 8 gives 248, or F8.
    // A reader has to skip the tag by its size to avoid them.
    for (int i = 0; i < pictureBytes; ++i)
        picture += char(i % 7 == 0 ? 0xFF : (i * 31) & 0xFF);
    const QByteArray latin1(1, '\0'); // text encoding byte
    const QByteArray body = frame("TIT2", latin1 + "Spot " + QByteArray::number(n)) +
                            frame("TPE1", latin1 + "Station Imaging") + frame("APIC", picture);
    return "ID3" + QByteArray("\x03\0\0", 3) + syncSafe(quint32(body.size())) + body;
}

// One MP3 encoded by lame when it is installed, else hand-made silent frames.
QByteArray mp3Audio(const QString& dir) {
    const QString wav = dir + "/src.wav", mp3 = dir + "/src.mp3";
    QFile f(wav);
    if (f.open(QIODevice::WriteOnly))
        f.write(wavBytes(5.0));
    f.close();
    // A lame that cannot be started or that fails gives a non-zero result, which leads to the
    // hand-made frames below.
    if (QProcess::execute("lame", {"--quiet", "-b", "128", wav, mp3}) == 0) {
        QFile m(mp3);
        if (m.open(QIODevice::ReadOnly))
            return m.readAll();
    }
    QByteArray frames;
    const QByteArray header("\xFF\xFB\x90\x64", 4); // MPEG 1 Layer III 128k 44.1k
    // 190 frames of 1152 samples last about 4.96 s at 44.1 kHz, close to the five seconds given to
    // lame.
    for (int i = 0; i < 190; ++i)
        frames += header + QByteArray(413 + (i % 3 == 0), '\0');
    return frames;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A short write counts as a failure too, and ends the whole run before anything is timed.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "lengths: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Best files/s of kRounds passes; *zeros counts the files a pass measured as 0.
double rate(const QStringList& files, const std::function<double(const QString&)>& measure,
            int* zeros = nullptr) {
    double best = 0;
    for (int round = 0; round < kRounds; ++round) {
        int z = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const QString& file : files)
            z += measure(file) <= 0;
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // The fastest pass is kept, since other work on the machine can only slow a pass down.
        best = std::max(best, files.size() / took.count());
        // Overwritten on each pass, so the caller gets the last pass's count and not a sum over
        // the rounds.
        if (zeros)
            *zeros = z;
    }
    return best;
}

// Returns the bytes read, not a length; main uses only the time it takes. The static buffer is
// shared between calls, so this must not run on two threads.
double floorRead(const QString& path) {
    static char buffer[32768];
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return 0;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return double(n);
}

double taglibLength(const QString& path) {
    const TagLib::FileRef ref(QFile::encodeName(path).constData(), true,
                              TagLib::AudioProperties::Average);
    return ref.isNull() || !ref.audioProperties()
               ? 0
               : ref.audioProperties()->lengthInMilliseconds() / 1000.0;
}

double sndfileLength(const QString& path) {
    // libsndfile wants the format field zero when it opens a file for reading, hence the cleared
    // struct.
    SF_INFO info{};
    SNDFILE* sf = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!sf)
        return 0;
    sf_close(sf);
    // A frame holds one sample for each channel, so the channel count plays no part here.
    return info.samplerate > 0 ? double(info.frames) / info.samplerate : 0;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SetMsgBoxConsole(true);
    QTemporaryDir temp;
    if (!temp.isValid())
        return 1;
    const QString dir = temp.path();

    std::printf("generating %d WAV and %d MP3 files in %s\n", kFilesPerKind, kFilesPerKind,
                qPrintable(dir));
    const QByteArray audio = mp3Audio(dir);
    QStringList files;
    for (int i = 0; i < kFilesPerKind; ++i) {
        const QString wav = QString("%1/spot%2.wav").arg(dir).arg(i, 4, 10, QChar('0'));
        writeFile(wav, wavBytes(0.2 + (i % 10) * 0.05));
        const QString mp3 = QString("%1/song%2.mp3").arg(dir).arg(i, 4, 10, QChar('0'));
        // Pictures run from 2,000 to 60,500 bytes. From i % 40 = 21 on (33,500 bytes) the audio
        // starts beyond the first 32 KB of the file.
        writeFile(mp3, id3v2(i, 2000 + (i % 40) * 1500) + audio);
        files << wav << mp3;
    }

    rate(files, floorRead); // warm the cache
    int oursZero = 0, taglibZero = 0, sndfileZero = 0;
    const double floorRate = rate(files, floorRead);
    const double ours = rate(
        files, [](const QString& f) { return GetFileLength(f); }, &oursZero);
    const double taglib = rate(files, taglibLength, &taglibZero);
    const double sndfile = rate(files, sndfileLength, &sndfileZero);

    std::printf("%d files (%d measured 0 by us, %d by taglib, %d by sndfile)\n", int(files.size()),
                oursZero, taglibZero, sndfileZero);
    // Our lengths beside libsndfile's, which decodes the frame count exactly.
    double wavDiff = 0, mp3Diff = 0;
    for (const QString& file : files) {
        // A file that both measure as 0 adds no difference here and shows only in the zero counts
        // above.
        const double d = std::fabs(GetFileLength(file) - sndfileLength(file));
        double& worst = file.endsWith(".wav") ? wavDiff : mp3Diff;
        worst = std::max(worst, d);
    }
    std::printf("largest difference from sndfile: WAV %.3f s, MP3 %.3f s\n", wavDiff, mp3Diff);
    std::printf("floor   %10.0f files/s\n", floorRate);
    // Time is the inverse of the rate, so the floor's rate goes on top: 50,000 against 25,000
    // files/s prints 2.00x.
    std::printf("ours    %10.0f files/s  (%.2fx the floor's time)\n", ours, floorRate / ours);
    std::printf("taglib  %10.0f files/s  (ours is %.2fx as fast)\n", taglib, ours / taglib);
    std::printf("sndfile %10.0f files/s  (ours is %.2fx as fast)\n", sndfile, ours / sndfile);

    // 999 groups, 10,000 entries over the files above.
    QStringList groups{QString()};
    int entry = 0;
    // Starts at 1 because the list already holds an empty string at index 0, which keeps group g
    // at index g.
    for (int g = 1; g <= 999; ++g) {
        QString text;
        // 10000 / 999 is 10 with 10 left over, so the first 10 groups get 11 entries and the other
        // 989 get 10.
        const int count = 10000 / 999 + (g <= 10000 % 999 ? 1 : 0);
        // entry runs on from group to group and wraps round the 2,000 files, so each file is named
        // five times.
        for (int k = 0; k < count; ++k)
            text += files[entry++ % files.size()] + "\r\n";
        groups << text;
    }
    const QString acr = dir + "/big.acr";
    if (!WriteAutoCartFile(acr, groups, 999))
        return 1;
    double total = 0;
    double bestMs = 1e99;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        total = GetAutoCartLength(acr);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        bestMs = std::min(bestMs, took.count());
    }
    std::printf("autocart: %d entries, total %.3f s\n", entry, total);

    std::printf("lengths: floor %.0f files/s, ours %.0f files/s, taglib %.0f files/s, sndfile %.0f "
                "files/s\n",
                floorRate, ours, taglib, sndfile);
    std::printf("autocart total: %.0f ms for %d entries\n", bestMs, entry);
    return 0;
}
