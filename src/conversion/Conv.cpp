#include "conversion/Conv.h"

#include "conversion/Accel3dRecords.h"
#include "conversion/CalibrationConstants.h"
#include "conversion/CondRecords.h"
#include "conversion/CompassRecords.h"
#include "conversion/ConversionOutputs.h"
#include "conversion/ConversionReport.h"
#include "conversion/ConversionSettings.h"
#include "conversion/FumaroRecords.h"
#include "conversion/HeartRecords.h"
#include "conversion/LightRecords.h"
#include "conversion/SoundRecords.h"
#include "conversion/DataFileHeaders.h"
#include "conversion/InnerTempRecords.h"
#include "conversion/LinearEstimationSettings.h"
#include "conversion/MeasurementTime.h"
#include "conversion/OffsetSettings.h"
#include "conversion/TempPressureRecords.h"
#include "conversion/TiltRecords.h"
#include "conversion/UnitConversions.h"
#include "conversion/UtilConv.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "recorder/IdDecoding.h"
#include "core/MB.h"
#include "recorder/SequenceTexts.h"
#include "core/VornMessage.h"
#include "link/Delay.h"
#include "recorder/Recorder.h"
#include "recorder/MemoryImages.h"
#include "platform/TextFile.h"
#include "core/EditionNames.h"
#include "core/UnitSettings.h"
#include "platform/Extended.h"
#include "core/LoggerType.h"

#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// ---------------------------------------------------------------- results and hand-off

namespace {

TConversionResults& resultsInstance() {
    static TConversionResults r;
    return r;
}

TGroupHandoff& handoffInstance() {
    static TGroupHandoff h;
    return h;
}

} // namespace

TConversionResults& ConversionResults() {
    return resultsInstance();
}

void ResetConversionResults() {
    resultsInstance() = TConversionResults{};
}

void SetConversionGroupHandoff(TGroupHandoff Handoff) {
    handoffInstance() = std::move(Handoff);
}

const TGroupHandoff& ConversionGroupHandoff() {
    return handoffInstance();
}

void ResetConversionGroupHandoff() {
    handoffInstance() = nullptr;
}

// --------------------------------------------------------------- a pass that keeps no row

// The range lies beyond the data, or every measurement in it is stamped at or after the
// connection time, or (the only other way no row is written) every record of it is erased.
// A range is named as far as the data reach.
void ShowNoRowKept(const TNoRowKept& Facts, const FormatSettings& Settings) {
    const TConvertWindow& w = Facts.Window;
    const auto stamp = [&Settings](TDateTime t) { return FormatDateTime(u"ddddd tt", t, Settings); };
    const QString which = w.Ranged ? QStringLiteral("from %1 to %2 in %3")
                                         .arg(w.From)
                                         .arg(std::min(w.To, Facts.LastMeasurement))
                                         .arg(Facts.InputName)
                                   : QStringLiteral("in ") + Facts.InputName;
    QString text;
    if (w.Ranged && Facts.LastMeasurement < w.From) {
        text = QStringLiteral(
                   "The range from %1 to %2 lies beyond the %3 measurements in %4, so none is written.")
                   .arg(w.From)
                   .arg(w.To)
                   .arg(Facts.LastMeasurement)
                   .arg(Facts.InputName);
    } else if (Facts.FirstAfterConnection != 0) {
        text =
            QStringLiteral("Every measurement ") + which +
            QStringLiteral(" lies at or after the connection time, so none is written (\"Disable timestamps "
                           "beyond connection time\").\rFirst measurement: ") +
            stamp(Facts.FirstAfterConnectionTime) + QStringLiteral("\rConnection time: ") +
            stamp(w.ConnectionTime);
    } else {
        text = QStringLiteral("Every record ") + which +
               QStringLiteral(" is erased (all its bytes 255), so no measurement is written.");
    }
    VornMessageBox(text + QStringLiteral("\rTerminating conversion!"), QStringLiteral("Conversion Error"),
                   MB_ICONERROR);
}

// ---------------------------------------------------------------- format rules and dispatch

namespace {

constexpr uint8_t DefaultFormat = 20;

// Codes 1..20 at index 1..20. Formats whose converters are not written yet keep a null
// converter: a recorder that needs one is refused at set-up, before any file is touched.
std::array<TConversionFormatEntry, 21> makeFormatTable() {
    std::array<TConversionFormatEntry, 21> t{};
    for (uint8_t c = 0; c < t.size(); ++c)
        t[c].Code = c;
    // Codes whose records start with a three-byte group the pass reads, and whether T1 is
    // converted by the pass.
    for (const uint8_t c : {1, 3, 4, 5, 6, 7, 11, 20})
        t[c] = {c, nullptr, &ReadFirstGroup3, true};
    t[2] = {2, nullptr, &ReadFirstGroup3, false};
    t[15] = {15, nullptr, &ReadFirstGroup2, true};
    t[19] = {19, nullptr, &ReadFirstGroup3, false};
    // Format 4 converts T1 itself, once a cycle (its phases 2 and 3 hold no new T1).
    t[4].ConvertsT1First = false;
    // 8, 9 and 10 read their first group by the record's flags, 12..14 and 16..18 nothing:
    // their converters read the whole record.

    t[1].Converter = &ConvertTemperatureOnly;
    t[2].Converter = &ConvertPressureOnly;
    t[15].Converter = &ConvertTemperatureWord;
    t[20].Converter = &ConvertTempPressure;
    t[3].Converter = &ConvertCtRecord;
    t[4].Converter = &ConvertCtdRecord;
    t[12].Converter = &ConvertMoorlinCtdRecord;
    t[19].Converter = &ConvertLcRecord;
    t[18].Converter = &ConvertFumaroRecord;
    t[13].Converter = &ConvertHeartRecord13;
    t[14].Converter = &ConvertHeartRecord14;
    t[10].Converter = &ConvertLightRecord;
    t[8] = {8, &ConvertSoundRecord, &ReadSoundFirstGroup, true};
    t[5].Converter = &ConvertTilt3DRecord;
    t[6].Converter = &ConvertTilt2DRecord;
    t[7].Converter = &ConvertCompassRecord;
    t[9].Converter = &ConvertThreeAxisRecord;
    t[11].Converter = &ConvertTwoSampleRecord;
    t[16].Converter = &DoTicRecord;
    t[17].Converter = &DoTdTicRecord;
    return t;
}

std::array<TConversionFormatEntry, 21>& formatTable() {
    static std::array<TConversionFormatEntry, 21> t = makeFormatTable();
    return t;
}

uint8_t tableIndex(uint8_t Code) {
    return (Code >= 1 && Code <= 20) ? Code : DefaultFormat;
}

} // namespace

