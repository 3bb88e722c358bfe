#pragma once
// Puts the program-wide state a test, fuzz input or benchmark touches back to how the program
// starts, so that one case cannot leak into the next.

// What the connect sequence reads and writes: link, current recorder, images, clock files,
// calibration ranges, reports, the model tables and the program folder.
void ResetConnectState();

// What a conversion pass reads and writes: the abortable wait, output hooks, results, message
// and wait seams, the clock, sequence services, the current recorder, constants, statistics,
// settings, images and the model tables.
void ResetConversionState();
