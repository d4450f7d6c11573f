#pragma once

// Processes all pending events of the UI thread, then sleeps until the next event arrives or
// maxWaitMs have passed, whichever is first. Not for the on-air path: runs move on by events.
void ProcessEventsAndWait(int maxWaitMs = 5);

// Processes the pending events once and returns ("process pending events").
void DoEvents();