uint8_t ConversionFormatFor(const TFormatQuery& Query) {
    const TDecodingRules r = DecodingRulesOf(Query.Model, Query.Firmware);
    // The burst firmware and the variants come before the model's own format; a 3-axis
    // recorder takes 9 before the formats numbered above it.
    if (r.BurstFirmware && Query.Type0BurstFirmware)
        return 15;
    if (r.Format == 1 || (Query.TVariant && Query.VariantIndex == 1))
        return 1;
    if (Query.TVariant && Query.VariantIndex == 2)
        return 2;
    if (Query.TVariant && r.TVariantFormat != 0)
        return r.TVariantFormat;
    if (r.Format < 9)
        return r.Format;
    if (Query.Has3DTilt)
        return 9;
    return r.Format;
}

TFormatQuery FormatQueryFor(const TRecorder& Recorder) {
    TFormatQuery q;
    if (!CurrentLogger)
        return q;
    q.Model = CurrentLogger->GetLoggerType();
    q.Firmware = CurrentLogger->Firmware;
    q.Type0BurstFirmware = Recorder.Type0BurstFirmware;
    q.TVariant = CurrentLogger->IsTVariant();
    q.VariantIndex = q.TVariant ? EffectiveVariantIndex() : 0;
    q.Has3DTilt = CurrentLogger->Has3DTilt();
    return q;
}

TFormatQuery CurrentFormatQuery() {
    return FormatQueryFor(CurrentRecorder());
}

const TConversionFormatEntry& ConversionFormatEntry(uint8_t Code) {
    return formatTable()[tableIndex(Code)];
}

TRecordConverter SetFormatConverter(uint8_t Code, TRecordConverter Converter) {
    TConversionFormatEntry& e = formatTable()[tableIndex(Code)];
    return std::exchange(e.Converter, Converter);
}

TAngleSwitches PassAngleSwitches(const TRecorder& Recorder, bool Reconversion) {
    if (Reconversion)
        return PassSettings().AngleSwitches;
    TAngleSwitches s;
    s.NewOrigin = Recorder.RetrieveSwitches.TiltNewOrigin;
    s.CompassNewOrigin = Recorder.RetrieveSwitches.NewOrigin;
    s.Adjust2D = Recorder.RetrieveSwitches.Adjust2D;
    s.Adjust3D = Recorder.RetrieveSwitches.Adjust3D;
    return s;
}

uint8_t ConductivityDegreeFor(TLoggerType Model, uint8_t Firmware, bool OldCtdLayout) {
    const bool circuitB = DecodingRulesOf(Model, Firmware).CondCircuitB == TCondCircuitB::Always;
    return (circuitB || (Firmware > 8 && !OldCtdLayout)) ? 11 : 5;
}

bool ReadFirstGroup3(TConversionPass& Pass) {
    return Pass.Reader->ReadRawGroup3(false);
}

bool ReadFirstGroup2(TConversionPass& Pass) {
    return Pass.Reader->ReadRawGroup2(false);
}

bool ReadSoundFirstGroup(TConversionPass& Pass) {
    return Pass.Record.SoundOnlyRecord || Pass.Reader->ReadRawGroup3(false);
}

bool NeedsSecondPass(const TMeasurementTimeState& Schedule) {
    for (std::size_t k = 1; k <= IntervalOrderLength; ++k)
        if (Schedule.IntervalOrder[k] > 1)
            return false;
    return Schedule.IntervalSeconds[1] == 1;
}

TConversionPass::TConversionPass(const TRecorder& Recorder_, const TConvertDataArgs& Args_,
                                 TConversionOorRecords& Oor_, std::vector<uint16_t>& History_,
                                 bool RecordHistory_)
    : Recorder(Recorder_), Args(Args_), Oor(Oor_), History(History_), RecordHistory(RecordHistory_) {}

// ---------------------------------------------------------------- the run

TConversionRun::TConversionRun(const TConvertDataArgs& Args_, TConversionOorRecords& Oor_)
    : Args(Args_), Oor(Oor_), Settings(ConversionSettings()) {}

TConversionRun::~TConversionRun() = default;

