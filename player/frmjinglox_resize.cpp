/*
 * Places the window's controls again at every resize, mostly in twips, from the window's height
 * and width. Each resize event runs Form_Resize, which holds the window to a minimum size, places
 * the AutoCart column, shares out the status bar, then places the three carts and the rows of
 * controls beneath the lists. The order matters, since later steps read back positions that
 * earlier ones have just set. The group selector comes last, because the AutoSequence box limits
 * how far right it may stand.
 */
#include "frmjinglox.h"
#include "frmjinglox_twips.h"
#include "levelmeter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>

using namespace twips;

void frmJinglox::Form_Resize() {
    if (isMinimized())
        return;
    if (formHeightTwips(this) < kMinFormHeight || formWidthTwips(this) < kMinFormWidth)
        setFormSizeTwips(this, qMax(formWidthTwips(this), kMinFormWidth),
                         qMax(formHeightTwips(this), kMinFormHeight));
    // Held to the minimum once more, so that the sizes below stay usable even if the window has
    // not taken the size just asked for.
    const int H = qMax(formHeightTwips(this), kMinFormHeight);
    const int W = qMax(formWidthTwips(this), kMinFormWidth);

    // AutoCart column
    const double acLeft = leftT(lstAutoCart);
    const double acTop = topT(lstAutoCart);
    const double acWidth = 0.472 * W;
    // The list's bottom edge thus lies 2600 above the window's, whatever its top. The rows beneath
    // follow from it: buttons at H - 2500, times at H - 2000, the scroll bar at H - 1450.
    const double acHeight = H - 2600 - acTop;
    place(lstAutoCart, acLeft, acTop, acWidth, acHeight);
    // The twin covers exactly the same rectangle as its list.
    lstAutoCartNoPath->setGeometry(lstAutoCart->geometry());
    const double acRight = acLeft + acWidth;
    const double acBottom = acTop + acHeight;
    place(scrlSoundFile, leftT(scrlSoundFile), H - 1450, acWidth, heightT(scrlSoundFile));
    place(lblFileName, leftT(lblFileName), topT(lblFileName), acWidth, heightT(lblFileName));

    // Shares of the width the bar really has: panels as wide as the whole window would widen
    // the window in turn.
    int barWidth = qMax(0, width() - kStatusBarSpacingPixels);
    if (lblAudioHealth && !lblAudioHealth->isHidden()) {
        // The audio notice takes its share first, cut if need be (its tool tip holds it whole).
        const int notice = qMin(lblAudioHealth->sizeHint().width(), barWidth / 3);
        lblAudioHealth->setFixedWidth(notice);
        barWidth = qMax(0, barWidth - notice - kStatusBarSpacingPixels);
    }
    if (mtrProgramme)
        barWidth = qMax(0, barWidth - mtrProgramme->width() - kStatusBarSpacingPixels);
    StatusBar1->setPanelWidth(1, qRound(0.6 * barWidth));
    // The second panel takes the remainder, so rounding neither loses nor adds a pixel: 501 splits
    // into 301 and 200.
    StatusBar1->setPanelWidth(2, barWidth - qRound(0.6 * barWidth));

    // Cart column
    const double cLeft = 0.517 * W;
    const double cWidth = 0.456 * W;
    const double cTop[3] = {double(topT(lstCart1)), 0.30 * H, 0.57 * H};
    // All three carts share this height. With H = 9000 it is 2700 - 1185 = 1515, so Cart 2 ends at
    // 4215, its buttons start at 4320, and Cart 3's title stands at 4890, above its list at 5130.
    const double cHeight = cTop[1] - 1185;
    QListWidget* carts[3] = {lstCart1, lstCart2, lstCart3};
    QListWidget* twins[3] = {lstCart1NoPath, lstCart2NoPath, lstCart3NoPath};
    QLabel* labels[3] = {lblCart1, lblCart2, lblCart3};
    QPushButton* edits[3] = {cmdCart1Edit, cmdCart2Edit, cmdCart3Edit};
    QPushButton* plays[3] = {cmdCart1Play, cmdCart2Play, cmdCart3Play};
    QLabel* totals[3] = {lblCart1Total, lblCart2Total, lblCart3Total};
    for (int i = 0; i < 3; ++i) {
        place(carts[i], cLeft, cTop[i], cWidth, cHeight);
        twins[i]->setGeometry(carts[i]->geometry());
        const double labelTop = i == 0 ? topT(labels[0]) : cTop[i] - 240;
        place(labels[i], cLeft, labelTop, widthT(labels[i]), heightT(labels[i]));
        const double buttonTop = cTop[i] + cHeight + 105;
        place(edits[i], cLeft + 240, buttonTop, widthT(edits[i]), heightT(edits[i]));
        place(plays[i], cLeft + cWidth - 1095, buttonTop, widthT(plays[i]), heightT(plays[i]));
        const double tw = widthT(totals[i]);
        place(totals[i], cLeft + (cWidth - tw) / 2, buttonTop, tw, heightT(totals[i]));
    }

    // Under the AutoCart list
    const double editTop = acBottom + 100;
    place(cmdAutoCartEdit, leftT(cmdAutoCartEdit), editTop, widthT(cmdAutoCartEdit),
          heightT(cmdAutoCartEdit));
    place(cmdAutoCartPlay, acRight - 975, editTop, widthT(cmdAutoCartPlay),
          heightT(cmdAutoCartPlay));
    const double tw = widthT(lblAutoCartTotal);
    place(lblAutoCartTotal, acLeft + (acWidth - tw) / 2, editTop + 100, tw,
          heightT(lblAutoCartTotal));
    for (QLabel* l : {lblTotalTime, lblTimeRemain})
        place(l, leftT(l), editTop + 500, widthT(l), heightT(l));
    for (QLabel* l : {lblTotal, lblFile})
        place(l, leftT(l), editTop + 600, widthT(l), heightT(l));

    // Transport under Cart 3
    const double transportTop = topT(cmdCart3Edit) + 550;
    // The three buttons line up with Cart 3's own row, so that row must already be in place.
    place(cmdPause, leftT(cmdCart3Edit), transportTop, widthT(cmdPause), heightT(cmdPause));
    place(cmdSkip, leftT(lblCart3Total), transportTop, widthT(cmdSkip), heightT(cmdSkip));
    place(cmdStop, leftT(cmdCart3Play), transportTop, widthT(cmdStop), heightT(cmdStop));

    // The longer LOOP caption gets 500 more width towards the left; both cases end at acRight +
    // 200.
    if (chkAutoSeq->text().contains("LOOP", Qt::CaseInsensitive))
        place(chkAutoSeq, acRight - 1900, topT(chkAutoSeq), 2100, heightT(chkAutoSeq));
    else
        place(chkAutoSeq, acRight - 1400, topT(chkAutoSeq), 1600, heightT(chkAutoSeq));
    PlaceGroupSelector();
}

