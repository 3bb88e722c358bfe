#pragma once
// The sequence programmed in a measurement image (MidImage) turned back into a sequence
// template, so that the sequence dialogs can start from a recorder's, a measurement's or the
// on-line recorder's own sequence. Runs on its caller's thread and touches no widget; its error
// boxes go through VornMessageBox and appear only with ShowErrors.
#include "conversion/MidDecoder.h"
#include "platform/DateTime.h"

#include <QString>
#include <cstdint>

// Fills NmsTemplate from MidImage for the current recorder and returns the decoded start.
// Out-of-range date or time registers give 1 January 2001 and 12:00:00; a date that does not
// exist starts on the 1st of its month, as the measurement's schedule does (DecodeStartDate),
// with "Error in MID start date".
TDateTime DecodeMidNmsTemplate(bool ShowErrors);

// DecodeMidNmsTemplate, then WriteNmsIni of Kind (1 "MS-RID", 2 "MS-MID", 3 "MS-ONL") with
// the decoded start. A template file that cannot be written goes to the event log with its
// reason, and the result is false.
bool DecodeMidNmsSettings(uint16_t Kind, bool ShowErrors);

// The decoding the conversion and the operations ask for (MidDecoder()): the start time into
// the reconversion's start (RecorderFiles' DecodeMidStartTime) and DecodeMidNmsSettings.
IMidDecoder& ProgramMidDecoder();
