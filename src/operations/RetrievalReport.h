#pragma once
#include "recorder/Recorder.h"
// The retrieval report (.MIT): a text file beside the retrieved measurement (<MidBase>.MIT)
// saying what was retrieved and how: the recorder, the byte count chosen, the block download's
// statistics, power-downs, the sequence's times and state, the measurement counts, the battery
// estimate, the ID-memory check, the recorder group, the programmed sequence and, once the data
// is converted, the channel statistics.
//
// It reads the recorder value a retrieval leaves (MidImage, the connect's texts,
// RetrieveUserDefined), CurrentLogger, the estimate's result, the download counters (Com4), the
// retrieval's results (Data2PC: RequestedByteCount, RetrievedBytesText), and for the statistics
// ConversionResults() with the channel statistics of the last conversion.
#include <QString>

class TextWriter;
struct TGroupMember;
struct TRecorder;

// <MidBase>.MIT of Recorder, with the statistics section when WithStatistics (after a conversion). The
// earlier report is replaced only by a complete new one: false, the earlier report untouched
// and the reason for RetrievalReportErrorText(), when it cannot be written or replaced.
bool WriteMitFile(const TRecorder& Recorder, bool WithStatistics);
QString RetrievalReportErrorText();

// The group lines of a sequence's member: the group, the member's number and alias, its radio
// interval, the group's minutes switch and the member's shifts (the minutes only when the
// switch is on). The retrieval and the recorder report append them for a radio recorder.
void WriteMitGroupInfo(const TGroupMember& Member, TextWriter& F);

// The group lines of the current recorder's sequence, when it belongs to a recorder group.
void WriteSequenceGroupInfo(TextWriter& F);

// Makes the recorder report (.RIT) print its group lines through WriteSequenceGroupInfo.
// Called once at start-up.
void InstallRecorderReportGroupLines();

// Every variable of this module back to its start value. For tests.
void ResetRetrievalReport();
