/*
 * Pins the header lines that the data-file writers put at the top of converted files, together
 * with the number formats and data-line helpers they go with. The writers take their input from
 * global state (current logger, current recorder, unit settings, conversion settings), so a test
 * first resets that state, then selects a model, then applies its settings, and then writes. Most
 * checks send the header through a real temporary file and compare the lines read back with
 * expected text. The large table drives one test through the writer kinds; the smaller tests cover
 * captions, bytes on disk, failures and the agreement between header and data lines. The clock is
 * replaced by a fixed moment, without which the first line would differ on each run.
 */
#include "conversion/DataFileHeaders.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "core/UnitSettings.h"
#include "platform/Extended.h"

#include "conversion/ConversionSettings.h"
#include "conversion/Data.h"
#include "conversion/LinearEstimationSettings.h"
#include "conversion/MeasurementTime.h"
#include "conversion/OffsetSettings.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "recorder/MemoryImages.h"
#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"
#include "recorder/Recorder.h"

#include <QString>
#include <cstdint>
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <vector>

namespace {

// Every header is written at this moment; the system format gives "2024-03-05 14:07:09".
TDateTime writingTime() {
    return EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
}

// Gives each test a known global state and a pinned clock. The helpers are static because they
// work on process-wide objects and keep nothing in the fixture, so a test may call them
// repeatedly, as the table test does for each of its cases.
class DataFileHeadersTest : public ::testing::Test {
protected:
    // Resets before the test as well as after it, so that the result does not depend on what ran
    // earlier in the same process. The clock is replaced last; resetAll itself does not touch it.
    void SetUp() override {
        resetAll();
        SetNowFunction(writingTime);
    }
    // Hands the real clock back besides resetting the state. Leaving the replacement in place
    // would let the pinned moment leak into other tests of the same program.
    void TearDown() override {
        resetAll();
        ResetNowFunction();
    }
    // Drops the current logger and restores the settings, but leaves the clock function alone.
    // That is what lets a test call this between cases and still get the pinned time in the next
    // header. After it no recorder is selected, so useModel has to follow before a data-file
    // header can be written.
    static void resetAll() {
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetConversionSettings();
        ResetDataFileFormat();
        // The sequence text belongs to the current recorder and is cleared here by hand. It forms
        // the front of the recorder line, so a leftover "3" would otherwise show up in a later
        // header.
        CurrentRecorder().MidSequenceText.clear();
    }

    // The current recorder: sequence 3 of recorder "T0123".
    static void useModel(TLoggerType model, uint8_t firmware = 10) {
        // The logger is created with the full list of models, one entry for each index below
        // LoggerTypeCount, so that a test can select whichever type it needs.
        RArrayOfLoggerType all;
        for (int m = 0; m < LoggerTypeCount; ++m)
            all.push_back(ToLoggerType(m));
        // Creation comes first because the lines after it write through CurrentLogger, which
        // resetAll has dropped.
        CreateCurrentLogger(all);
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        // The name is set directly, so the tests do not depend on how a name is built from model
        // and serial number. Together with the sequence text "3" it gives the "3T0123" expected in
        // the "#1" line.
        CurrentLogger->RecorderName = QStringLiteral("T0123");
        CurrentRecorder().MidSequenceText = QStringLiteral("3");
    }

