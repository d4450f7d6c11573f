#pragma once
// Finds access keys (the letter after "&") that two controls of one window share, so that Alt
// with that letter reaches only one of them.
#include <QStringList>

class QWidget;

// One line per clash, naming the key and the captions that share it: among the menu bar's titles
// and the window's buttons, check boxes, labels and group boxes shown together; and among the
// items of each menu. Empty when every key is unique.
QStringList AccessKeyClashes(QWidget* window);

// Shows the window and fails the test with the clashes when there are any.
void ExpectUniqueAccessKeys(QWidget* window);
