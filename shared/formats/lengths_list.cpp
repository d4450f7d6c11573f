// The list-control total lives beside the widgets, so that the length readers need no Qt Widgets.
#include "events.h"
#include "lengths.h"

#include <QListWidget>
#include <QPointer>

float ListTotalTime(QListWidget* list, int n, LengthCopy copy) {
    // The list may change or go away while events are processed between entries; each entry is
    // read afresh and one that is gone is skipped.
    QPointer<QListWidget> guard(list);
    if (!guard || guard->count() == 0)
        return 0;
    float sum = 0;
    for (int i = 0; i < n && guard; ++i) {
        if (const QListWidgetItem* item = guard->item(i))
            sum = float(sum + ListEntryLength(item->text(), copy));
        DoEvents();
    }
    return sum;
}