void frmJinglox::PlaceGroupSelector() {
    // The group selector stands after the AutoCart list's title, however long the operator made
    // it, as far as the AutoSequence box allows; a title longer still is cut there and shown
    // whole in its tool tip.
    constexpr int kGap = 30;
    const int titleLeft = leftT(lblAutoCart);
    // The size hint gives the width the whole title wants, not the label's present width, which an
    // earlier call may have cut.
    const int titleWidth = PixelsToTwips(lblAutoCart->sizeHint().width());
    const int selectorWidth = widthT(cboGroupNum);
    const int lastLeft = leftT(chkAutoSeq) - kGap - selectorWidth;
    // With the title at 120 and 1500 wide, the selector goes to 1650. If lastLeft is 2270, a title
    // 2500 wide would ask for 2650 but gets 2270, which leaves it 2120. The title's left edge wins
    // over lastLeft when the two conflict.
    const int selectorLeft =
        qMax(titleLeft, qMin(qMax(1000, titleLeft + titleWidth + kGap), lastLeft));
    place(cboGroupNum, selectorLeft, topT(cboGroupNum), selectorWidth, heightT(cboGroupNum));
    const int room = qMax(0, selectorLeft - kGap - titleLeft);
    place(lblAutoCart, titleLeft, topT(lblAutoCart), room, heightT(lblAutoCart));
    lblAutoCart->setToolTip(titleWidth > room ? ListTitle(lblAutoCart) : QString());
}

void frmJinglox::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}
