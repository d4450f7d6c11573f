/*
 * Draws the on-air window and keeps it current. While the window is visible, a 100 ms timer pulls
 * a state from Source and hands it to ShowOnAir, which writes the texts, picks the colours and
 * decides which banner lies over the rest. Size is handled apart from content: a resize runs
 * Arrange, which places each row as a fraction of the window and then fits the fonts to the boxes.
 * The title is the exception, as its font also depends on its text and is fitted again when that
 * changes. Moves, resizes, showing and hiding are reported through PlacementChanged.
 */
#include "frmmonitor.h"

#include "levelmeter.h"

#include "clock.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>

namespace {

const QColor kBackground(0x10, 0x10, 0x10);
const QColor kText(0xF0, 0xF0, 0xF0);
const QColor kDim(0x90, 0x90, 0x90);
const QColor kOnAir(0x20, 0xA0, 0x40);
const QColor kPaused(0xE0, 0xA0, 0x00);
const QColor kStopped(0x50, 0x50, 0x50);

// The label has to fill its own background: this is what paints the Window colour set by
// SetColors, and what lets the two banners cover the labels beneath them.
QLabel* MakeLabel(QWidget* parent, Qt::Alignment align) {
    auto* l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(align);
    l->setAutoFillBackground(true);
    return l;
}

// The largest pixel size at which sample fits the box, bold.
void FitFont(QLabel* label, const QString& sample, int boxWidth, int boxHeight) {
    QFont f = label->font();
    f.setBold(true);
    // Height sets the first guess, at 80 percent of the box and never under 6 pixels.
    int size = qMax(6, int(boxHeight * 0.8));
    f.setPixelSize(size);
    const int width = QFontMetrics(f).horizontalAdvance(sample);
    // Text width grows about in proportion to the font size, so one scaling step is enough. In a
    // box of 400 x 100 the first guess is 80; a sample 500 wide exceeds 384, and the size becomes
    // 80 * 400 * 0.96 / 500 = 61. The floor of 6 wins over the fit in a tiny box.
    if (width > boxWidth * 0.96 && width > 0) {
        size = qMax(6, int(size * boxWidth * 0.96 / width));
        f.setPixelSize(size);
    }
    label->setFont(f);
}

// A countdown with nothing to count: the digits of pattern as dashes. The figure dash is a digit
// wide and sits at mid height, so the text keeps the countdown's width and reads as "no time";
// a font without it gets the hyphen, which every font has.
QString NoTime(const QLabel* label, QString pattern) {
    const bool figureDash = QFontMetrics(label->font()).inFontUcs4(0x2012);
    return pattern.replace(u'0', figureDash ? QChar(0x2012) : QChar(u'-'));
}

} // namespace

QString MonitorTime(qint64 ms, bool tenths) {
    const bool negative = ms < 0;
    ms = qAbs(ms);
    QString text;
    // The sign is already gone here, so the one-hour limit for tenths holds on both sides of zero.
    if (tenths && ms < 3600 * 1000) {
        // Time left rounds up and time past the end rounds down. With 185150 ms, (185150 + 99) /
        // 100 = 1852 tenths, shown as "3:05.2"; 1 ms still shows "0:00.1", and -1250 ms gives 12
        // tenths, "-0:01.2".
        const qint64 t = (ms + (negative ? 0 : 99)) / 100; // tenths, towards the end
        text = QString("%1:%2.%3").arg(t / 600).arg(t / 10 % 60, 2, 10, QChar('0')).arg(t % 10);
    } else {
        // The same rounding in whole seconds: 3784001 ms becomes 3785 s, shown as "1:03:05".
        const qint64 s = (ms + (negative ? 0 : 999)) / 1000;
        text = QString("%1:%2:%3")
                   .arg(s / 3600)
                   .arg(s / 60 % 60, 2, 10, QChar('0'))
                   .arg(s % 60, 2, 10, QChar('0'));
    }
    // The minus sign needs a digit other than zero, so -50 ms reads "0:00.0" and not "-0:00.0".
    return negative && text.contains(QRegularExpression("[1-9]")) ? "-" + text : text;
}