namespace {

void showError(const QString& Caption, const QString& Text) {
    VornMessageBox(Text, Caption, MB_ICONERROR);
}

// A schedule whose interval reached by the data is 0 s stamps every later row with the same
// time: the pass stops with the box instead of converting it. True when it did.
bool refuseZeroInterval(const TConversionPass& P, const TConversionOutputs& Outputs) {
    const uint8_t n = P.State.Time.ZeroInterval;
    if (n == 0)
        return false;
    showError(QStringLiteral("Conversion Error"),
              QStringLiteral("Interval ") + QString::number(n) +
                  QStringLiteral(" of the measurement schedule in ") + Outputs.TargetName(QStringLiteral("MID")) +
                  QStringLiteral(" is 0 s: the schedule is corrupt\rTerminating conversion!"));
    return true;
}

bool oldRidLayout(const TRecorder& Recorder, TLoggerType M) {
    const std::optional<int> index = OldRidLayoutIndex(M);
    return index && Recorder.OldRidLayoutFlags[static_cast<std::size_t>(*index)];
}

// --- Set-up ------------------------------------------------------------------------------------

// The constants, the freeze variant's pressure constants, the magnetic sets and the estimation
// lines. False (after its box) when the magnetic constants are unusable.
bool loadCalibration(TConversionPass& P) {
    TConversionState& s = P.State;
    const TDecodingRules& rules = P.Rules;
    const uint8_t source = PassSettings().CalibSource;
    if (rules.TicSets) {
        const auto image = CalibSourceImage(source);
        if (!image.empty())
            LoadTicCalibration(image, CalibSourceName(source), s);
    } else if (rules.LcSets) {
        const auto image = CalibSourceImage(source);
        if (!image.empty())
            LoadLcCalibration(image, CalibSourceName(source), s);
    } else {
        CheckCalibrationConstants(s);
    }
    if (CurrentLogger->IsFreezeVariant())
        CopyImageConstants(source, 150, 2, s.PressCoeffs);
    // The magnetic sets: always, or when the recorder has the bin temperature correction.
    const bool magneticSets =
        rules.BinTempCorrection == TBinTempCorrection::Always ||
        (rules.BinTempCorrection == TBinTempCorrection::ByRecorder && P.Recorder.MagBinTempCorrection);
    if (magneticSets && !LoadMagneticCoeffSets(source, s)) {
        showError(QStringLiteral("Conversion Error"),
                  QStringLiteral("The calibration constants in the sequence file\rare erronous."));
        return false;
    }
    if (LoggerHasPressure[P.Model] && PassSettings().PressLinearEstimation.On &&
        !(P.TVariant && (P.VariantIndex == 1 || P.VariantIndex >= 3)))
        s.PressLinearLine = FitEstimationLine(CurrentRecorder().PressCalRange, s.PressCoeffs);
    if (P.Args.TempLinearEstimationOn && !(P.TVariant && P.VariantIndex == 2))
        s.TempLinearLine = FitEstimationLine(CurrentRecorder().TempCalRange, s.TempCoeffs);
    if (P.Args.TempLinearEstimationOn && CurrentLogger->HasInnerTemperature())
        s.TiLinearLine = FitEstimationLine(CurrentRecorder().TiCalRange, s.TiCoeffs);
    // The bird recorder's light line: the reconversion's switch, or the one the connect read.
    if (rules.CalibLayout == TCalibLayout::Light &&
        (P.Args.Reconversion ? PassSettings().LightLinearEstimation.On
                             : P.Recorder.RetrieveSwitches.LightLinearEstimation))
        s.LightLinearLine = FitEstimationLine(CurrentRecorder().LightCalRange, s.LightCoeffs);
    return true;
}

// File of an output set, checked: a pass never writes into a file it did not open.
TextWriter* fileOf(TConversionOutputs& Outputs, TOutputFile Kind) {
    return Outputs.File(Kind);
}

// A header write that failed leaves its error in the writer; the commit reports it. The pass
// goes on only while every header is in place.
bool writeHeaders(TConversionPass& P, TConversionOutputs& Outputs) {
    const TDataFileFormatSettings formats = DataFileFormatSettings();
    TextWriter& dat = *P.Context.Dat;
    bool ok = P.PuRecorder ? WritePuDatHeader(dat, P.State.Captions, P.Args.Reconversion, P.Args.TempOffsetOn,
                                              P.Args.PressOffsetOn, formats)
                           : WriteDatHeader(dat, P.State.Captions, P.Args.Reconversion, P.Args.TempOffsetOn,
                                            P.Args.PressOffsetOn, P.Args.SalOffsetOn, formats);
    ok = WriteDabHeader(*P.Context.Dab, formats) && ok;
    ok = WriteOorReportHeader(*P.OorFile, Outputs.TargetName(QStringLiteral("OOR")), P.State.PassDvSource) &&
         ok;
    return ok;
}

// Companion files of the models that have them.
bool openCompanions(TConversionPass& P, TConversionOutputs& Outputs) {
    const TDataFileFormatSettings formats = DataFileFormatSettings();
    const TDecodingRules& rules = P.Rules;
    if (rules.BtdFile) {
        if (!Outputs.OpenBtdFile())
            return false;
    }
    if (rules.Conductivity) {
        if (!Outputs.OpenBcdFile())
            return false;
    }
    if (CurrentLogger->Has3DTilt()) {
        if (!Outputs.OpenTnrFile())
            return false;
        WriteDab8Header(*fileOf(Outputs, TOutputFile::Tnr), TDab8Kind::Tilt, formats);
        if (!Outputs.OpenAccFile())
            return false;
        WriteTrend8Header(*fileOf(Outputs, TOutputFile::Acc), TTrend8Kind::Acceleration, formats);
        if (MotionMagneticAxes(rules.Motion) > 0) {
            if (!Outputs.OpenMnrFile())
                return false;
            WriteDab8Header(*fileOf(Outputs, TOutputFile::Mnr), TDab8Kind::Magnetic, formats);
            if (!Outputs.OpenMhnFile())
                return false;
            WriteTrend2Header(*fileOf(Outputs, TOutputFile::Mhn), formats);
            if (!Outputs.OpenMagFile())
                return false;
            WriteTrend8Header(*fileOf(Outputs, TOutputFile::Mag), TTrend8Kind::Magnetic, formats);
            // The corrected magnetic and acceleration differences, by the recorder's correction
            // constants and the user's choices.
            const TMotionSettings& o = PassSettings().MotionSettings;
            const bool alwaysCorrected = rules.BinTempCorrection == TBinTempCorrection::Always;
            if ((P.Recorder.MagBinTempCorrection && o.MagTempCorrectionChoice) || alwaysCorrected) {
                if (!Outputs.OpenBmdFile())
                    return false;
                WriteBmdHeader(*fileOf(Outputs, TOutputFile::Bmd), formats);
            }
            if ((P.Recorder.AccBinTempCorrection || alwaysCorrected) && o.AccTempCorrectionChoice) {
                if (!Outputs.OpenBadFile())
                    return false;
                WriteBadHeader(*fileOf(Outputs, TOutputFile::Bad), formats);
            }
        }
    }
    return true;
}

// What the tilt, compass, 3-axis and inner-temperature formats reach besides the files every
// format writes: their channels' records, companions and data sets, and the angle switches
// (at an upload the choices made for the retrieval, in a reconversion the reconvert
// definitions').
void setMotionContext(TConversionPass& P, TConversionOutputs& Outputs) {
    TRecordContext& ctx = P.Context;
    ctx.TiOffsetOn = P.Args.TiOffsetOn;
    ctx.TiLinearEstimationOn = P.Args.TiLinearEstimationOn;
    ctx.TiOor = &P.Oor.TiOor;
    ctx.AngleOor = &P.Oor.AngleOor;
    ctx.Tnr = Outputs.File(TOutputFile::Tnr);
    ctx.Acc = Outputs.File(TOutputFile::Acc);
    ctx.Mnr = Outputs.File(TOutputFile::Mnr);
    ctx.Mhn = Outputs.File(TOutputFile::Mhn);
    ctx.Mag = Outputs.File(TOutputFile::Mag);
    ctx.Bmd = Outputs.File(TOutputFile::Bmd);
    ctx.Btd = Outputs.File(TOutputFile::Btd);
    ctx.BpiSet = P.Bpi;
    ctx.VohSet = P.Voh;
    ctx.AngleSwitches = PassAngleSwitches(P.Recorder, P.Args.Reconversion);
    ctx.Motion = CheckedMotionSettings();
    P.A90.Recorder = P.Recorder.MidSequenceText + CurrentLogger->RecorderName;
    ctx.A90 = &P.A90;
}

// The angle file of a finished pass goes with the other outputs: a temporary now, replaced
// into place by the commit. False when no temporary can be made (the set shows why).
bool saveAngleFile(TConversionPass& P, TConversionOutputs& Outputs) {
    if (!P.A90.File)
        return true;
    const std::optional<QString> path = Outputs.TemporaryFor(QStringLiteral("A90"));
    if (!path)
        return false;
    if (!P.A90.File->SaveToFile(*path))
        Outputs.SetWriteError(QStringLiteral("A90"), P.A90.File->ErrorText());
    return true;
}

// --- Pending RAM values ----------------------------------------------------------------------

// Columns of the converted data file, so that a line holding one value still has every
// column ("____" where it holds none).
struct TLineLayout {
    bool Temp = false;
    bool Press = false;
    bool PuColumns = false; // PU, and CO2 unless the temperature-only variant
    bool Co2 = false;
    bool Cond = false; // the conductivity family's conductivity or salinity column
};

TLineLayout lineLayout(const TConversionPass& P) {
    TLineLayout l;
    const bool pressureOnly = P.TVariant && P.VariantIndex == 2;
    const bool temperatureOnly = P.TVariant && P.VariantIndex == 1;
    if (pressureOnly || P.ConversionFormat == 2) {
        l.Press = true;
        return l;
    }
    l.Temp = true;
    l.Press = !temperatureOnly && P.ConversionFormat != 1 && P.ConversionFormat != 3 && P.ConversionFormat != 15 &&
              LoggerHasPressure[P.Model];
    l.Cond = P.ConversionFormat == 3 || P.ConversionFormat == 4;
    if (P.PuRecorder) {
        l.PuColumns = true;
        l.Co2 = !temperatureOnly;
    }
    return l;
}

// One line of a value the recorder still held in RAM: Temp or pressure, the other columns
// MissingValueText. No out-of-range test, no data-set row.
void writePendingLine(TConversionPass& P, const TLineLayout& L, bool IsTemp, uint16_t Raw,
                      const QString& ValueText) {
    TMeasurementTimeState& t = P.State.Time;
    ComposeDateTimeText(t);
    const QChar sep = P.FieldSeparator;
    std::string& line = P.Record.Line;

    StartDataLine(line, P.Record.MeasurementNumber, sep, t.DateTimeText);
    if (L.Temp) {
        if (IsTemp)
            AppendRawValue(line, sep, Raw);
        else
            AppendDataValue(line, sep, MissingValueText);
    }
    if (L.Press) {
        if (!IsTemp)
            AppendRawValue(line, sep, Raw);
        else
            AppendDataValue(line, sep, MissingValueText);
    }
    if (L.Cond)
        AppendDataValue(line, sep, MissingValueText);
    P.Context.Dab->writeEncodedLine(line);

    StartDataLine(line, P.Record.MeasurementNumber, sep, t.DateTimeText);
    if (L.Temp)
        AppendDataValue(line, sep, IsTemp ? ValueText : MissingValueText);
    if (L.Press)
        AppendDataValue(line, sep, IsTemp ? MissingValueText : ValueText);
    if (L.Cond)
        AppendDataValue(line, sep, MissingValueText);
    if (L.PuColumns) {
        AppendDataValue(line, sep, MissingValueText);
        if (L.Co2)
            AppendDataValue(line, sep, MissingValueText);
    }
    P.Context.Dat->writeEncodedLine(line);
    if (P.Context.OorTally)
        P.Context.OorTally->Settle(true);
    ++P.Record.SavedMeasurements;
}

void nextPendingMeasurement(TConversionPass& P) {
    ++P.Record.MeasurementNumber;
    ++P.Record.LineCounter;
    AdvanceMeasurementTime(P.State.Time, P.Record.MeasurementNumber);
}

void appendPendingValues(TConversionPass& P) {
    const TLineLayout layout = lineLayout(P);
    const TRecorder& recorder = P.Recorder;
    if (recorder.PendingValid1 && layout.Temp) {
        nextPendingMeasurement(P);
        const uint16_t raw = recorder.PendingValue1;
        Extended celsius = EvalCalibPolynomial(P.State.TempCoeffs, 5, raw);
        if (P.Args.TempOffsetOn)
            celsius -= PassSettings().TempOffset.Value;
        const Extended value = TempUnitSetting.Unit == 1 ? CelsiusToFahrenheit(celsius) : celsius;
        QString text;
        FormatTemperatureText(text, value);
        writePendingLine(P, layout, true, raw, text);
        AccumulateChannelStatistics(1, raw, value);
        // The newest temperature corrects the pending pressure.
        P.Record.KeptTemperature = celsius;
        EndRecord(P.Record);
    }
    if (recorder.PendingValid2 && layout.Press) {
        nextPendingMeasurement(P);
        const uint16_t raw = recorder.PendingValue2;
        TPassSample sample;
        ConvertPressureSample(P.State, P.Record, P.Context, raw, P.Record.KeptTemperature,
                              P.Record.TempOutsideCalRange1, sample);
        QString text;
        FormatPressureText(text, sample.Value);
        writePendingLine(P, layout, false, raw, text);
        AccumulateChannelStatistics(2, raw, sample.StatValue);
        EndRecord(P.Record);
    }
    // The conductivity word of a CTD cycle that ended after its phase 1.
    if (recorder.PendingValid3 && P.ConversionFormat == 4 && P.Record.CtdPhase == 1 && P.Context.Sensors)
        ConvertPendingConductivity(P.State, P.Record, P.Context, recorder.PendingValue3);
}

// --- Out-of-range summary ---------------------------------------------------------------------

void writeOorBlock(TextWriter& F, const QString& Title, const TOOR& R, bool DvOnly = false) {
    F.writeLine(Title);
    F.writeLine(QStringLiteral("\tDV-OORS detected :  ") + QString::number(R.Dv.Detected));
    F.writeLine(QStringLiteral("\tDV-OORS corrected:  ") + QString::number(R.Dv.Corrected));
    if (DvOnly)
        return;
    F.writeLine(QStringLiteral("\tUV-OORS detected :  ") + QString::number(R.Uv.Detected));
    F.writeLine(QStringLiteral("\tUV-OORS corrected:  ") + QString::number(R.Uv.Corrected));
}

void writeOorSummary(TConversionPass& P) {
    TextWriter& f = *P.OorFile;
    const TConversionOorRecords& o = P.Oor;
    const uint8_t code = P.ConversionFormat;
    const TLoggerType m = P.Model;
    f.writeLine(QStringLiteral("\t") + QString(60, u'-'));
    if (code != 2)
        writeOorBlock(f, QStringLiteral("\tTemperature OORS"), o.TempOor);
    if (LoggerHasPressure[m] && code != 3) {
        f.writeLine();
        writeOorBlock(f, QStringLiteral("\tPressure OORS"), o.PressOor);
    }
    if (code == 3 || code == 4) {
        f.writeLine();
        writeOorBlock(f, QStringLiteral("\tConductivity OORS"), o.CondOor);
    }
    const TMotionKind motion = P.Rules.Motion;
    if (code == 5 || motion == TMotionKind::PitchRoll || motion == TMotionKind::Compass) {
        const bool dvOnly = motion == TMotionKind::Compass;
        f.writeLine();
        writeOorBlock(f, QStringLiteral("\tX-angle OORS"), o.AngleOor[0], dvOnly);
        writeOorBlock(f, QStringLiteral("\tY-angle OORS"), o.AngleOor[1], dvOnly);
    }
    if (code == 5)
        writeOorBlock(f, QStringLiteral("\tZ-angle OORS"), o.AngleOor[2]);
}

// --- Main loop ---------------------------------------------------------------------------------

// Ends the pass on the user's cancel.
struct TCancelled {};

void progressStep(TConversionPass& P) {
    const int32_t n = P.Record.MeasurementNumber;
    if (n >= P.ProgressStep && n % P.ProgressStep == 0) {
        SetLineNumber(n);
        if (Delay.Aborted())
            throw TCancelled{};
    }
}

// Tells each streaming data set, once the pass is some way in, how many rows it will have at
// this rate over the whole input: a good guess lets it save without copying its rows.
void expectRows(TConversionPass& P, const TRawInput& Input) {
    const int64_t read = Input.BytesRead();
    const int64_t size = Input.SizeBytes();
    if (read <= 0 || size < read)
        return;
    for (TData* set : {P.Context.BpdSet, P.Voh, P.Bpi, P.Context.DatSet, P.Context.DabSet})
        if (set && set->StreamsRows() && set->RowCount() > 0)
            set->ExpectRows(static_cast<int64_t>(static_cast<double>(set->RowCount()) * static_cast<double>(size) /
                                                 static_cast<double>(read) + 0.5));
}

void runLoop(TConversionPass& P, const TConversionFormatEntry& Entry, TRawInput& Input) {
    TRawReader& reader = *P.Reader;
    TPassRecord& rec = P.Record;
    TConversionState& s = P.State;
    const TLoggerType m = P.Model;
    const TLogicChannels logicChannels = P.Rules.LogicChannels;
    const bool logic = logicChannels != TLogicChannels::None;
    const bool intervalFlags = HasIntervalChannelFlags();
    const bool endsListingLine = P.Rules.PassEndsListingLine;
    int32_t lastProgress = -1;

    while (!reader.AtEnd() && !P.StopFlag) {
        s.RawReader.RecordFilled = true;
        if (intervalFlags && rec.MeasurementNumber > 0)
            SetIntervalPairFlags(m, s, rec, P.Recorder);
        if (logic && s.RawReader.DacBytePosition > 0 && rec.LogicChannelIndex == 0) {
            // The flag byte may be the last byte of a bank: its bank-end bytes follow it, not
            // the first channel's group.
            if (!ReadChannelFlags(reader, s.RawReader, rec))
                P.StopFlag = true;
            else
                reader.BankStep();
        }

        const bool noRecord =
            P.StopFlag ||
            (logic && (rec.LogicChannelIndex == 0 || !rec.LogicChannelPresent[rec.LogicChannelIndex]));
        if (!noRecord) {
            if (Entry.ReadFirstGroup) {
                const int64_t linesBefore = Input.LineNumber();
                if (!Entry.ReadFirstGroup(P)) {
                    const int64_t left = Input.LineNumber() - linesBefore;
                    if (left > 0)
                        EventLog::Write(QStringLiteral("Conversion: ") + QString::number(left) +
                                        QStringLiteral(" byte(s) after the last whole record of ") +
                                        P.InputName + QStringLiteral(" not converted"));
                    continue;
                }
                UnpackFirstGroup(P.ConversionFormat, m, s.RawReader.RawBytes, rec);
            }
            if (Entry.ConvertsT1First && FirstTemperatureSampleDue(m, P.Firmware, P.ConversionFormat, rec))
                DoTemperatureSample(s, rec, P.Context);
            Entry.Converter(s, rec, P.Context);
        } else {
            rec.LastMeasurementNumber = rec.MeasurementNumber;
            if (logic) {
                ++rec.MeasurementNumber;
                AdvanceMeasurementTime(s.Time, rec.MeasurementNumber);
                if (logicChannels == TLogicChannels::StepAfterSkippedRecord)
                    rec.LogicChannelIndex = rec.LogicChannelIndex >= 8 ? 0 : rec.LogicChannelIndex + 1;
            }
        }

        if (endsListingLine)
            reader.EndDacLine(rec.MeasurementNumber);
        if (logicChannels == TLogicChannels::StepAfterEachRecord)
            rec.LogicChannelIndex = rec.LogicChannelIndex >= 8 ? 0 : rec.LogicChannelIndex + 1;
        reader.BankStep();
        if (P.Args.Reconversion && !PassSettings().ConvertRange.AllData &&
            rec.MeasurementNumber >= PassSettings().ConvertRange.ToMeasurement)
            P.StopFlag = true;
        // Every later row would carry the same time: nothing more is worth converting.
        if (s.Time.ZeroInterval != 0)
            P.StopFlag = true;
        if (rec.MeasurementNumber != lastProgress) {
            lastProgress = rec.MeasurementNumber;
            progressStep(P);
            if (rec.MeasurementNumber == P.ProgressStep)
                expectRows(P, Input);
        }
    }
}

} // namespace

