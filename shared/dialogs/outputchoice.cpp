/*
 * Each entry carries the plain device name as its data, so ChosenOutput never returns the "(not
 * available)" mark shown to the operator.
 */
#include "outputchoice.h"

#include "audioengine.h"

#include <QComboBox>

void FillOutputChoice(QComboBox* box, const QString& current) {
    box->clear();
    box->addItem("System default", QString());
    const QStringList devices = AudioEngine::Instance().DeviceNames();
    for (const QString& device : devices)
        box->addItem(device, device);
    if (!current.isEmpty() && !devices.contains(current))
        box->addItem(current + " (not available)", current);
    // findData answers -1 for no match, which becomes row 0.
    box->setCurrentIndex(std::max(0, box->findData(current)));
}

QString ChosenOutput(const QComboBox* box) {
    return box->currentData().toString();
}