frmMonitor::frmMonitor(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle("Jinglox - On Air");
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kBackground);
    p.setColor(QPalette::WindowText, kText);
    setPalette(p);

    lblList = MakeLabel(this, Qt::AlignLeft | Qt::AlignVCenter);
    lblClock = MakeLabel(this, Qt::AlignRight | Qt::AlignVCenter);
    lblState = MakeLabel(this, Qt::AlignCenter);
    lblTitle = MakeLabel(this, Qt::AlignCenter);
    lblFileCaption = MakeLabel(this, Qt::AlignLeft | Qt::AlignBottom);
    lblFileLeft = MakeLabel(this, Qt::AlignCenter);
    lblTotalCaption = MakeLabel(this, Qt::AlignLeft | Qt::AlignBottom);
    lblTotalLeft = MakeLabel(this, Qt::AlignCenter);
    lblNext = MakeLabel(this, Qt::AlignLeft | Qt::AlignVCenter);
    lblSilent = MakeLabel(this, Qt::AlignCenter);
    lblFileCaption->setText("FILE");
    lblTotalCaption->setText("TOTAL");
    lblSilent->setText("SILENT OUTPUT");
    lblSilent->setWordWrap(true);
    SetColors(lblSilent, Qt::white, QColor(0xC0, 0x00, 0x00));
    lblSilent->hide();
    lblDeadAir = MakeLabel(this, Qt::AlignCenter);
    lblDeadAir->setText("DEAD AIR");
    SetColors(lblDeadAir, Qt::white, QColor(0xC0, 0x00, 0x00));
    lblDeadAir->hide();
    mtrProgramme = new LevelMeter(this);
    for (QLabel* l : {lblList, lblClock, lblTitle, lblNext, lblTotalLeft})
        SetColors(l, kText, kBackground);
    for (QLabel* l : {lblFileCaption, lblTotalCaption})
        SetColors(l, kDim, kBackground);
    lblTitle->setWordWrap(true);

    // The timer is only set up here; showEvent starts it and hideEvent stops it, so a hidden
    // monitor does no polling.
    tmrRefresh = new QTimer(this);
    tmrRefresh->setInterval(100);
    connect(tmrRefresh, &QTimer::timeout, this, [this] { tmrRefresh_Timer(); });

    resize(800, 480);
    // Fills the labels from a default state, since Source cannot be set before construction ends.
    // It must follow the creation of all labels and of the meter, which ShowOnAir uses without
    // checking.
    ShowOnAir(OnAir());
}

// Starts from the label's own palette, so that only these two roles change and the others stay as
// they were.
void frmMonitor::SetColors(QLabel* label, const QColor& text, const QColor& background) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Window, background);
    label->setPalette(p);
}

void frmMonitor::tmrRefresh_Timer() {
    // Calling an empty std::function throws, so without a source the window keeps what it last
    // showed.
    if (Source)
        ShowOnAir(Source());
}

void frmMonitor::ShowOnAir(const OnAir& a) {
    lblClock->setText(Now().toString("HH:mm:ss"));
    const bool stopped = a.state == OnAir::State::Stopped;
    const bool paused = a.state == OnAir::State::Paused;

    if (stopped) {
        lblState->setText("STOPPED");
        SetColors(lblState, kText, kStopped);
        lblList->clear();
        // Clearing the title also makes the comparison below see a change when the same title
        // starts again, so it is set and fitted anew.
        lblTitle->clear();
        lblNext->clear();
        lblFileLeft->setText(NoTime(lblFileLeft, "0:00.0"));
        lblTotalLeft->setText(NoTime(lblTotalLeft, "0:00:00"));
    } else {
        lblState->setText(paused ? "PAUSED" : "ON AIR");
        SetColors(lblState, paused ? Qt::black : Qt::white, paused ? kPaused : kOnAir);
        // The parts add up from left to right: list title "Auto Cart", group 3 and over-cart
        // "Liners" give "Auto Cart - group 3 + Liners". Without a list title the list's plain name
        // stands in, and a group of 0 or less is left out.
        QString list = a.listTitle.isEmpty() ? a.list : a.listTitle;
        if (a.group > 0)
            list += QString(" - group %1").arg(a.group);
        if (!a.overCart.isEmpty())
            list += " + " + a.overCart;
        lblList->setText(list);
        // This runs ten times a second, so the title is measured and fitted only when it has
        // changed.
        if (lblTitle->text() != a.title) {
            lblTitle->setText(a.title);
            FitTitle();
        }
        // The path, not the title, decides whether there is a next file.
        lblNext->setText(a.nextPath.isEmpty() ? QString("Next: -") : "Next: " + a.nextTitle);
        lblFileLeft->setText(MonitorTime(a.fileRemainingMs, true));
        lblTotalLeft->setText(MonitorTime(a.totalRemainingMs, false));
    }

    // The warning holds from WarningSeconds before the end; a paused file in its last seconds
    // keeps it, since it will end soon after it resumes.
    warning_ = !stopped && WarningSeconds > 0 && a.fileRemainingMs <= WarningSeconds * 1000LL;
    // With WarningSeconds at 10, 10000 ms is inside the warning and 10001 ms is not; negative
    // times are inside too. A value of 0 turns the warning off.
    if (warning_)
        SetColors(lblFileLeft, Qt::white, WarningColor());
    else
        SetColors(lblFileLeft, paused ? kPaused : stopped ? kDim : kText, kBackground);
    SetColors(lblTotalLeft, paused ? kPaused : stopped ? kDim : kText, kBackground);

    // Both banners occupy the same rectangle, so the conditions below let at most one of them
    // show. Raising puts it above its sibling labels.
    const bool silent = a.silentOutput;
    lblSilent->setVisible(silent);
    if (silent)
        lblSilent->raise();
    // A silent output explains the silence itself; dead air is silence with a working output.
    lblDeadAir->setVisible(a.deadAir && !silent);
    if (a.deadAir && !silent)
        lblDeadAir->raise();
    ShowLevels(a.peakDbfs, a.momentaryLufs);
}