    // Writes through a real file and reads the bytes back as lines (CR LF split, Windows-1252).
    static QStringList writeAndRead(const std::function<bool(TextWriter&)>& write,
                                    QByteArray* bytes = nullptr) {
        // The folder is removed when this object goes out of scope, so everything must be read
        // into memory before the function returns. That is why the caller gets lines and bytes,
        // not a path.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("header.txt"));
        TextWriter w;
        // The checks here are EXPECT and not ASSERT because the function returns a value, and the
        // fatal GoogleTest assertions can be used only in functions returning void. After a
        // failure the code therefore runs on.
        EXPECT_TRUE(w.open(path));
        EXPECT_TRUE(write(w));
        // Closing has to come before the file is read: the writer buffers its text, and a short
        // header would otherwise still be in memory. The result is checked too, since a write
        // error can show up as late as this.
        EXPECT_TRUE(w.close()) << w.errorText().toStdString();
        QFile f(path);
        // Opened without the text flag, so Qt does not translate line ends and the CR LF pairs
        // reach the checks as they stand on disk.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        // The raw bytes are handed out only on request, for a test that looks at encoding and line
        // ends, which the decoded lines no longer show.
        if (bytes)
            *bytes = data;
        // The last line must be terminated too. The removeLast below relies on this: splitting "a
        // CR LF b CR LF" gives "a", "b" and an empty piece, and without the final CR LF it would
        // drop a real line.
        EXPECT_TRUE(data.endsWith("\r\n"));
        QStringList lines = Cp1252::toUnicode(data).split(QStringLiteral("\r\n"));
        lines.removeLast(); // after the last CR LF
        return lines;
    }
};

// --- The golden table -------------------------------------------------------------------------

enum class Writer { Dat, PuDat, Dab, Tnr, Mnr, Mhn, Acc, Mag, Bmd, Bad, Ecg };

// One row of the table: the state to set up, the writer to call and the text it must give. Fields
// left out of a row keep the defaults below, so a row names just what matters to it. The rows use
// designated initializers, which C++ requires in declaration order; moving a field here means
// reordering the rows that name it.
struct HeaderCase {
    const char* Name;
    TLoggerType Model = MoorlinMiniNr;
    uint8_t Firmware = 10;
    bool TVariant = false; // the connected recorder is its variant
    uint8_t Variant = 0;   // VariantIndex
    TDataFileFormatSettings Formats{};
    // Stored as a function because the settings are global: it runs just before the header is
    // written, after the reset for that row. Values assigned while the table is being built would
    // be wiped by that reset. It may be empty.
    std::function<void()> Settings{}; // units, offsets, drifts
    Writer Kind = Writer::Dat;
    bool Reconversion = false;
    bool TempOffsetOn = false;
    bool PressOffsetOn = false;
    bool SalOffsetOn = false;
    // The complete header, in order. The lines do not simply follow their tag numbers: the
    // heart-rate headers expect "#34" before "#33", and the pressure-only header has two "#15"
    // lines in a row.
    std::vector<QString> Expected{};
    // Captions the writer keeps: count, and per channel (caption, bin caption) from channel 1.
    int DatChannelCount = -1;
    // A list shorter than the number of channels checks just its own entries, and an empty one
    // checks none. The channel count kept by the writer, with -1 for not checked, may differ from
    // the header's "#4": the plain pasteurisation row announces 4 channels and expects a kept
    // count of 2.
    std::vector<std::pair<QString, QString>> Captions{};
};

// The first lines of the headers with the default formats (all indexes 0: TAB, comma, day first,
// ".", ":", date and time in one field).
QString dateLine(char tag) {
    // The text after the tag is the pinned writing time. The tag is "0" for the data file headers
    // and "B" for the binary and companion ones, so dateLine('B') starts with "#B".
    return QStringLiteral("#%1\tDate-time:\t2024-03-05 14:07:09").arg(QChar::fromLatin1(tag));
}

// Builds the table once, on the first call, and returns a reference to it. Building it changes no
// global state, since the lambdas are merely stored. The expected texts are literals and do not
// come from the code under test, apart from the plain tag substitution in dateLine.
const std::vector<HeaderCase>& headerCases() {
    static const std::vector<HeaderCase> cases{
        {.Name = "Model0CelsiusOneColumn",
         .Settings =
             [] {
                 // The first number picks the unit and the second the decimals: {0, 3} gives "°C"
                 // in both names of the "#9" line and the 3 behind them. The other unit settings
                 // follow this pattern, except the pasteurisation one.
                 TempUnitSetting = {0, 3};
             },
         .Expected = {dateLine('0'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t3",
                      "#4\tChannels:\t1", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1", "#11\tReconvertion:\t0",
                      "#19\tLine color:\t1\t2\t3\t4", "#30\tTrend Type Number:\t1"},
         .DatChannelCount = 1,
         .Captions = {{"Temperature(°C)", "Temp-bin"}}},

        // Two date-time columns, every format index other than 0, Fahrenheit.
        {.Name = "Model0TwoColumnsFahrenheit",
         .Formats = {.DP = 1, .DF = 1, .DS = 2, .TS = 1, .FS = 0, .DTT = 1},
         .Settings =
             [] {
                 // Unit 1 is Fahrenheit, here with 2 decimals. With date and time apart, "#2"
                 // turns from 1 to 0 and "#3" from 3 to 4: line number, date, time and one
                 // channel.
                 TempUnitSetting = {1, 2};
             },
         .Expected = {dateLine('0'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t0", "#3\tColumns:\t4",
                      "#4\tChannels:\t1", "#5\tField separation:\t0", "#6\tDecimal point:\t1",
                      "#7\tDate def.:\t1\t2", "#8\tTime def.:\t1",
                      "#9\tChannel 1:\tTemperature(°F)\tTemp(°F)\t2\t1", "#11\tReconvertion:\t0",
                      "#19\tLine color:\t1\t2\t3\t4", "#30\tTrend Type Number:\t1"},
         .DatChannelCount = 1,
         .Captions = {{"Temperature(°F)", "Temp-bin"}}},

        // A blank field separator puts date and time in two fields even with D&TT 0.
        {.Name = "Model0BlankSeparatorForcesTwoColumns",
         .Formats = {.FS = 1, .DTT = 0},
         .Expected = {dateLine('0'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t0", "#3\tColumns:\t4",
                      "#4\tChannels:\t1", "#5\tField separation:\t1", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1", "#11\tReconvertion:\t0",
                      "#19\tLine color:\t1\t2\t3\t4", "#30\tTrend Type Number:\t1"}},

        // The temperature-and-conductivity variant: salinity, reference pressure, conductivity
        // offset (+0.25 mS/cm is kept as -0.25), drift over 30 days, load correction.
        {.Name = "Model6CtVariant",
         .Model = KvoCTDNr,
         .TVariant = true,
         .Variant = 3,
         .Settings =
             [] {
                 // Unit 0 names the channel "Salinity(psu)" with 2 decimals, while the caption of
                 // the binary column stays "Conductivity-bin", as it does when the unit is
                 // conductivity.
                 SalUnitSetting = {0, 2};
                 ConversionSettings().CtReferencePressure = 1.5L;
                 // The stored offset has the opposite sign of the one announced: -0.25 here
                 // becomes "0.250" in the "#17" line. Temperature and pressure offsets are turned
                 // round in the same way.
                 ConversionSettings().SalOffset.Value = -0.25L;
                 ConversionSettings().ConductivityDrift.On = true;
                 // This span is written in the scientific form, "3.0E+0001", whereas the pressure
                 // drift and the time adjustment write theirs as an integer five characters wide,
                 // "   30".
                 ConversionSettings().ConductivityDrift.SpanDays = 30;
                 ConversionSettings().ConductivityLoadCorrection.On = true;
                 // Two different values, so that a swap would be noticed: "#31" gives the measured
                 // one first, "1.250", and then the real one, "2.500".
                 ConversionSettings().ConductivityLoadCorrection.Measured = 1.25L;
                 ConversionSettings().ConductivityLoadCorrection.Real = 2.5L;
             },
         .SalOffsetOn = true,
         .Expected = {dateLine('0'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t4",
                      "#4\tChannels:\t2", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1",
                      "#10\tChannel 2:\tSalinity(psu)\tSalt(psu)\t2\t1", "#11\tReconvertion:\t0",
                      "#16\tPressure Referance:\t1.500", "#17\tConductivity offset correction:\t1\t0.250",
                      "#19\tLine color:\t1\t3\t3\t4", "#26\tConductivity linear correction:\tNst\t3.0E+0001",
                      "#30\tTrend Type Number:\t1", "#31\tConductivity load correction:\t1\t1.250\t2.500"},
         .DatChannelCount = 2,
         .Captions = {{"Temperature(°C)", "Temp-bin"}, {"Salinity(psu)", "Conductivity-bin"}}},

        // Model 6 itself: pressure, then conductivity in mS/cm on channel 3.
        {.Name = "Model6Conductivity",
         .Model = KvoCTDNr,
         .Settings =
             [] {
                 // Unit 1 turns the same channel from salinity into "Conductivity(mS/cm)", with 3
                 // decimals. With pressure present it is channel 3 and takes the tag "#14"; in the
                 // variant above, which has no pressure, it is channel 2 under "#10".
                 SalUnitSetting = {1, 3};
             },
         .Expected = {dateLine('0'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t5",
                      "#4\tChannels:\t3", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1",
                      "#10\tChannel 2:\tPressure(Bar)\tPress(Bar)\t2\t1", "#11\tReconvertion:\t0",
                      "#14\tChannel 3:\tConductivity(mS/cm)\tConduc(mS/cm)\t3\t1",
                      "#19\tLine color:\t1\t2\t3\t4", "#30\tTrend Type Number:\t1"},
         .DatChannelCount = 3,
         .Captions = {{"Temperature(°C)", "Temp-bin"},
                      {"Pressure(Bar)", "Press-bin"},
                      {"Conductivity(mS/cm)", "Conductivity-bin"}}},

        // The pressure-only variant in metres: depth inverted, no "#10", temperature reference,
        // colours 2 2 3 4, no "#21" although the temperature offset is on. Also the reconversion
        // lines, a 0.5 pressure offset, the fixed reference, drift, estimation and limit TOCR.
        {.Name = "PressureOnlyVariantInMetres",
         .Model = KvoTarvoNr,
         .TVariant = true,
         .Variant = 2,
         .Settings =
             [] {
                 // Unit 1 is metres, so the channel is named "Depth(m)". The last two fields of
                 // its line are the 2 decimals and the mark 2 for an inverted axis, where other
                 // channels have 1.
                 PressUnitSetting = {1, 2};
                 // Announced with the sign turned: 0.5 becomes "-0.500" in the "#13" line.
                 ConversionSettings().PressOffset.Value = 0.5L;
                 ConversionSettings().TempOffset.Value = 0.1L;
                 ConversionSettings().PressTempCorrectionOff = true;
                 ConversionSettings().TempCorPonly = true;
                 // Two references share the tag "#15". This one gives the first line, "1" and
                 // "12.500"; the FixedTref of 20 gives the second, "1" and "20.000". Different
                 // values show which setting feeds which line.
                 ConversionSettings().FixedPressureTemperature = 12.5L;
                 ConversionSettings().FixedTrefOn = true;
                 ConversionSettings().FixedTref = 20;
                 ConversionSettings().PressureDrift.On = true;
                 // The negative drift shows the padding with a sign: -150 becomes " -150" and the
                 // span of 30 becomes "   30", both five characters wide.
                 ConversionSettings().PressureDrift.Drift = -150;
                 ConversionSettings().PressureDrift.SpanDays = 30;
                 ConversionSettings().PressLinearEstimation.On = true;
                 // Gives the "#33" line its "Limit" wording. The same tag carries "No Temp. Corr.
                 // OTCR" when NoCorrection is set, and the "MS interval" in heart-rate files, so
                 // the tag alone does not identify the line.
                 ConversionSettings().TocrMode.LimitCorrection = true;
             },
         .Reconversion = true,
         .TempOffsetOn = true,
         .PressOffsetOn = true,
         .Expected = {dateLine('0'),
                      "#1\tRecorder:\t3T0123",
                      "#2\tFile type:\t1",
                      "#3\tColumns:\t3",
                      "#4\tChannels:\t1",
                      "#5\tField separation:\t0",
                      "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0",
                      "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tDepth(m)\tDepth(m)\t2\t2",
                      "#11\tReconvertion:\t1",
                      "#12\tNo Temperature correction:\t1",
                      "#13\tPressure offset correction:\t1\t-0.500",
                      "#15\tTemperature Referance:\t1\t12.500",
                      "#15\tFixed Temperature Ref:\t1\t20.000",
                      "#19\tLine color:\t2\t2\t3\t4",
                      "#27\tPressure linear correction:\t -150\t   30",
                      "#28\tPressure Linear Estimation OutSide Cal. Range:\t1",
                      "#30\tTrend Type Number:\t1",
                      "#33\tLimit Temp. Corr. OTCR:\t1"},
         .DatChannelCount = 1,
         .Captions = {{"Depth(m)", "Press-bin"}}},

        // The temperature-only variant of a pressure model: neither the pressure channel nor its
        // offset. A template variant (VariantIndex 0) counts as this variant.
        {.Name = "TVariantWithoutIndexHasNoPressureOffset",
         .Model = KvoTarvoNr,
         .TVariant = true,
         .Variant = 0,
         .Settings = [] { ConversionSettings().PressOffset.Value = 0.5L; },
         .PressOffsetOn = true,
         .Expected = {dateLine('0'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t3",
                      "#4\tChannels:\t1", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1", "#11\tReconvertion:\t0",
                      "#19\tLine color:\t1\t2\t3\t4", "#30\tTrend Type Number:\t1"},
         .DatChannelCount = 1},

        // Pressure in psi, a time adjustment of one minute over 30 days, no TOCR correction.
        {.Name = "Model5PsiTimeAdjustment",
         .Model = KvoPelorNr,
         .Settings =
             [] {
                 // Unit 3 is psi, with 1 decimal. It is a pressure and not a depth, so the axis
                 // mark at the end of the line stays 1.
                 PressUnitSetting = {3, 1};
                 ConversionSettings().TimeLinearAdjust.On = true;
                 // A single minute is enough for the "#29" line to be written. The span behind it
                 // takes the five-character integer form.
                 ConversionSettings().TimeLinearAdjust.Minutes = 1;
                 ConversionSettings().TimeLinearAdjust.SpanDays = 30;
                 ConversionSettings().TocrMode.NoCorrection = true;
             },
         .Expected = {dateLine('0'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t4",
                      "#4\tChannels:\t2", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1",
                      "#10\tChannel 2:\tPressure(psi)\tPress(psi)\t1\t1", "#11\tReconvertion:\t0",
                      "#19\tLine color:\t1\t2\t3\t4", "#29\tTime linear correction:\tNst\t   30",
                      "#30\tTrend Type Number:\t1", "#33\tNo Temp. Corr. OTCR:\t1"},
         .DatChannelCount = 2,
         .Captions = {{"Temperature(°C)", "Temp-bin"}, {"Pressure(psi)", "Press-bin"}}},

        // An adjustment without minutes is not applied by the pass, so it is not announced.
        {.Name = "TimeAdjustmentWithoutMinutesIsNotWritten",
         .Settings =
             [] {
                 ConversionSettings().TimeLinearAdjust.On = true;
                 // The flag and the span are the same as in the row that expects "#29", so the row
                 // shows that a set flag is not enough: with zero minutes the line has to be
                 // absent.
                 ConversionSettings().TimeLinearAdjust.Minutes = 0;
                 ConversionSettings().TimeLinearAdjust.SpanDays = 30;
             },
         .Expected = {dateLine('0'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t3",
                      "#4\tChannels:\t1", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1", "#11\tReconvertion:\t0",
                      "#19\tLine color:\t1\t2\t3\t4", "#30\tTrend Type Number:\t1"}},

        // Units beyond the tables: no pressure line, the temperature's second form.
        {.Name = "UnitsBeyondTheTables",
         .Model = KvoPelorNr,
         .Settings =
             [] {
                 // Index 4 has no pressure name. The "#10" line is left out, yet the channel still
                 // counts: "#3" stays 4 and "#4" stays 2. Its caption is empty, while the binary
                 // caption "Press-bin" is still given.
                 PressUnitSetting = {4, 2};
                 // Index 5 is treated like Fahrenheit and still uses its own decimals, here 1. An
                 // index too high therefore gives a usable line for the temperature but none for
                 // the pressure.
                 TempUnitSetting = {5, 1};
             },
         .Expected = {dateLine('0'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t4",
                      "#4\tChannels:\t2", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tTemperature(°F)\tTemp(°F)\t1\t1", "#11\tReconvertion:\t0",
                      "#19\tLine color:\t1\t2\t3\t4", "#30\tTrend Type Number:\t1"},
         .DatChannelCount = 2,
         .Captions = {{"Temperature(°F)", "Temp-bin"}, {"", "Press-bin"}}},

        // Nine channel lines with their fixed tags; compass unit 1 names channel 7.
        {.Name = "Model19Dat",
         .Model = KvoMagneticNr,
         .Settings =
             [] {
                 // Unit 1 selects the "Comp.8p" name. The header line carries it with "(°)", while
                 // the caption kept for the channel is "Comp.8p" without the unit. The
                 // sixteen-point row below has the same difference.
                 AngleUnitSetting = {1, 1};
             },
         .Expected = {dateLine('0'),
                      "#1\tRecorder:\t3T0123",
                      "#2\tFile type:\t1",
                      "#3\tColumns:\t11",
                      "#4\tChannels:\t9",
                      "#5\tField separation:\t0",
                      "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0",
                      "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1",
                      "#10\tChannel 2:\tPressure(Bar)\tPress(Bar)\t2\t1",
                      "#11\tReconvertion:\t0",
                      "#14\tChannel 3:\tTilt-X(°)\tTilt-X(°)\t1\t1",
                      "#18\tChannel 4:\tTilt-Y(°)\tTilt-Y(°)\t1\t1",
                      "#19\tLine color:\t1\t2\t3\t4",
                      "#22\tChannel 5:\tTilt-Z(°)\tTilt-Z(°)\t1\t1",
                      "#23\tChannel 6:\tComp.Head(°)\tComp.H(°)\t0\t1",
                      "#24\tChannel 7:\tComp.8p(°)\tComp.8p(°)\t0\t1",
                      "#25\tChannel 8:\tInclination(°)\tInc.(°)\t0\t1",
                      "#30\tTrend Type Number:\t6",
                      "#32\tChannel 9:\tMag.vec(nT)\tF(nT)\t1\t1"},
         .DatChannelCount = 9,
         .Captions = {{"Temperature(°C)", "Temp-bin"},
                      {"Pressure(Bar)", "Press-bin"},
                      {"Tilt-X(°)", "TiltX-bin"},
                      {"Tilt-Y(°)", "TiltY-bin"},
                      {"Tilt-Z(°)", "TiltZ-bin"},
                      {"Comp.Head(°)", "Comp.U-bin"},
                      {"Comp.8p", "Comp.V-bin"},
                      {"Inclination(°)", "Comp.W-bin"},
                      {"Mag.vec(nT)", "F(nT)"}}},

        {.Name = "Model19Dab",
         .Model = KvoMagneticNr,
         .Kind = Writer::Dab,
         .Expected = {dateLine('B'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t10",
                      "#4\tChannels:\t8", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0", "#9\tChannel 1:\tTemperature\tTemp\t0\t1",
                      "#10\tChannel 2:\tPressure\tPress\t0\t1",
                      "#14\tChannel 3:\tX-tilt-bin\tX-tilt-bin\t0\t1",
                      "#18\tChannel 4:\tY-tilt-bin\tY-tilt-bin\t0\t1", "#19\tLine color:\t1\t2\t3\t4",
                      "#22\tChannel 5:\tZ-tilt-bin\tZ-tilt-bin\t0\t1",
                      "#23\tChannel 6:\tComp.U-bin\tComp.U\t0\t1",
                      "#24\tChannel 7:\tComp.V-bin\tComp.V\t0\t1",
                      "#25\tChannel 8:\tComp.W-bin\tComp.W\t0\t1", "#30\tTrend Type Number:\t6"}},

        {.Name = "Model25Dab",
         .Model = MoorlinCTDnr,
         .Kind = Writer::Dab,
         .Expected = {dateLine('B'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t7",
                      "#4\tChannels:\t5", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0", "#9\tChannel 1:\tTemperature\tTemp\t0\t1",
                      "#10\tChannel 2:\tPressure\tPress\t0\t1",
                      "#14\tChannel 3:\tConductivity\tConduct\t0\t1", "#18\tChannel 4:\tTi-bin\tTi-bin\t0\t1",
                      "#19\tLine color:\t1\t2\t3\t4", "#22\tChannel 5:\tCr-bin\tCr-bin\t0\t1",
                      "#30\tTrend Type Number:\t11"}},

        // Heart rate, firmware 1: the data file keeps 750 ms, the ECG files say 25000.
        {.Name = "HeartRateDat",
         .Model = KvoHeartNr,
         .Firmware = 1,
         .Expected = {dateLine('0'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t5",
                      "#4\tChannels:\t3", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1",
                      "#10\tChannel 2:\tHeart rate(bpm)\tHR(bpm)\t0\t1", "#11\tReconvertion:\t0",
                      "#14\tChannel 3:\tQI\tQI\t0\t1", "#19\tLine color:\t1\t2\t3\t4",
                      "#30\tTrend Type Number:\t1", "#34\tHeart Burst\t600", "#33\tMS interval\t750"},
         .DatChannelCount = 3,
         .Captions = {{"Temperature(°C)", "Temp-bin"}, {"HR(bmp)", "HR-bin"}, {"QI", "QI"}}},

        {.Name = "HeartRateDab",
         .Model = KvoHeartNr,
         .Firmware = 1,
         .Kind = Writer::Dab,
         .Expected = {dateLine('B'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t4",
                      "#4\tChannels:\t2", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0", "#9\tChannel 1:\tTemperature\tTemp\t0\t1",
                      "#10\tChannel 2:\tHeartRate\tHR\t0\t1", "#19\tLine color:\t1\t2\t3\t4",
                      "#30\tTrend Type Number:\t1", "#34\tHeart Burst\t600", "#33\tMS interval\t750"}},

        {.Name = "EcgFirmware1",
         .Model = KvoHeartNr,
         .Firmware = 1,
         .Kind = Writer::Ecg,
         .Expected = {dateLine('B'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t3",
                      "#4\tChannels:\t1", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0", "#9\tChannel 1:\tBin ECG\tBin ECG\t0\t1",
                      "#19\tLine color:\t1\t2\t3\t4", "#30\tTrend Type Number:\t1", "#34\tHeart Burst\t600",
                      "#33\tMS interval\t25000"}},

        {.Name = "EcgFirmware2",
         .Model = KvoBrivoHRTnr,
         .Firmware = 2,
         .Formats = {.DTT = 1},
         .Kind = Writer::Ecg,
         .Expected = {dateLine('B'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t0", "#3\tColumns:\t4",
                      "#4\tChannels:\t1", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0", "#9\tChannel 1:\tBin ECG\tBin ECG\t0\t1",
                      "#19\tLine color:\t1\t2\t3\t4", "#30\tTrend Type Number:\t1", "#34\tHeart Burst\t600",
                      "#33\tMS interval\t750"}},

        // Compass unit 2 names channel 4 "Comp16p".
        {.Name = "Model12CompassUnit2",
         .Model = KvoCompassNr,
         .Settings =
             [] {
                 // Unit 2 changes the name of the last channel only; "Comp.Head(°)" before it
                 // stays. As with unit 1, the kept caption "Comp16p" lacks the "(°)" that the
                 // header line has.
                 AngleUnitSetting = {2, 1};
             },
         .Expected = {dateLine('0'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t6",
                      "#4\tChannels:\t4", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1",
                      "#10\tChannel 2:\tPressure(Bar)\tPress(Bar)\t2\t1", "#11\tReconvertion:\t0",
                      "#14\tChannel 3:\tComp.Head(°)\tComp.H(°)\t1\t1",
                      "#18\tChannel 4:\tComp16p(°)\tComp16p(°)\t1\t1", "#19\tLine color:\t1\t2\t3\t4",
                      "#30\tTrend Type Number:\t1"},
         .DatChannelCount = 4,
         .Captions = {{"Temperature(°C)", "Temp-bin"},
                      {"Pressure(Bar)", "Press-bin"},
                      {"Comp.Head(°)", "Comp.X-bin"},
                      {"Comp16p", "Comp.Y-bin"}}},

        // The inner temperature follows the temperature unit with its own decimals.
        {.Name = "Model1InnerTemperatureFahrenheit",
         .Model = MoorlinGTnr,
         .Settings =
             [] {
                 TempUnitSetting = {1, 2};
                 // The unit index 0 here has no effect on the name: channel 3 is expected as
                 // "Temp.In(°F)" because the temperature setting above is Fahrenheit. What counts
                 // is the second number, giving 1 decimal against the 2 of channel 1.
                 TiUnitSetting = {0, 1};
             },
         .Expected = {dateLine('0'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t5",
                      "#4\tChannels:\t3", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tTemperature(°F)\tTemp(°F)\t2\t1",
                      "#10\tChannel 2:\tPressure(Bar)\tPress(Bar)\t2\t1", "#11\tReconvertion:\t0",
                      "#14\tChannel 3:\tTemp.In(°F)\tTi(°F)\t1\t1", "#19\tLine color:\t1\t2\t6\t6",
                      "#30\tTrend Type Number:\t1"},
         .DatChannelCount = 3,
         .Captions = {{"Temperature(°F)", "Temp-bin"},
                      {"Pressure(Bar)", "Press-bin"},
                      {"Temp.In(°F)", "Ti-bin"}}},

        {.Name = "Model35Load",
         .Model = MoorlinLCnr,
         .Expected = {dateLine('0'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t3",
                      "#4\tChannels:\t3", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0", "#9\tChannel 1:\tLoad(kg)\tLoad(kg)\t0\t1",
                      "#11\tReconvertion:\t0", "#19\tLine color:\t2\t2\t2\t2", "#30\tTrend Type Number:\t1"}},

        // --- The pasteurisation recorder (model 2 in the pasteurisation edition) -----------------

        // Plain: temperature, pressure ("bar" in lower case), PU, CO2; reconversion lines and
        // both offsets; no "#30".
        {.Name = "PuPlain",
         .Model = KvoBrivoNr,
         .Settings =
             [] {
                 TempUnitSetting = {0, 2};
                 PressUnitSetting = {0, 1};
                 // Unlike the other unit settings, this pair holds two counts of decimals: the
                 // first goes to the PU line, which ends in 1 and 1, and the second to the CO2
                 // line, which ends in 2 and 1.
                 PuUnitSetting = {1, 2};
                 ConversionSettings().PressTempCorrectionOff = true;
                 ConversionSettings().PressOffset.Value = 0.5L;
                 // A negative stored offset comes out positive, "0.250" in "#21", while the
                 // positive pressure offset above comes out as "-0.500". The row thus covers the
                 // sign change in both directions.
                 ConversionSettings().TempOffset.Value = -0.25L;
             },
         .Kind = Writer::PuDat,
         .Reconversion = true,
         .TempOffsetOn = true,
         .PressOffsetOn = true,
         .Expected = {dateLine('0'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t6",
                      "#4\tChannels:\t4", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t2\t1",
                      "#10\tChannel 2:\tPressure(bar)\tPress(bar)\t1\t1", "#11\tReconvertion:\t1",
                      "#12\tNo Temperature correction:\t1", "#13\tPressure offset correction:\t1\t-0.500",
                      "#14\tChannel 3:\tPasteurisation(PU)\tPasteur(PU)\t1\t1",
                      "#18\tChannel 4:\tCo2(g/l)\tCo2(g/l)\t2\t1", "#19\tLine color:\t1\t2\t3\t4",
                      "#21\tTemperature offset correction:\t1\t0.250"},
         .DatChannelCount = 2,
         .Captions = {{"Temperature(°C)", "Temp-bin"}, {"Pressure(bar)", "Press-bin"}}},

        // Depth is labelled as depth, inverted, not as psi.
        {.Name = "PuDepthMetres",
         .Model = KvoBrivoNr,
         .Settings =
             [] {
                 // The pasteurisation writer must follow the same depth rule as the ordinary one:
                 // the name "Depth(m)", 2 decimals and the axis mark 2. The kept binary caption is
                 // "Press-bin" for a depth as well.
                 PressUnitSetting = {1, 2};
             },
         .Kind = Writer::PuDat,
         .Expected = {dateLine('0'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t6",
                      "#4\tChannels:\t4", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1",
                      "#10\tChannel 2:\tDepth(m)\tDepth(m)\t2\t2", "#11\tReconvertion:\t0",
                      "#14\tChannel 3:\tPasteurisation(PU)\tPasteur(PU)\t2\t1",
                      "#18\tChannel 4:\tCo2(g/l)\tCo2(g/l)\t2\t1", "#19\tLine color:\t1\t2\t3\t4"},
         .DatChannelCount = 2,
         .Captions = {{"Temperature(°C)", "Temp-bin"}, {"Depth(m)", "Press-bin"}}},

        {.Name = "PuDepthFathom",
         .Model = KvoBrivoNr,
         .Settings =
             [] {
                 // Fathoms are the second depth unit, so the axis is inverted here too: the line
                 // ends in 1 decimal and mark 2.
                 PressUnitSetting = {2, 1};
             },
         .Kind = Writer::PuDat,
         .Expected = {dateLine('0'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t6",
                      "#4\tChannels:\t4", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1",
                      "#10\tChannel 2:\tDepth(fthm)\tDepth(fthm)\t1\t2", "#11\tReconvertion:\t0",
                      "#14\tChannel 3:\tPasteurisation(PU)\tPasteur(PU)\t2\t1",
                      "#18\tChannel 4:\tCo2(g/l)\tCo2(g/l)\t2\t1", "#19\tLine color:\t1\t2\t3\t4"},
         .DatChannelCount = 2,
         .Captions = {{"Temperature(°C)", "Temp-bin"}, {"Depth(fthm)", "Press-bin"}}},

        {.Name = "PuPsi",
         .Model = KvoBrivoNr,
         .Formats = {.DTT = 1},
         .Settings =
             [] {
                 // Zero decimals are a valid choice and are written as 0. The row also puts date
                 // and time in two columns, so "#3" is 7: line number, date, time and four
                 // channels.
                 PressUnitSetting = {3, 0};
             },
         .Kind = Writer::PuDat,
         .Expected = {dateLine('0'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t0", "#3\tColumns:\t7",
                      "#4\tChannels:\t4", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1",
                      "#10\tChannel 2:\tPressure(psi)\tPress(psi)\t0\t1", "#11\tReconvertion:\t0",
                      "#14\tChannel 3:\tPasteurisation(PU)\tPasteur(PU)\t2\t1",
                      "#18\tChannel 4:\tCo2(g/l)\tCo2(g/l)\t2\t1", "#19\tLine color:\t1\t2\t3\t4"},
         .DatChannelCount = 2,
         .Captions = {{"Temperature(°C)", "Temp-bin"}, {"Pressure(psi)", "Press-bin"}}},

        // The temperature-only variant: temperature and PU, the temperature reference line, no
        // pressure offset; captions of the temperature only.
        {.Name = "PuTVariant",
         .Model = KvoBrivoNr,
         .TVariant = true,
         .Variant = 1,
         .Settings =
             [] {
                 // Only the first number shows in this variant: PU gets 3 decimals. There is no
                 // CO2 line to use the second one. PU moves up to channel 2 and is written under
                 // "#10".
                 PuUnitSetting = {3, 1};
                 // Set, and switched on below, so that the absence of "#13" comes from the variant
                 // having no pressure and not from an offset that was off.
                 ConversionSettings().PressOffset.Value = 0.5L;
                 ConversionSettings().TempOffset.Value = 0.125L;
             },
         .Kind = Writer::PuDat,
         .TempOffsetOn = true,
         .PressOffsetOn = true,
         .Expected = {dateLine('0'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t4",
                      "#4\tChannels:\t2", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tTemperature(°C)\tTemp(°C)\t3\t1",
                      "#10\tChannel 2:\tPasteurisation(PU)\tPasteur(PU)\t3\t1", "#11\tReconvertion:\t0",
                      "#15\tTemperature Referance:\t0\t20.000", "#19\tLine color:\t1\t2\t3\t4",
                      "#21\tTemperature offset correction:\t1\t-0.125"},
         .DatChannelCount = 1,
         .Captions = {{"Temperature(°C)", "Temp-bin"}}},

        // The pressure-only variant has no PU: the ordinary pressure-only header.
        {.Name = "PuPressureOnlyVariant",
         .Model = KvoBrivoNr,
         .TVariant = true,
         .Variant = 2,
         .Settings =
             [] {
                 // The pressure name is "Pressure(Bar)" with a capital, and "#30" is present. Both
                 // are marks of the ordinary header, which shows that the pasteurisation writer
                 // hands this variant over to that form.
                 PressUnitSetting = {0, 1};
             },
         .Kind = Writer::PuDat,
         .TempOffsetOn = true,
         .Expected = {dateLine('0'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t3",
                      "#4\tChannels:\t1", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tPressure(Bar)\tPress(Bar)\t1\t1", "#11\tReconvertion:\t0",
                      "#15\tTemperature Referance:\t0\t20.000", "#19\tLine color:\t2\t2\t3\t4",
                      "#30\tTrend Type Number:\t1"},
         .DatChannelCount = 1,
         .Captions = {{"Pressure(Bar)", "Press-bin"}}},

        {.Name = "Model2Dab",
         .Model = KvoBrivoNr,
         .Kind = Writer::Dab,
         .Expected = {dateLine('B'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t4",
                      "#4\tChannels:\t2", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0", "#9\tChannel 1:\tTemperature\tTemp\t0\t1",
                      "#10\tChannel 2:\tPressure\tPress\t0\t1", "#19\tLine color:\t1\t2\t3\t4",
                      "#30\tTrend Type Number:\t1"}},

        {.Name = "Model2DabTVariant",
         .Model = KvoBrivoNr,
         .TVariant = true,
         .Variant = 1,
         .Kind = Writer::Dab,
         .Expected = {dateLine('B'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t3",
                      "#4\tChannels:\t1", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0", "#9\tChannel 1:\tTemperature\tTemp\t0\t1",
                      "#19\tLine color:\t1\t2\t3\t4", "#30\tTrend Type Number:\t1"}},

        {.Name = "Model2DabPressureOnly",
         .Model = KvoBrivoNr,
         .TVariant = true,
         .Variant = 2,
         .Kind = Writer::Dab,
         .Expected = {dateLine('B'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t3",
                      "#4\tChannels:\t1", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0", "#9\tChannel 1:\tPressure\tPress\t0\t1",
                      "#19\tLine color:\t2\t2\t3\t4", "#30\tTrend Type Number:\t1"}},

        // --- Companion files of the 3-axis models ---------------------------------------------------

        {.Name = "Tnr",
         .Model = KvoTiltNr,
         .Kind = Writer::Tnr,
         .Expected = {dateLine('B'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t10",
                      "#4\tChannels:\t8", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0", "#9\tChannel 1:\tgn\tgn\t0\t1",
                      "#10\tChannel 2:\tgr\tgr\t0\t1", "#14\tChannel 3:\tXn\tXn\t0\t1",
                      "#18\tChannel 4:\tYn\tYn\t0\t1", "#19\tLine color:\t1\t2\t3\t4",
                      "#22\tChannel 5:\tZn\tZn\t0\t1", "#23\tChannel 6:\tXr\tXr\t0\t1",
                      "#24\tChannel 7:\tYr\tYr\t0\t1", "#25\tChannel 8:\tZr\tZr\t0\t1",
                      "#30\tTrend Type Number:\t7"}},

        {.Name = "Mnr",
         .Model = KvoMagneticNr,
         .Kind = Writer::Mnr,
         .Expected = {dateLine('B'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t10",
                      "#4\tChannels:\t8", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0", "#9\tChannel 1:\tFn\tFn\t0\t1",
                      "#10\tChannel 2:\tFr\tFr\t0\t1", "#14\tChannel 3:\tUn\tUn\t0\t1",
                      "#18\tChannel 4:\tVn\tVn\t0\t1", "#19\tLine color:\t1\t2\t3\t4",
                      "#22\tChannel 5:\tWn\tWn\t0\t1", "#23\tChannel 6:\tUr\tUr\t0\t1",
                      "#24\tChannel 7:\tVr\tVr\t0\t1", "#25\tChannel 8:\tWr\tWr\t0\t1",
                      "#30\tTrend Type Number:\t7"}},

        {.Name = "Mhn",
         .Model = KvoCompTiltNr,
         .Kind = Writer::Mhn,
         .Expected = {dateLine('B'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t5",
                      "#4\tChannels:\t3", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0", "#9\tChannel 1:\tHn\tHn\t0\t1",
                      "#10\tChannel 2:\tUhn\tUhn\t0\t1", "#14\tChannel 3:\tVhn\tVhn\t2\t1",
                      "#19\tLine color:\t1\t2\t3\t4", "#30\tTrend Type Number:\t2"}},

        {.Name = "Acc",
         .Model = KvoTiltNr,
         .Kind = Writer::Acc,
         .Expected = {dateLine('B'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t6",
                      "#4\tChannels:\t4", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0",
                      "#9\tChannel 1:\tAcc. vector (m/s^2)\tG\t2\t1",
                      "#10\tChannel 2:\tAxes X,Y,Z (m/s^2)\tXacc\t2\t1",
                      "#14\tChannel 3:\tAxes X,Y,Z (m/s^2)\tYacc\t2\t1",
                      "#18\tChannel 4:\tAxes X,Y,Z (m/s^2)\tZacc\t2\t1", "#19\tLine color:\t9\t3\t4\t5",
                      "#30\tTrend Type Number:\t8"}},

        {.Name = "Mag",
         .Model = KvoMagneticNr,
         .Formats = {.DTT = 1},
         .Kind = Writer::Mag,
         .Expected = {dateLine('B'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t0", "#3\tColumns:\t7",
                      "#4\tChannels:\t4", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0", "#9\tChannel 1:\tMag. vector(nT)\tF\t2\t1",
                      "#10\tChannel 2:\tAxes U,V,W (nT)\tU\t2\t1",
                      "#14\tChannel 3:\tAxes U,V,W (nT)\tV\t2\t1",
                      "#18\tChannel 4:\tAxes U,V,W (nT)\tW\t2\t1", "#19\tLine color:\t9\t3\t4\t5",
                      "#30\tTrend Type Number:\t9"}},

        // Eight channels announced, six described: what the readers of these files expect.
        {.Name = "Bmd",
         .Model = KvoMagneticNr,
         .Kind = Writer::Bmd,
         .Expected = {dateLine('B'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t8",
                      "#4\tChannels:\t8", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0", "#9\tChannel 1:\tUVWuncor\tUr\t0\t1",
                      "#10\tChannel 2:\tUVWuncor\tVr\t0\t1", "#14\tChannel 3:\tUVWuncor\tWr\t0\t1",
                      "#18\tChannel 4:\tUVWrcor-UVWr\tUd\t0\t1", "#19\tLine color:\t1\t2\t3\t4",
                      "#22\tChannel 5:\tUVWrcor-UVWr\tVd\t0\t1", "#23\tChannel 6:\tUVWrcor-UVWr\tWd\t0\t1",
                      "#30\tTrend Type Number:\t22"}},

        {.Name = "Bad",
         .Model = KvoTiltNr,
         .Kind = Writer::Bad,
         .Expected = {dateLine('B'), "#1\tRecorder:\t3T0123", "#2\tFile type:\t1", "#3\tColumns:\t8",
                      "#4\tChannels:\t8", "#5\tField separation:\t0", "#6\tDecimal point:\t0",
                      "#7\tDate def.:\t0\t0", "#8\tTime def.:\t0", "#9\tChannel 1:\tXYZ\tXr\t0\t1",
                      "#10\tChannel 2:\tXYZ\tYr\t0\t1", "#14\tChannel 3:\tXYZ\tZr\t0\t1",
                      "#18\tChannel 4:\tDiff-XYZ\tXd\t0\t1", "#19\tLine color:\t1\t2\t3\t4",
                      "#22\tChannel 5:\tDiff-XYZ\tYd\t0\t1", "#23\tChannel 6:\tDiff-XYZ\tZd\t0\t1",
                      "#30\tTrend Type Number:\t23"}},
    };
    return cases;
}

// Calls the writer that belongs to the row and passes on its result. Only the two data file
// writers receive the captions; with the other kinds the record stays as the caller made it, which
// is why those rows list no captions.
bool writeCase(const HeaderCase& c, TextWriter& w, TDataFileCaptions& captions) {
    // There is no default branch, so compilers that check switches over enumerations can report a
    // kind added to Writer but not handled here.
    switch (c.Kind) {
    case Writer::Dat:
        return WriteDatHeader(w, captions, c.Reconversion, c.TempOffsetOn, c.PressOffsetOn, c.SalOffsetOn,
                              c.Formats);
    case Writer::PuDat:
        // This writer takes no salinity flag, so SalOffsetOn in a row has no effect for this kind.
        return WritePuDatHeader(w, captions, c.Reconversion, c.TempOffsetOn, c.PressOffsetOn, c.Formats);
    case Writer::Dab:
        return WriteDabHeader(w, c.Formats);
    case Writer::Tnr:
        // The tilt and magnetic files share one writer. Their expected headers have the same
        // shape, 8 channels and trend type 7, and differ in the channel names.
        return WriteDab8Header(w, TDab8Kind::Tilt, c.Formats);
    case Writer::Mnr:
        return WriteDab8Header(w, TDab8Kind::Magnetic, c.Formats);
    case Writer::Mhn:
        return WriteTrend2Header(w, c.Formats);
    case Writer::Acc:
        return WriteTrend8Header(w, TTrend8Kind::Acceleration, c.Formats);
    case Writer::Mag:
        // The kind changes more than the names: the acceleration header is expected with trend
        // type 8 and the magnetic one with 9, although both come from the same function.
        return WriteTrend8Header(w, TTrend8Kind::Magnetic, c.Formats);
    case Writer::Bmd:
        return WriteBmdHeader(w, c.Formats);
    case Writer::Bad:
        return WriteBadHeader(w, c.Formats);
    case Writer::Ecg:
        return WriteEcgHeader(w, c.Formats);
    }
    // Reached only with a value outside the enumeration. The false makes the check in writeAndRead
    // fail, so such a row cannot pass unnoticed.
    return false;
}

// Runs each row from a fresh state and compares the header as a whole, so a missing, additional or
// moved line fails just as a wrong text does. The checks do not abort, so one run reports all
// differing rows.
TEST_F(DataFileHeadersTest, GoldenHeaders) {
    for (const HeaderCase& c : headerCases()) {
        SCOPED_TRACE(c.Name);
        // Needed for each row, because SetUp runs once for the whole loop. Without it the units
        // and offsets of one row would appear in the headers of the next.
        resetAll();
        useModel(c.Model, c.Firmware);
        // Set after useModel, since the flag is a member of the logger that useModel has just
        // created.
        CurrentLogger->ConnectedTVariant = c.TVariant;
        CurrentRecorder().VariantIndex = c.Variant;
        // The test for an empty function is required: calling an empty std::function throws
        // std::bad_function_call, and several rows have no settings.
        if (c.Settings)
            c.Settings();

        // A new record for each row, because the writers leave captions of channels they do not
        // write untouched. A shared one would carry texts over from earlier rows.
        TDataFileCaptions captions;
        const QStringList lines = writeAndRead([&](TextWriter& w) { return writeCase(c, w, captions); });
        const QStringList expected(c.Expected.begin(), c.Expected.end());
        EXPECT_EQ(lines, expected) << "got:\n" << lines.join(u'\n').toStdString();

        // The default of -1 means that the row makes no statement about the count. Zero would be a
        // real expectation and is compared.
        if (c.DatChannelCount >= 0) {
            EXPECT_EQ(captions.DatChannelCount, c.DatChannelCount);
        }
        // The record is indexed from 0 and channels are counted from 1, so entry k is channel k +
        // 1 in the messages.
        for (std::size_t k = 0; k < c.Captions.size(); ++k) {
            EXPECT_EQ(captions.ChannelCaptions[k], c.Captions[k].first) << "channel " << k + 1;
            EXPECT_EQ(captions.BinChannelCaptions[k], c.Captions[k].second) << "channel " << k + 1;
        }
    }
}

// A recorder that is its temperature-only variant by a template (no connected recorder, the
// template's flag) has VariantIndex 0; it counts as the "-T" variant.
TEST_F(DataFileHeadersTest, TemplateTemperatureVariantCountsAsVariantOne) {
    // SetUp has just dropped the logger, so this covers the call without a recorder: it must give
    // 0 and not reach through a missing logger.
    EXPECT_EQ(EffectiveVariantIndex(), 0); // no recorder
    useModel(KvoBrivoNr);
    CurrentLogger->NoRecorder = true;
    CurrentLogger->TemplateTVariant = true;
    CurrentRecorder().VariantIndex = 0;
    // A precondition, hence ASSERT: unless the template flag makes this recorder count as the
    // variant, the expected 1 on the next line would say nothing.
    ASSERT_TRUE(CurrentLogger->IsTVariant());
    EXPECT_EQ(EffectiveVariantIndex(), 1);

    // An index other than 0 is kept even for the variant. Only the 0 is replaced, so a
    // pressure-only recorder with index 2 is not taken for the temperature-only one.
    CurrentRecorder().VariantIndex = 2;
    EXPECT_EQ(EffectiveVariantIndex(), 2);
    // Not the variant: the index is passed on as it is (the writers only read it for variants).
    CurrentLogger->TemplateTVariant = false;
    // The same index 0 that gave 1 above now gives 0, as the template flag has been taken back.
    // The replacement depends on both the flag and the index.
    CurrentRecorder().VariantIndex = 0;
    EXPECT_EQ(EffectiveVariantIndex(), 0);
}

// Channels the writer does not write keep what the pass's record held.
TEST_F(DataFileHeadersTest, CaptionsOfUnwrittenChannelsAreKept) {
    // A model with a single channel is chosen so that index 1, the second channel, is one that the
    // writer has no line for.
    useModel(MoorlinMiniNr);
    TDataFileCaptions captions;
    captions.ChannelCaptions[1] = QStringLiteral("earlier");
    captions.BinChannelCaptions[1] = QStringLiteral("earlier-bin");
    // Only the captions matter here, so the returned lines are dropped; writeAndRead still checks
    // that writing succeeded.
    writeAndRead([&](TextWriter& w) { return WriteDatHeader(w, captions, false, false, false, false); });
    EXPECT_EQ(captions.ChannelCaptions[0], QStringLiteral("Temperature(°C)"));
    // The writer must assign only the channels it writes. Clearing the whole record at the start
    // of a header would break this check and lose what was there before.
    EXPECT_EQ(captions.ChannelCaptions[1], QStringLiteral("earlier"));
    EXPECT_EQ(captions.BinChannelCaptions[1], QStringLiteral("earlier-bin"));
    EXPECT_EQ(captions.DatChannelCount, 1);
}

// Model 13 in its logic firmware writes the lines of temperature, pressure and sound, as its
// other firmware does: its sound column holds the channel-flag byte.
TEST_F(DataFileHeadersTest, SonicLogicFirmwareHasTheThreeChannelLines) {
    // The braces with uint8_t give the list its element type. Plain 8 and 9 would make it a list
    // of int, and the loop variable would then be a narrowing copy.
    for (const uint8_t firmware : {uint8_t{8}, uint8_t{9}}) {
        // Converted to int because a uint8_t is streamed as a character, so 8 and 9 would appear
        // in the message as a backspace and a tab.
        SCOPED_TRACE(int(firmware));
        useModel(KvoSonicNr, firmware);
        TDataFileCaptions captions;
        const QStringList lines =
            writeAndRead([&](TextWriter& w) { return WriteDatHeader(w, captions, false, false, false, false); });
        // The first nine lines carry the tags 0 to 8 in order, so index 4 is the "#4" line. From
        // "#9" on, tags and positions can part, and the checks below search for the text instead.
        EXPECT_EQ(lines[4], QStringLiteral("#4\tChannels:\t3"));
        // The filter matches part of a line and the count must be exactly 1, so both a missing and
        // a repeated temperature line fail.
        EXPECT_TRUE(lines.filter(QStringLiteral("#9\tChannel 1:\tTemperature")).size() == 1);
        EXPECT_TRUE(lines.contains(QStringLiteral("#14\tChannel 3:\tSonic\tSonic\t0\t1")));
        EXPECT_EQ(captions.DatChannelCount, 3);
        EXPECT_EQ(captions.BinChannelCaptions[0], QStringLiteral("Temp-bin"));
    }
}

// The bytes on disk: Windows-1252 "°" (0xB0) and CR LF after every line, nothing else.
TEST_F(DataFileHeadersTest, HeaderBytesAreWindows1252WithCrLf) {
    useModel(MoorlinMiniNr);
    TDataFileCaptions captions;
    QByteArray bytes;
    writeAndRead([&](TextWriter& w) { return WriteDatHeader(w, captions, false, false, false, false); },
                 &bytes);
    // The literal is cut after \xB0 because a hexadecimal escape takes in all hex digits that
    // follow: "\xB0C" would be read as one value and not as the degree byte followed by the letter
    // C.
    EXPECT_TRUE(bytes.contains(QByteArray("#9\tChannel 1:\tTemperature(\xB0"
                                          "C)\tTemp(\xB0"
                                          "C)\t3\t1\r\n")));
    // One CR LF for each of the 13 lines of this model's default header: the tags 0 to 9, then 11,
    // 19 and 30.
    EXPECT_EQ(bytes.count("\r\n"), 13);
    // As many LF as CR LF pairs means that no line ends in a bare LF. Counting the pairs alone
    // would not reveal one.
    EXPECT_EQ(bytes.count('\n'), 13);
    EXPECT_TRUE(bytes.startsWith("#0\tDate-time:\t2024-03-05 14:07:09\r\n#1\tRecorder:\t3T0123\r\n"));
}

// --- Out-of-range report header ---------------------------------------------------------------

TEST_F(DataFileHeadersTest, OutOfRangeReportHeader) {
    // The inputs are the detection source and the two correction modes; the members ending in an
    // underscore, or without "Mode", are the texts that these must give.
    struct Case {
        uint8_t Source, DvMode, UvMode;
        const char *Source_, *Dv, *Uv;
    };
    // The DV and UV modes differ in the two middle rows, so the writer cannot pass by using one
    // for both. The last row uses 7 and 200, both of which must fall back to "No correction".
    const Case cases[] = {
        {0, 0, 0, "Full Scale (1-4094)", "No correction", "No correction"},
        {1, 1, 2, "RBD values", "Last value before", "Max/Min UV-limits"},
        {2, 2, 1, "RID values", "Max/Min DV-limits", "Last value before"},
        // A mode outside 0..2 corrects nothing, so it is named so.
        {3, 7, 200, "User definition", "No correction", "No correction"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Source_);
        // The modes come from the global settings, while the source is passed as an argument. Both
        // modes are assigned in each round, so no reset is needed between the cases.
        ConversionSettings().OorDvCorrection = c.DvMode;
        ConversionSettings().OorUvCorrection = c.UvMode;
        const QStringList lines = writeAndRead([&](TextWriter& w) {
            // The file name is just text for the first line; the header itself goes to the
            // temporary file. No model has been selected in this test, so this header has to work
            // without a current recorder, unlike the data file headers.
            return WriteOorReportHeader(w, QStringLiteral("/data/M/3T0123.OOR"), c.Source);
        });
        const QStringList expected{
            "\tFilename               : /data/M/3T0123.OOR",
            "\tTime of Conversion     : 2024-03-05 14:07:09",
            QStringLiteral("\tDV OOR detection method: ") + c.Source_,
            QStringLiteral("\tDV correction method   : ") + c.Dv,
            QStringLiteral("\tUV correction method   : ") + c.Uv,
            "",
            "     \t              Measurement",
            "\tMeas.Nr. Time&Date         Type    Value  OOR   CORR.-Value",
            "\t------------------------------------------------------------",
        };
        EXPECT_EQ(lines, expected);
    }
}

// --- Failures -----------------------------------------------------------------------------------

// A device that takes nothing: every flush fails.
class FullDevice : public QIODevice {
protected:
    // QIODevice declares this as pure virtual, so it must exist for the class to be usable,
    // although the device is opened for writing only.
    qint64 readData(char*, qint64) override { return -1; }
    // Returning -1 is how a QIODevice reports a failed write. The error string is set first, so
    // that the writer can pick it up when it sees the failure.
    qint64 writeData(const char*, qint64) override {
        setErrorString(QStringLiteral("No space left on device"));
        return -1;
    }
};

TEST_F(DataFileHeadersTest, FailedWriteGivesFalseWithTheWritersErrorText) {
    useModel(KvoMagneticNr);
    // Declared before the writer that is opened on it. Local objects are destroyed in reverse
    // order, so the device outlives the writer that refers to it.
    FullDevice device;
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    TextWriter w;
    ASSERT_TRUE(w.open(&device));
    // Fill the writer's buffer to just below a flush, so the header's lines hit the device.
    w.write(QString(64 * 1024 - 100, u'x'));
    // Confirms that the filling, 65436 characters, is still in the buffer. If it had already
    // reached the device, the failure below would come from the filling and not from the header.
    ASSERT_TRUE(w.errorText().isEmpty());
    TDataFileCaptions captions;
    // The failure occurs part way through a header, when its lines overflow the buffer. The writer
    // of the header has to report it through its result and not leave it to the later close.
    EXPECT_FALSE(WriteDatHeader(w, captions, false, false, false, false));
    EXPECT_TRUE(w.errorText().contains(QStringLiteral("No space left on device")));
    // The error sticks to the text writer: later headers on it must give false too, whichever
    // function writes them.
    EXPECT_FALSE(WriteDabHeader(w));
    EXPECT_FALSE(WriteOorReportHeader(w, QStringLiteral("x.OOR"), 0));
}

TEST_F(DataFileHeadersTest, WritersRefuseAFileThatIsNotOpenOrNoRecorder) {
    TextWriter closed;
    TDataFileCaptions captions;
    // A recorder is selected here, so the refusals that follow can only be due to the writer not
    // being open. The second half of the test turns this round: open writer, no recorder.
    useModel(MoorlinMiniNr);
    EXPECT_FALSE(WriteDatHeader(closed, captions, false, false, false, false));
    EXPECT_FALSE(WriteEcgHeader(closed));
    EXPECT_FALSE(WriteOorReportHeader(closed, QStringLiteral("x.OOR"), 0));
    // A refused header must not leave traces in the caption record: the count is still 0, and a
    // caller cannot mistake it for a header that was written.
    EXPECT_EQ(captions.DatChannelCount, 0);

    // Removes the recorder for the second half. The buffer takes the place of a file, so that the
    // test can look at what arrived in it.
    ResetCurrentLogger();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TextWriter w;
    ASSERT_TRUE(w.open(&buffer));
    EXPECT_FALSE(WriteDatHeader(w, captions, false, false, false, false));
    EXPECT_FALSE(WriteBmdHeader(w));
    // Closing comes before the look at the buffer, because text still held by the writer would
    // otherwise go unnoticed. It must also succeed: a refusal for lack of a recorder is not a
    // write error.
    ASSERT_TRUE(w.close());
    EXPECT_TRUE(buffer.data().isEmpty());
}

// --- Number forms -------------------------------------------------------------------------------

TEST(DataFileHeaderNumbers, FixedIntegerAndScientificForms) {
    // Three decimals and no padding. Negative zero and values that round to zero lose their sign,
    // so -0.0001 gives "0.000" and not "-0.000". Long values are not cut: 12345.6789 gives
    // "12345.679".
    const std::pair<Extended, const char*> fixed[] = {
        {0.5L, "0.500"},  {-1.25L, "-1.250"},  {3, "3.000"},
        {-0.0L, "0.000"}, {-0.0001L, "0.000"}, {12345.6789L, "12345.679"},
    };
    for (const auto& [v, text] : fixed)
        EXPECT_EQ(HeaderFixed53(v), QString::fromLatin1(text)) << double(v);

    // The width of five is a minimum, filled with blanks on the left: 30 gets three of them and
    // -150 one. Six digits are written in full, since cutting them would change the number.
    EXPECT_EQ(HeaderInteger5(30), QStringLiteral("   30"));
    EXPECT_EQ(HeaderInteger5(-150), QStringLiteral(" -150"));
    EXPECT_EQ(HeaderInteger5(123456), QStringLiteral("123456"));

    // Two significant digits and an exponent with a sign and four digits. Halves are rounded away
    // from zero: 125 gives 1.3 and 365 gives 3.7, where rounding to even would give 1.2 and 3.6.
    // Rounding can also carry into the exponent, as 9999 becomes "1.0E+0004".
    const std::pair<Extended, const char*> scientific[] = {
        {30, "3.0E+0001"},       {1, "1.0E+0000"},    {0, "0.0E+0000"},     {0.25L, "2.5E-0001"},
        {125, "1.3E+0002"},      {9999, "1.0E+0004"}, {65535, "6.6E+0004"}, {-30, "-3.0E+0001"},
        {1.5e-12L, "1.5E-0012"}, {365, "3.7E+0002"},
    };
    for (const auto& [v, text] : scientific)
        EXPECT_EQ(HeaderScientific5(v), QString::fromLatin1(text)) << double(v);
}

// --- Data lines ---------------------------------------------------------------------------------

// A data line of the header's channel count has exactly the "#3" column count of fields.
TEST_F(DataFileHeadersTest, DataLineFieldsMatchTheColumnsOfTheHeader) {
    // The three ways of placing date and time. With nine channels the first gives 2 + 9 = 11
    // columns and the other two 3 + 9 = 12, the last one because the blank between date and time
    // is itself a separator.
    const TDataFileFormatSettings formats[] = {
        {.FS = 0, .DTT = 0}, // TAB, date and time in one field: "05.03.24 14:07:09"
        {.FS = 0, .DTT = 1}, // TAB, two fields
        {.FS = 1, .DTT = 0}, // blanks: always two fields
    };
    useModel(KvoMagneticNr);
    for (const TDataFileFormatSettings& f : formats) {
        SCOPED_TRACE(f.FS * 10 + f.DTT);
        TDataFileCaptions captions;
        const QStringList header = writeAndRead(
            [&](TextWriter& w) { return WriteDatHeader(w, captions, false, false, false, false, f); });
        // The header is split at TAB whatever the data separator is, since its own fields are
        // separated by TAB even when the data lines use blanks. Section 2 of "#3", "Columns:",
        // "11" is the number.
        const int columns = header[3].section(u'\t', 2).toInt();
        const int channels = header[4].section(u'\t', 2).toInt();
        // Guards the loop below, which fills the channels up to this count, and the final check
        // for 4009, which holds only with nine of them.
        ASSERT_EQ(channels, 9);

        TMeasurementTimeState state;
        state.Format = MakeDataFileFormat(f);
        // The date-time text is composed with the same formats as the header, so both sides take
        // the decision between one and two columns from the same settings.
        ComposeDateTimeTextFrom(state, QStringLiteral("05.03.24"), QStringLiteral("14:07:09"));

        const QChar sep = DataFieldSeparator(f);
        // Not empty on purpose: the line is reused from one measurement to the next, so
        // StartDataLine must replace the content and not append to it.
        QString line = QStringLiteral("left over from the previous line");
        StartDataLine(line, 1234, sep, state.DateTimeText);
        AppendDataValue(line, sep, QStringLiteral("12.345"));
        // Channel 1 was added above as formatted text, so this starts at 2. The values 4002 to
        // 4009 differ from each other, which lets the last check recognise the final channel.
        for (int k = 2; k <= channels; ++k)
            AppendRawValue(line, sep, 4000 + k);
        // Splitting at the data separator counts what a reader of the file would see. A separator
        // too many, for example at the end of the line, would give one more field than the header
        // announces.
        EXPECT_EQ(line.split(sep).size(), columns) << line.toStdString();
        EXPECT_TRUE(line.startsWith(QStringLiteral("1234") + sep + QStringLiteral("05.03.24")));
        EXPECT_TRUE(line.endsWith(sep + QStringLiteral("4009")));
    }
}

TEST(DataFileHeaderLines, SeparatorAndDateTimeColumnsFollowTheFormats) {
    EXPECT_EQ(DataFieldSeparator({.FS = 0}), QChar(u'\t'));
    EXPECT_EQ(DataFieldSeparator({.FS = 1}), QChar(u' '));
    // A separator index outside the known ones falls back to TAB, not to a blank, and so does not
    // force date and time into two columns by itself.
    EXPECT_EQ(DataFieldSeparator({.FS = 7}), QChar(u'\t'));
    EXPECT_FALSE(DateTimeInTwoColumns({.FS = 0, .DTT = 0}));
    EXPECT_TRUE(DateTimeInTwoColumns({.FS = 0, .DTT = 1}));
    // The blank wins over the setting for a single column, as a date and time joined by a blank
    // would be read as two fields anyway.
    EXPECT_TRUE(DateTimeInTwoColumns({.FS = 1, .DTT = 0}));

    QString line;
    // The helpers take the text as it is: the blank inside "d t" stays, and the negative line
    // number keeps its sign. No separator stands at the start or the end of the finished line.
    StartDataLine(line, -5, u'\t', u"d t");
    AppendDataValue(line, u'\t', u"____");
    AppendRawValue(line, u'\t', 0);
    EXPECT_EQ(line, QStringLiteral("-5\td t\t____\t0"));
}

// The byte forms of the data-line helpers give the Windows-1252 bytes of the text forms, "?"
// for a character without a byte, and start afresh on a buffer that held a longer line.
TEST(DataFileHeaderLines, ByteLinesAreTheEncodedTextLines) {
    const QString longDateTime = QString(70, u'7'); // beyond the usual size of a date-time
    // TAB and blank are the real separators. The degree sign is one byte in Windows-1252 but not
    // in UTF-8, and the omega has no byte there at all, so the last two show whether the separator
    // itself is encoded properly.
    for (const QChar sep : {QChar(u'\t'), QChar(u' '), QChar(u'\u00B0'), QChar(u'\u03A9')}) {
        for (const QString& dateTime : {QStringLiteral("05.03.24 14:07:09"), QStringLiteral("\u00B0\u03A9"), longDateTime}) {
            // The text form serves as the reference: it is built first and encoded as a whole, and
            // the byte form, which encodes piece by piece, must come to the same bytes.
            QString text;
            StartDataLine(text, 1234567, sep, dateTime);
            AppendDataValue(text, sep, u"12,5\u00B0");
            AppendRawValue(text, sep, -4095);
            AppendDataValue(text, sep, MissingValueText);

            // Filled with 200 characters, so a byte helper that overwrites the front without
            // shortening the buffer would leave a tail of "x" behind.
            std::string bytes(200, 'x');
            StartDataLine(bytes, 1234567, sep, dateTime);
            AppendDataValue(bytes, sep, u"12,5\u00B0");
            AppendRawValue(bytes, sep, -4095);
            // The missing value goes in here with the separator already in front, in a single
            // call, where the text form passes the two apart. Both ways must give the same bytes.
            AppendDataText(bytes, sep + MissingValueText);
            EXPECT_EQ(QByteArray::fromStdString(bytes), Cp1252::fromUnicode(text)) << text.toStdString();
        }
    }
}

} // namespace
