/*
 * Steps from one group of an AutoCart file to the next, wrapping round at the end, and returns the
 * entries or the reason there are none, together with what that means for the sequence.
 */
#include "nextgroup.h"

#include "autocart.h"

#include <QFileInfo>

NextGroup ReadNextGroup(const QString& file, int group, bool continuous) {
    NextGroup next;
    next.file = file;
    next.group = group;
    // Two passes at most. With groups 1 to 3 and group 3 given, the first looks for 4, misses and
    // resets to 0; the second looks for 1, where another miss returns.
    for (;;) {
        ++next.group;
        GroupReadResult r = ReadAutoCartGroup(file, next.group);
        if (r.Status == GroupReadResult::Found) {
            next.entries = std::move(r.Entries);
            return next;
        }
        if (r.Status == GroupReadResult::InvalidHeader) {
            next.outcome = NextGroup::InvalidHeader;
            next.sequenceEnd = true;
            return next;
        }
        if (r.Status == GroupReadResult::CannotOpen) {
            next.outcome = NextGroup::CannotOpen;
            next.sequenceEnd = true;
            next.mayHandOver = false;
            return next;
        }
        // Not in the file ("[End]", or the end of a file that lacks it): group 1 follows, unless
        // group 1 itself is what was missing.
        if (next.group == 1) {
            next.outcome = NextGroup::NoGroupOne;
            next.group = 0;
            next.sequenceEnd = true;
            next.mayHandOver = false;
            return next;
        }
        next.group = 0;
        // These survive into the second pass: without continuous, group 1 is still loaded and
        // returned as Found, but marked as ending the sequence and not to be handed over.
        next.sequenceEnd = !continuous;
        if (!continuous)
            next.mayHandOver = false;
    }
}

NextGroup ReadNextGroupAndMeasure(const QString& file, int group, bool continuous) {
    NextGroup next = ReadNextGroup(file, group, continuous);
    const QFileInfo info(file);
    if (info.exists()) {
        next.fileSize = info.size();
        next.highestGroup = ReadHighestGroupNum(file, &next.highestInvalid);
    }
    return next;
}
