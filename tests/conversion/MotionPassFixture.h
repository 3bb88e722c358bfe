#pragma once
// A small conversion pass for the converters that read their own record groups (tilt,
// compass, 3-axis, inner temperature): the raw bytes go to a .DAD in a temporary folder, a real
// TRawReader reads them, and the records are handed to the converter the way the pass does
// (pair flags, first group, T1, converter, listing line, bank step). Outputs are in-memory
// text files.
//
// Constants of every fixture (exact binary fractions, so no rounding tie can occur):
//   temperature = -10 + code / 32  (960 -> 20.00 °C)
//   pressure    = code / 512 bar   (1280 -> 2.500 bar), reference temperature 20 °C
#include "conversion/ChannelFile.h"
#include "conversion/ConversionSettings.h"
#include "conversion/Data.h"
#include "conversion/MeasurementTime.h"
#include "conversion/OorLines.h"
#include "conversion/RawReader.h"
#include "conversion/RecordFormats.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "recorder/IdDecoding.h"
#include "core/Statistics.h"
#include "recorder/MemoryImages.h"
#include "platform/TextFile.h"
#include "support/AllModels.h"
#include "support/ProgramState.h"
#include "support/RawFileBuilder.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"
#include "core/UnitSettings.h"
#include "core/LoggerType.h"
#include "core/RecorderBase.h"

#include <QBuffer>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Readable failures of QString comparisons.
inline void PrintTo(const QString& S, std::ostream* Os) {
    *Os << '"' << S.toStdString() << '"';
}

namespace motionpass {

// A three-byte group holding X = b0 + (b2 and 15) * 256 and Y = b1 + (b2 shr 4) * 256.
inline std::vector<uint8_t> pair12(uint16_t X, uint16_t Y) {
    return {static_cast<uint8_t>(X & 0xFF), static_cast<uint8_t>(Y & 0xFF),
            static_cast<uint8_t>(((Y >> 8) << 4) | (X >> 8))};
}
// Words low byte first; byte runs joined.
inline std::vector<uint8_t> words(std::initializer_list<uint16_t> W) {
    return RawFileBuilder::Words(W);
}
inline std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> Parts) {
    return RawFileBuilder::Join(Parts);
}

// One text output of the pass.
struct Output {
    Output() {
        buffer.open(QIODevice::WriteOnly);
        writer.open(&buffer);
    }
    QStringList lines() {
        writer.close();
        QStringList l = QString::fromLatin1(buffer.data()).split(QStringLiteral("\r\n"));
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }
    QBuffer buffer;
    TextWriter writer;
};

// The state, context and outputs of one pass.
struct MotionPass {
    // Converts Raw record by record with Converter. ReadsFirstGroup: the pass reads and
    // unpacks the first three-byte group and converts T1 (formats 5, 6, 7, 11).
    void run(uint8_t Format, TRecordConverter Converter, bool ReadsFirstGroup,
             const std::vector<uint8_t>& Raw) {
        state.Time.IntervalSeconds.fill(60);
        state.Time.IntervalCounts.fill(100000);
        state.Time.IntervalOrder.fill(1);
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("3M0123.DAD"));
        ASSERT_TRUE(RawFileBuilder::WriteBytes(path, Raw));
        ASSERT_TRUE(input.open(path));
        TRawReaderSetup setup;
        setup.Model = CurrentLogger->GetLoggerType();
        setup.Firmware = CurrentLogger->Firmware;
        reader = std::make_unique<TRawReader>(state.RawReader, input, dac.writer, setup);

        oorLines = std::make_unique<TOorLineWriter>(oor.writer, state.Time);
        ctx.TempOor = &tempOor;
        ctx.PressOor = &pressOor;
        ctx.TiOor = &tiOor;
        ctx.AngleOor = &angleOor;
        ctx.Window = &window;
        ctx.Dat = &dat.writer;
        ctx.Dab = &dab.writer;
        ctx.Tnr = &tnr.writer;
        ctx.Acc = &acc.writer;
        ctx.Mnr = &mnr.writer;
        ctx.Mhn = &mhn.writer;
        ctx.Mag = &mag.writer;
        ctx.Bmd = withBmd ? &bmd.writer : nullptr;
        ctx.Btd = &btd.writer;
        ctx.OorLines = oorLines.get();
        ctx.BpdSet = &bpd;
        ctx.BpiSet = &bpi;
        ctx.VohSet = &voh;
        ctx.Reader = reader.get();
        ctx.Motion = CheckedMotionSettings();
        ctx.Rules = DecodingRulesOf(CurrentLogger->GetLoggerType(), CurrentLogger->Firmware);
        ctx.Recorder = &CurrentRecorder();
        ctx.AngleSwitches = ConversionSettings().AngleSwitches;
        a90.Recorder = CurrentRecorder().MidSequenceText + CurrentLogger->RecorderName;
        ctx.A90 = &a90;
        bpd.SetChannelCount(2);
        bpi.SetChannelCount(2);
        voh.SetChannelCount(2);
        tempOor.Dv.LastGood = 1000;
        tempOor.Uv.LastGood = 15;
        pressOor.Dv.LastGood = 1000;
        pressOor.Uv.LastGood = 10;