// ---------------------------------------------------------------- the pass

bool RunConversionPass(TRecorder& Recorder, TConversionRun& Run, bool RecordHistory) {
    if (!CurrentLogger)
        return false;
    const TPassSettingsScope settings(Run.Settings);
    auto passOwner = std::make_unique<TConversionPass>(Recorder, Run.Args, Run.Oor, Run.History, RecordHistory);
    TConversionPass& P = *passOwner;
    TConversionState& s = P.State;
    TPassRecord& rec = P.Record;
    const TConvertDataArgs& args = Run.Args;
    const bool firstPass = !Run.Calibration.has_value();

    // The recorder of the pass.
    P.Model = CurrentLogger->GetLoggerType();
    P.Firmware = CurrentLogger->Firmware;
    P.TVariant = CurrentLogger->IsTVariant();
    P.VariantIndex = P.TVariant ? EffectiveVariantIndex() : 0;
    P.Rules = DecodingRulesOf(P.Model, P.Firmware);
    P.PuRecorder = P.Rules.PasteurisationEdition != 0 && EditionIndex == P.Rules.PasteurisationEdition;
    P.Type0Burst = P.Rules.BurstFirmware && Recorder.Type0BurstFirmware;

    // The format first: a recorder this program cannot convert is refused before anything
    // is loaded, shown or written.
    const uint8_t code = ConversionFormatFor(FormatQueryFor(Recorder));
    const TConversionFormatEntry& entry = ConversionFormatEntry(code);
    if (!entry.Converter) {
        EventLog::Write(QStringLiteral("Conversion: no converter for format ") + QString::number(code) +
                        QStringLiteral(" (") + CurrentLogger->GetDisplayName() + QStringLiteral(")"));
        return false;
    }

    // Statistics, time counters, converted range, out-of-range counters.
    ResetChannelStatistics();
    ClearMeasurementTime();
    ArmConversionRange(s.Time, args.Reconversion, PassSettings().ConvertRange.AllData,
                       PassSettings().ConvertRange.FromMeasurement,
                       PassSettings().ConvertRange.ToMeasurement);
    for (TOOR* r : {&Run.Oor.TempOor, &Run.Oor.PressOor, &Run.Oor.CondOor, &Run.Oor.LightOor,
                    &Run.Oor.AngleOor[0], &Run.Oor.AngleOor[1], &Run.Oor.AngleOor[2]})
        ResetOORCounters(*r);

    // DV limit set: the user's in a reconversion; at an upload the best the recorder gave,
    // kept for the next reconversion.
    if (args.Reconversion) {
        s.PassDvSource = PassSettings().OorDvSource;
    } else {
        s.PassDvSource = PassSettings().OorRbdLimitsAvailable   ? DvSourceRbd
                         : PassSettings().OorRidLimitsAvailable ? DvSourceRid
                                                                : DvSourceFullScale;
        ConversionSettings().OorDvSource = PassSettings().OorDvSource = s.PassDvSource;
    }

    // Counters, conductivity degree, pasteurisation: a fresh state holds them at 0.
    P.ConductivityDegree = ConductivityDegreeFor(P.Model, P.Firmware, Recorder.OldRidLayoutFlags[0]);

    // Start time and schedule.
    DecodeMidSchedule(firstPass);
    if (args.Reconversion &&
        (PassSettings().ReconvertStart.Date != 0 || PassSettings().ReconvertStart.Time != 0))
        SetStartFromDataHeader(PassSettings().ReconvertStart.Date + PassSettings().ReconvertStart.Time);
    if (LoggerMoorlinLayout[P.Model])
        ApplyNmsIntervalTime(args.Reconversion);
    else
        LoadIntervalSchedule(s.Time, Recorder, args.Reconversion);
    ApplyDateTimeFormat();

    // Constants and estimation lines; pass 2 takes pass 1's (their boxes were shown).
    if (firstPass) {
        if (!loadCalibration(P))
            return false;
        Run.Calibration = s;
    } else {
        TMeasurementTimeState time = s.Time;
        const uint8_t dvSource = s.PassDvSource;
        s = *Run.Calibration;
        s.Time = std::move(time);
        s.PassDvSource = dvSource;
    }

    // Raw input.
    Run.Outputs = std::make_unique<TConversionOutputs>(args.MeasurementFileName, DataFileFormatSettings());
    TConversionOutputs& outputs = *Run.Outputs;
    QString inputPath;
    if (!args.SourceName.isEmpty()) {
        P.InputName = args.SourceName;
    } else if (P.Rules.WrappingMemory && Recorder.Type3MemoryWrapped != 0) {
        P.InputName = outputs.TargetName(QStringLiteral("DAR"));
        const std::optional<QString> dar = outputs.TemporaryFor(QStringLiteral("DAR"));
        if (!dar)
            return false;
        QString error;
        if (!RotateDadToDar(outputs.TargetName(QStringLiteral("DAD")), Recorder.ConversionByteCount, *dar, &error)) {
            if (!error.isEmpty())
                showError(QStringLiteral("File handle error"),
                          outputs.WithFinalNames(error) + QStringLiteral("\rTerminating conversion!"));
            return false;
        }
        inputPath = *dar;
        // The first record of the rotated file is the oldest measurement still in memory.
        const int64_t skip = int64_t{Recorder.ConversionByteCount} / 3 + (int64_t{Recorder.Type3MemoryWrapped} - 1) * 21738;
        for (int64_t i = 1; i <= skip; ++i)
            AdvanceMeasurementTime(s.Time, static_cast<int32_t>(i));
    } else {
        P.InputName = outputs.TargetName(QStringLiteral("DAD"));
    }

    // Input and the four files of every model.
    if (!outputs.SetupDataFiles(P.InputName, inputPath))
        return false;
    // The data sets are only saved after the pass: their rows go to files as they come, and
    // memory stays flat however long the raw data is.
    P.Format = CopyDataFileFormat();
    P.FieldSeparator = P.Format.FieldSeparator;
    for (const auto& set : Run.DataSets)
        if (set && !outputs.StreamDataSet(*set, QString(P.FieldSeparator), P.Format.Settings))
            return false;
    P.InputExt = outputs.InputExtension();
    P.Context.Dat = outputs.File(TOutputFile::Dat);
    P.Context.Dab = outputs.File(TOutputFile::Dab);
    P.OorFile = outputs.File(TOutputFile::Oor);
    P.Dac = outputs.File(TOutputFile::Dac);

    // Interval channel flags of the image the schedule came from.
    if (!args.Reconversion || PassSettings().UseMidIntervals) {
        const std::span<const uint8_t> order(s.Time.IntervalOrder.data() + 1, IntervalOrderLength);
        CheckIntervalChannels(Recorder,
                              args.Reconversion ? std::span<const uint8_t>(Recorder.MidImage)
                                                : std::span<const uint8_t>(Recorder.RidImage),
                              order);
    }

    // Headers.
    writeHeaders(P, outputs);

    // Companion files.
    if (!openCompanions(P, outputs))
        return false;

    // Counters and start values of the pass.
    P.ConversionFormat = code;
    P.ProgressStep = 5000;
    Run.Oor.TempOor.Dv.LastGood = 1000;
    Run.Oor.TempOor.Uv.LastGood = 15.0L;
    Run.Oor.PressOor.Dv.LastGood = 1000;
    Run.Oor.PressOor.Uv.LastGood = 10.0L;
    ReadChannelOptionBits(s, rec, Recorder);

    // The record converters' view of the pass.
    TRecordContext& ctx = P.Context;
    ctx.Reconversion = args.Reconversion;
    ctx.TempOffsetOn = args.TempOffsetOn;
    ctx.PressOffsetOn = args.PressOffsetOn;
    ctx.TempLinearEstimationOn = args.TempLinearEstimationOn;
    ctx.RecordHistory = RecordHistory;
    ctx.Rules = P.Rules;
    ctx.Recorder = &Recorder;
    // Only the dive shift reads the raw temperatures back: without it the pass keeps none,
    // and its memory stays flat however long the raw data is.
    ctx.History = PassSettings().DiveShift.Enabled ? &Run.History : nullptr;
    ctx.TempOor = &Run.Oor.TempOor;
    ctx.PressOor = &Run.Oor.PressOor;
    ctx.BpdSet = Run.DataSets[0].get();
    P.Voh = Run.DataSets[1].get();
    P.Bpi = Run.DataSets[2].get();
    ctx.DatSet = Run.DataSets[3].get();
    ctx.DabSet = Run.DataSets[4].get();
    P.Window = MakeConvertWindow(args.Reconversion, Recorder.CurrentClk.PcTime);
    TOorLineWriter oorLines(*P.OorFile, s.Time);
    TOorTally oorTally({&Run.Oor.TempOor, &Run.Oor.PressOor, &Run.Oor.TiOor, &Run.Oor.CondOor,
                        &Run.Oor.LightOor, &Run.Oor.AngleOor[0], &Run.Oor.AngleOor[1], &Run.Oor.AngleOor[2]});
    ctx.Window = &P.Window;
    ctx.OorTally = &oorTally;
    ctx.OorLines = &oorLines;
    TSensorContext sensors;
    ctx.Sensors = &sensors;

    TRawReaderSetup setup;
    setup.Model = P.Model;
    setup.Firmware = P.Firmware;
    setup.Type0BurstFirmware = Recorder.Type0BurstFirmware;
    TRawReader reader(s.RawReader, outputs.Input(), *P.Dac, setup);
    P.Reader = &reader;
    sensors.Model = P.Model;
    sensors.Firmware = P.Firmware;
    sensors.CtVariant = P.TVariant;
    sensors.Reader = &reader;
    sensors.StopFlag = &P.StopFlag;
    sensors.Outputs = &outputs;
    sensors.MeasurementFileName = args.MeasurementFileName;
    sensors.Bcd = outputs.File(TOutputFile::Bcd);
    sensors.Hat = outputs.File(TOutputFile::Hat);
    sensors.Has = outputs.File(TOutputFile::Has);
    sensors.CondOor = &Run.Oor.CondOor;
    sensors.LightOor = &Run.Oor.LightOor;
    sensors.TiOor = &Run.Oor.TiOor;
    sensors.BpiSet = P.Bpi;
    sensors.SalOffsetOn = args.SalOffsetOn;
    sensors.LightOffsetOn = args.LightOffsetOn;
    sensors.TiOffsetOn = args.TiOffsetOn;
    sensors.TiLinearEstimationOn = args.TiLinearEstimationOn;
    sensors.ConductivityDegree = P.ConductivityDegree;
    sensors.OldCtdLayout = P.Rules.CalibLayout == TCalibLayout::KvoConductivity && oldRidLayout(P.Recorder, P.Model);
    ctx.Reader = &reader;
    setMotionContext(P, outputs);

    // The records.
    try {
        runLoop(P, entry, outputs.Input());
    } catch (const TRawDataError& e) {
        // The reader may be reading a temporary (the rotated .DAR): the user sees final names.
        showError(QStringLiteral("Conversion Error"), outputs.WithFinalNames(e.text()));
        return false;
    } catch (const TCancelled&) {
        return false;
    } catch (const TPassAbandoned&) {
        return false;
    } catch (const AppError& e) {
        // A converter's own failure ("Cannot create " + its folder): nothing is replaced.
        showError(QStringLiteral("Conversion Error"), outputs.WithFinalNames(e.text()));
        return false;
    }

    if (refuseZeroInterval(P, outputs))
        return false;

    // A raw file without one whole record converts nothing: the empty-input message, and
    // no file replaced.
    if (rec.MeasurementNumber == 0) {
        outputs.ShowEmptyInputMessage();
        return false;
    }
    // Nor does a pass that writes no row of it (the values still in the recorder's RAM, which
    // follow the data, are no reason to replace it).
    if (rec.SavedMeasurements == 0) {
        ShowNoRowKept({P.Window, rec.MeasurementNumber, rec.FirstAfterConnection,
                       rec.FirstAfterConnectionTime, P.InputName},
                      P.Format.Settings);
        return false;
    }

    // End of the pass.
    P.PassFinished = true;
    TConversionResults& results = ConversionResults();
    results.MeasurementsRead = rec.MeasurementNumber;
    if (!args.Reconversion || PassSettings().ConvertRange.AllData ||
        rec.MeasurementNumber < PassSettings().ConvertRange.ToMeasurement)
        appendPendingValues(P);
    if (refuseZeroInterval(P, outputs))
        return false;

    if (P.PuRecorder) {
        const Extended minutes = static_cast<Extended>(s.Pasteurisation.SecondsAbove) / 60;
        results.Pasteurisation.PuTimeAboveLimitText =
            FloatToStrFixed(5, 1, minutes, P.Format.DecimalSeparator);
    }

    // Last and next times from the calendar; the look ahead must not count as elapsed time.
    results.LastConvertedTime = MeasurementDateTime(s.Time);
    {
        const TMeasurementTimeCounters elapsed = ElapsedTime;
        const TMeasurementTimeCounters converted = ConvertedTime;
        AdvanceMeasurementTime(s.Time, rec.MeasurementNumber + 1);
        results.NextMeasurementTime = MeasurementDateTime(s.Time);
        ElapsedTime = elapsed;
        ConvertedTime = converted;
    }

    outputs.CloseInput();
    // What the tests counted since the last row (a record the raw data ended inside) belongs
    // to no row. A pending conductivity's row keeps the temperature of its cycle.
    oorTally.Settle(false);
    writeOorSummary(P);

    const TConversionOorRecords& o = Run.Oor;
    int32_t dv = 0;
    int32_t uv = 0;
    for (const TOOR* r :
         {&o.TempOor, &o.PressOor, &o.CondOor, &o.AngleOor[0], &o.AngleOor[1], &o.AngleOor[2]}) {
        dv += r->Dv.Detected;
        uv += r->Uv.Detected;
    }
    results.TotalDvOorCount = dv;
    results.TotalUvOorCount = uv;

    // Statistics rows carry the data file's captions.
    TChannelStatisticsSet& stats = ChannelStatistics();
    stats.ChannelCount = s.Captions.DatChannelCount;
    for (int k = 1; k <= 9 && k <= MaxStatisticsChannels; ++k) {
        stats.Channel[static_cast<std::size_t>(k)].Caption =
            s.Captions.ChannelCaptions[static_cast<std::size_t>(k - 1)];
        stats.Channel[static_cast<std::size_t>(k)].BinCaption =
            s.Captions.BinChannelCaptions[static_cast<std::size_t>(k - 1)];
    }
    FinishChannelStatistics();
    if (!saveAngleFile(P, outputs))
        return false;

    results.Reconversion = args.Reconversion;
    results.DatFileName = outputs.TargetName(QStringLiteral("DAT"));
    results.InputName = P.InputName;
    results.ConversionFormat = P.ConversionFormat;
    results.PassDvSource = s.PassDvSource;
    results.MeasurementsConverted = rec.MeasurementNumber;
    results.MeasurementsSaved = rec.SavedMeasurements;
    results.RawBytesRead = s.RawReader.DacBytePosition;
    results.TempLinearEstimates = s.TempLinearEstimates;
    results.TiLinearEstimates = s.TiLinearEstimates;
    results.PressLinearEstimates = s.PressLinearEstimates;
    results.LimitTempCorrections = s.LimitTempCorrections;
    results.CorruptedConstantSets = s.CorruptedConstantSets;
    results.ReferenceTemperature = s.ReferenceTemperature;
    results.Captions = s.Captions;
    TPasteurisationResults& pu = results.Pasteurisation;
    pu.PuFound = P.PuRecorder && !(P.TVariant && P.VariantIndex == 2);
    pu.Co2Found = pu.PuFound && !P.TVariant;
    pu.PuValueText = pu.PuFound ? s.Pasteurisation.PuValueText : QString();
    pu.PuReferenceText = QString::number(PassSettings().PuLimit);
    pu.Co2Max = s.Pasteurisation.Co2Max;
    pu.Co2MaxText = pu.Co2Found ? s.Pasteurisation.Co2MaxText : QString();
    if (!P.PuRecorder)
        pu.PuTimeAboveLimitText.clear();

    Run.Schedule = s.Time;
    return P.PassFinished;
}