void frmMonitor::ShowLevels(double peakDbfs, double momentaryLufs) {
    mtrProgramme->SetLevels(peakDbfs, momentaryLufs);
}

// Sets all geometry first and fits fonts second, because the fitting reads the new label sizes.
void frmMonitor::Arrange() {
    const int w = width(), h = height();
    const int m = qMax(4, w / 60);
    // Turns two fractions of the height into a full-width row inside the margin. At 800 x 480 the
    // margin is 13, and row(0.39, 0.66) starts at y = 187 with a width of 774 and a height of 129.
    auto row = [&](double top, double bottom) {
        return QRect(m, int(h * top), w - 2 * m, int(h * (bottom - top)));
    };
    const QRect top = row(0.01, 0.10);
    lblList->setGeometry(top.left(), top.top(), top.width() * 6 / 10, top.height());
    lblClock->setGeometry(top.left() + top.width() * 6 / 10, top.top(), top.width() * 4 / 10,
                          top.height());
    lblState->setGeometry(row(0.11, 0.19));
    lblTitle->setGeometry(row(0.20, 0.34));
    lblFileCaption->setGeometry(row(0.34, 0.39));
    lblFileLeft->setGeometry(row(0.39, 0.66));
    lblTotalCaption->setGeometry(row(0.66, 0.71));
    lblTotalLeft->setGeometry(row(0.71, 0.88));
    const QRect bottom = row(0.89, 0.99);
    lblNext->setGeometry(bottom.left(), bottom.top(), bottom.width() * 7 / 10, bottom.height());
    mtrProgramme->setGeometry(bottom.left() + bottom.width() * 7 / 10, bottom.top(),
                              bottom.width() * 3 / 10, bottom.height());
    lblSilent->setGeometry(0, int(h * 0.36), w, int(h * 0.28));
    lblDeadAir->setGeometry(lblSilent->geometry());

    // Fixed samples stand for the widest usual text, so the digits and names keep one size while
    // their content changes.
    FitFont(lblList, "Commercial Break - group 999", lblList->width(), lblList->height());
    FitFont(lblClock, "00:00:00", lblClock->width(), lblClock->height());
    FitFont(lblState, "STOPPED", w / 2, lblState->height());
    FitTitle();
    FitFont(lblFileCaption, "TOTAL", w, lblFileCaption->height());
    FitFont(lblTotalCaption, "TOTAL", w, lblTotalCaption->height());
    FitFont(lblFileLeft, "00:00.0", lblFileLeft->width(), lblFileLeft->height());
    FitFont(lblTotalLeft, "0:00:00", lblTotalLeft->width(), lblTotalLeft->height());
    FitFont(lblNext, "Next: " + QString(40, 'M'), lblNext->width(), lblNext->height());
    FitFont(lblSilent, "SILENT OUTPUT", w, lblSilent->height());
    // Fitted with the other banner's text, so that both banners use the same letter size.
    FitFont(lblDeadAir, "SILENT OUTPUT", w, lblDeadAir->height());
}

// The title as large as its row allows on one line; a long one wraps onto a second line rather
// than shrinking to nothing.
void frmMonitor::FitTitle() {
    const QString text = lblTitle->text().isEmpty() ? QString("M") : lblTitle->text();
    FitFont(lblTitle, text, lblTitle->width(), lblTitle->height());
    // At 774 x 67 the limit is 26.8 pixels. A title that fits one line only at 20 is fitted again
    // as one line of 1393 x 33, which gives 26, and word wrap breaks it in two. The 9 / 10 leaves
    // room for a break that does not fall in the middle.
    if (lblTitle->font().pixelSize() < lblTitle->height() * 0.4)
        FitFont(lblTitle, text, 2 * lblTitle->width() * 9 / 10, lblTitle->height() / 2);
}

void frmMonitor::ToggleFullScreen() {
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

void frmMonitor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Arrange();
    emit PlacementChanged();
}

void frmMonitor::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    emit PlacementChanged();
}

void frmMonitor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Refreshes at once, so the window does not open with stale content until the first tick.
    tmrRefresh_Timer();
    tmrRefresh->start();
    emit PlacementChanged();
}

void frmMonitor::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    tmrRefresh->stop();
    emit PlacementChanged();
}

void frmMonitor::keyPressEvent(QKeyEvent* event) {
    // Escape only leaves full screen; in a normal window it goes on to the base class like any
    // other key.
    if (event->key() == Qt::Key_F11 || (event->key() == Qt::Key_Escape && isFullScreen())) {
        ToggleFullScreen();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmMonitor::mouseDoubleClickEvent(QMouseEvent*) {
    ToggleFullScreen();
}