        const TLoggerType model = CurrentLogger->GetLoggerType();
        while (!reader->AtEnd()) {
            state.RawReader.RecordFilled = true;
            if (HasIntervalChannelFlags() && rec.MeasurementNumber > 0)
                SetIntervalPairFlags(model, state, rec, CurrentRecorder());
            if (ReadsFirstGroup) {
                if (!reader->ReadRawGroup3(false))
                    break;
                UnpackFirstGroup(Format, model, state.RawReader.RawBytes, rec);
                if (FirstTemperatureSampleDue(model, CurrentLogger->Firmware, Format, rec))
                    DoTemperatureSample(state, rec, ctx);
            }
            Converter(state, rec, ctx);
            const int m = model;
            if (m != 13 && m != 23 && m != 25 && m != 26 && m != 29 && m != 31)
                reader->EndDacLine(rec.MeasurementNumber);
            reader->BankStep();
        }
    }

    QTemporaryDir dir;
    TConversionState state;
    TPassRecord rec;
    TRecordContext ctx;
    TOOR tempOor, pressOor, tiOor;
    std::array<TOOR, 3> angleOor;
    TConvertWindow window;
    Output dat, dab, oor, dac, tnr, acc, mnr, mhn, mag, bmd, btd;
    bool withBmd = true;
    std::unique_ptr<TOorLineWriter> oorLines;
    TData bpd, bpi, voh;
    TA90Slot a90;
    TRawInput input;
    std::unique_ptr<TRawReader> reader;
};

class MotionPassTest : public ::testing::Test {
protected:
    void SetUp() override { fresh(); }
    void TearDown() override {
        pass.reset();
        ResetConversionState();
    }

    // Every program-wide setting back to the fixture's, and a new pass.
    void fresh() {
        pass.reset();
        ResetConversionState();
        CreateCurrentLogger(AllModels());
        SetRecorderDateTime(CurrentRecorder().MidSchedule.Start, 24, 5, 1, 12, 0, 0);
        CurrentRecorder().MidSchedule.StartDelay = 60;
        CurrentRecorder().MidSchedule.Interval1 = 60; // the models with the two-interval register layout
        CurrentRecorder().MidSchedule.Count1 = 100000;
        DataFileFormatSettings() = TDataFileFormatSettings{1, 0, 0, 0, 0, 0}; // point, TAB, one column
        ApplyDateTimeFormat();
        TempUnitSetting = {0, 2};
        PressUnitSetting = {0, 3};
        TiUnitSetting = {0, 2};
        AngleUnitSetting = {1, 2};
        AngleDecimals = 2;
        pass = std::make_unique<MotionPass>();
        TConversionState& s = pass->state;
        s.TempCoeffs[0] = -10;
        s.TempCoeffs[1] = 0.03125L;
        s.PressCoeffs[1] = 0.001953125L;
        s.PressTrefCoeffs[0] = 960;
        s.ReferenceTemperature = 20;
    }

    static void useModel(TLoggerType Model, uint8_t Firmware) {
        CurrentLogger->SetLoggerType(Model);
        CurrentLogger->Firmware = Firmware;
        CurrentLogger->SetSerialNumber(123);
        CurrentLogger->UpdateRecorderName();
        ResizeMemoryImages(Model);
        CurrentRecorder().MidSequenceText = QStringLiteral("3");
    }

    static const TChannelStatistics& stats(int Channel) {
        return ChannelStatistics().Channel[static_cast<std::size_t>(Channel)];
    }

    std::unique_ptr<MotionPass> pass;
};

} // namespace motionpass
