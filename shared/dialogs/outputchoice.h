#pragma once
// The choice of an audio output's device in the preferences of both programs: "System default"
// or a device as SDL lists it.
#include <QString>

class QComboBox;

// Fills box with "System default" and the engine's devices, and selects current (empty: the
// default). A chosen device that is not there now stays in the list, marked, so that OK keeps it.
void FillOutputChoice(QComboBox* box, const QString& current);

// The device chosen in box: empty for the system default.
QString ChosenOutput(const QComboBox* box);