// ---------------------------------------------------------------- the driver

namespace {

// The wait window the caller opened is closed however the conversion ends.
struct TWaitCloser {
    ~TWaitCloser() { CloseWait(); }
};

} // namespace

bool ConvertData(TRecorder& Recorder, const TConvertDataArgs& Args, TConversionOorRecords& Oor) {
    TWaitCloser closeWait;
    ResetConversionResults();
    if (!CurrentLogger)
        return false;

    TConversionOutputs::RemoveStaleTemporaries(Args.MeasurementFileName);
    TConversionRun run(Args, Oor);
    // The second pass and the report read the same copy as the first.
    const TPassSettingsScope settings(run.Settings);
    CreateConversionDataSets(*CurrentLogger, Args.MeasurementFileName, run.DataSets);

    bool ok = RunConversionPass(Recorder, run, true);
    if (ok && PassSettings().DiveShift.Enabled && NeedsSecondPass(run.Schedule)) {
        // Only the rows and files of pass 2 are kept.
        CreateConversionDataSets(*CurrentLogger, Args.MeasurementFileName, run.DataSets);
        run.Outputs.reset();
        ok = RunConversionPass(Recorder, run, false);
    }
    if (!ok || !run.Outputs)
        return false;

    TConversionOutputs& outputs = *run.Outputs;
    const TDataFileFormat format = CopyDataFileFormat();
    const QString separator(format.FieldSeparator);
    for (const auto& set : run.DataSets)
        if (set)
            outputs.SaveDataSet(*set, separator, format.Settings);
    if (Args.WithReport && !outputs.WriteFailed() &&
        !AddConversionReport(Recorder, outputs, ConversionResults().DatFileName, Args, Oor))
        return false;
    if (!outputs.Commit())
        return false;

    ConversionResults().Valid = true;
    if (const TGroupHandoff& handoff = handoffInstance())
        handoff(ConversionResults().DatFileName);
    return true;
}
