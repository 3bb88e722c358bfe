#pragma once
// The text traces of a start: the start report (.RDT beside the recorder's files, .MDT beside
// the sequence's), the error report that takes its place when a start fails, and the start log,
// one line per attempt in a log file per recorder model.
//
// Every report is replaced whole or not at all: a file that cannot be replaced keeps its old
// contents, and the log line is appended all the same. They run on the start worker.
#include "platform/DateTime.h"
#include "platform/TextFile.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

// The error report's lines for Code (none for 0 and codes above 24) and the log's result text.
// Codes 21 and 23 name the flash block reached and the chip's last block.
QStringList SnmsErrorCodeLines(uint8_t Code, int BlockReached = 0, int BlockLast = 0);
QString SnmsLogResultText(uint8_t Code);

// The whole error report. StateLine (what the recorder now holds) follows the code's lines
// when it is not empty.
QStringList SnmsErrorReportLines(uint8_t Code, const QString& RecorderName, uint16_t SequenceNumber, TDateTime Now,
                                 const QString& StateLine, int BlockReached = 0, int BlockLast = 0);
// The error report of the measurement at BasePath (data folder, sequence number, recorder
// name) whose sequence number is SequenceNumber: BasePath + ".MDT", the log line, then the same
// report as RidBase + ".RDT" when the .MDT exists. Nothing is written without a BasePath.
void WriteSnmsErrorReportFor(const QString& BasePath, uint16_t SequenceNumber, uint8_t Code,
                             const QString& StateLine = {}, int BlockReached = 0, int BlockLast = 0);
// The start's: the sequence it was starting (StartBasePath, NewSequenceNumber).
void WriteSnmsErrorReport(uint8_t Code, const QString& StateLine = {}, int BlockReached = 0, int BlockLast = 0);

// The sequence number a start gives after Current (1 after 65535), and the base path of a
// sequence's files: data folder, sequence number, recorder name.
uint16_t NextSequenceNumber(int Current);
QString SequenceBasePath(uint16_t SequenceNumber);

// The start log's file for the current model: <program folder>/log/<short code>.LOG.
QString SnmsLogFileName();
// The log's line (with its leading tab) for a start attempt.
QString SnmsLogLine(const QString& RecorderName, uint16_t SequenceNumber, TDateTime Now, uint8_t Code);
// One line (and its form-feed line) to the start log, three to the event log; the sequence
// number is the start's (NewSequenceNumber) unless given.
void AppendSnmsLog(uint8_t Code);
void AppendSnmsLog(uint8_t Code, uint16_t SequenceNumber);

// The start report from Image (the image the recorder holds: the read-back when it was just
// refreshed, else the image written). False, an earlier file untouched, when it cannot be written.
bool WriteMdtReport(const QString& FileName, std::span<const uint8_t> Image);
// Its lines before the sequence description (Programmed: the programming time they name) and
// after it.
QStringList MdtReportHeadLines(const QString& FileName, std::span<const uint8_t> Image, TDateTime* Programmed = nullptr);
// Then, after the description: the model's lines (GPS receive settings, erased flash, logic
// limits); the forecast's heading; the radio group member of the new sequence; the battery at
// start (with the low-battery box for the .MDT only), the forecast's table and blocks again.
QStringList MdtReportModelLines(std::span<const uint8_t> Image);
QStringList MdtReportTailLines();
void WriteMdtGroupLines(TextWriter& F);
QStringList MdtReportBatteryLines(const QString& FileName);
// A logic-level pressure count in decimetres, as the report prints it (16-bit arithmetic).
uint16_t MdtLogicLevelDm(int Count);
// The programming time of Image's registers 18..23, out-of-range fields read as the report
// reads them; Valid false for a date that still cannot be (1 January 2000 then).
TDateTime MdtProgrammingTime(std::span<const uint8_t> Image, bool* Valid = nullptr);
