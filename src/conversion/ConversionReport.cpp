/*
 * Builds the plain-text report that goes with a converted data file, covering the recorder, the
 * conversion, the units and corrections used, the out-of-range results and the channel statistics.
 * Both ways of producing it, as one of a set of conversion outputs or as a file of its own, open a
 * writer and hand it to WriteConversionReport, which runs the section writers in a fixed order. A
 * snapshot of the recorder's properties, taken first, decides which sections and lines apply. Much
 * of the content comes from shared state rather than arguments: ConversionResults(),
 * PassSettings(), CurrentLogger, the time counters and the channel statistics. The report must
 * therefore be written after the conversion has filled these and before something else changes
 * them.
 */
#include "conversion/ConversionReport.h"

#include "conversion/CalibrationConstants.h"
#include "conversion/Conv.h"
#include "conversion/ConversionOutputs.h"
#include "conversion/ConversionSettings.h"
#include "conversion/DataFileHeaders.h"
#include "conversion/LinearEstimationSettings.h"
#include "conversion/MeasurementTime.h"
#include "conversion/OffsetSettings.h"
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/Formatting.h"
#include "recorder/IdDecoding.h"
#include "core/Statistics.h"
#include "core/VornUtils.h"
#include "link/Com4.h"
#include "recorder/CalibRanges.h"
#include "recorder/MemoryImages.h"
#include "recorder/families/DecodingRules.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"
#include "recorder/Recorder.h"
#include "core/ImageBytes.h"
#include "core/UnitSettings.h"
#include "platform/Extended.h"
#include "core/LoggerType.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace {

// What the report needs to know of the recorder, taken once.
struct TReportRecorder {
    // Stays at this value when there is no CurrentLogger. Model is used as a subscript into the
    // per-model tables, so the default has to be a valid index too.
    TLoggerType Model = KvoBrivoNr;
    uint8_t Firmware = 0;
    // Depends on both fields above, so reportRecorder() looks the rules up after it has settled
    // them.
    TDecodingRules Rules; // of Model at Firmware
    bool TVariant = false;
    uint8_t Variant = 0; // as the conversion reads it (a template variant counts as 1)
    // Not owned. The sections dereference it without a null test, so a snapshot has to come from
    // reportRecorder(), and the recorder must outlive it.
    const TRecorder* Recorder = nullptr; // the recorder the data came from

    // Variant means something only together with TVariant, so the flag is tested first here and in
    // the other predicates.
    bool pressureOnly() const { return TVariant && Variant == 2; }
    bool hasTemperature() const { return !pressureOnly(); }
    // A variant other than the pressure-only one has no pressure sensor.
    bool hasPressure() const { return LoggerHasPressure[Model] && (!TVariant || Variant == 2); }
    // Two conditions have to hold: the model's rules know conductivity, and the unit is not a T
    // variant numbered 2 or lower. A variant 3 of a conductivity model passes, while variant 1 of
    // the same model does not. sensorText() names the same numbers, so a new variant needs a
    // change in both places.
    bool hasConductivity() const { return Rules.Conductivity && !(TVariant && Variant <= 2); }
    // The pasteurisation recorder computes PU from temperatures: its pressure-only variant has
    // none, so no PU and no CO2 to report.
    bool puRecorder() const {
        // A PasteurisationEdition of 0 stands for no such edition. Without the first test, an
        // EditionIndex of 0 would match the models that have none and give them PU lines.
        return Rules.PasteurisationEdition != 0 && EditionIndex == Rules.PasteurisationEdition &&
               !pressureOnly();
    }
    // Any T variant rules CO2 out: variant 2 already fails puRecorder(), and the others have no
    // pressure sensor.
    bool hasCo2() const { return puRecorder() && !TVariant; }
    bool pitchRoll() const { return Rules.Motion == TMotionKind::PitchRoll; }
};

// The model, firmware and variant come from the global CurrentLogger, while the argument is just
// remembered by address. With no logger the defaults stay, so the rules are those of the default
// model at firmware 0 and the unit counts as a full model, not as a T variant.
TReportRecorder reportRecorder(const TRecorder& Recorder) {
    TReportRecorder r;
    r.Recorder = &Recorder;
    if (CurrentLogger) {
        r.Model = CurrentLogger->GetLoggerType();
        r.Firmware = CurrentLogger->Firmware;
        r.TVariant = CurrentLogger->IsTVariant();
        r.Variant = EffectiveVariantIndex();
    }
    // Has to follow the block above, because the rules differ by model and by firmware.
    r.Rules = DecodingRulesOf(r.Model, r.Firmware);
    return r;
}

// Thin layer over the caller's writer that gives the sections one line layout. It keeps a
// reference, so the writer must outlive it, and it does not look at write errors:
// WriteConversionReport asks the writer for them once, after the last section.
class TReportLines {
public:
    explicit TReportLines(TextWriter& File) : file_(File) {}

    // Every line starts with a blank.
    void line(const QString& Text) { file_.writeLine(QLatin1Char(' ') + Text); }
    // Goes straight to the writer and not through line(), so the separating line is really empty
    // and has no leading blank.
    void empty() { file_.writeLine(); }
    // The rule gets the leading blank as well, so dashes(46) yields a line of 47 characters and
    // stays aligned with the text above it.
    void dashes(int Count) { line(QString(Count, u'-')); }

private:
    TextWriter& file_;
};

// Taking int64_t lets byte-sized settings, such as the decimal counts, and large counters share
// one formatter without a cast at the call.
QString text(int64_t Value) {
    return QString::number(Value);
}

// Uses the format settings of the data file and not those of the system, so the dates here look
// like the ones in the data the report describes.
QString reportTime(TDateTime Time) {
    return FormatDateTime(u"ddddd tt", Time, DataFileFormat().Settings);
}

// Offsets and reference values as the data-file header writes them (5 wide, 3 decimals).
QString fixed53(Extended Value) {
    return HeaderFixed53(Value);
}

// Joins the firmware text with the link features the firmware supports, separated by slashes. A
// unit that passes the first two tests and the MSO one, at a baud rate of 9600, gets its firmware
// text followed by two spaces and DM/CRC16/9600/MSO. Each of these features has its own table of
// minimum firmware per model, so a firmware can have one without the other.
QString versionText(const TReportRecorder& r) {
    QString s = CurrentLogger ? CurrentLogger->FirmwareText() : QString();
    s += FirmwareAtLeast(r.Firmware, LoggerBank64KMinFirmware[r.Model]) ? QStringLiteral("  DM/")
                                                                        : QStringLiteral("  ");
    // One of the two checksum names is written in either case; the slash belongs to the name
    // because the baud rate follows directly.
    s += FirmwareAtLeast(r.Firmware, LoggerCrc16MinFirmware[r.Model]) ? QStringLiteral("CRC16/")
                                                                      : QStringLiteral("CRC8/");
    s += text(Form2.ComBaudRate);
    if (FirmwareAtLeast(r.Firmware, LoggerFirmwareMinA[r.Model]))
        s += QStringLiteral("/MSO");
    if (FirmwareAtLeast(r.Firmware, LoggerFirmwareMinB[r.Model]))
        s += QStringLiteral("/RST");
    // Two conditions: the firmware has to be one that knows burst, and the recorder's own flag has
    // to be set.
    if (r.Rules.BurstFirmware && r.Recorder->Type0BurstFirmware)
        s += QStringLiteral("/HighRes");
    return s;
}

// For a T variant the variant number decides and the model's table entry is ignored, since that
// entry describes the model as a whole. Numbers other than 2, 3 and 4 end up as temperature only.
QString sensorText(const TReportRecorder& r) {
    if (r.TVariant) {
        if (r.Variant == 3 || r.Variant == 4)
            return QStringLiteral("Temperature and Conductivity");
        if (r.Variant == 2)
            return QStringLiteral("Pressure only");
        return QStringLiteral("Temperature only");
    }
    return LoggerSensorNames[r.Model];
}

// Days, then hours, minutes and seconds as the remainders of their units.
QString durationText(const TMeasurementTimeCounters& t) {
    // The counters hold the whole duration in their own unit, which is why the remainders are
    // needed. Days 1, Hours 26, Minutes 1563 and Seconds 93784 describe one duration and give
    // 1:2:3:4. The parts are not padded with zeros.
    return text(t.Days) + u':' + text(t.Hours % 24) + u':' + text(t.Minutes % 60) + u':' +
           text(t.Seconds % 60);
}

void writeHeader(TReportLines& out, const QString& DatFileName) {
    out.line(QStringLiteral("Filename: ") + DatFileName);
    out.line(EditionName(EditionIndex) + u' ' + GetFileVersionText());
    out.line(QStringLiteral("Description: ") + PassSettings().CitComment);
    out.dashes(46);
}

// Identifies the recorder and its memory and gives the times of the measurement. Without a
// CurrentLogger the type and number lines keep their labels with an empty value, so the layout of
// the section does not change.
void writeRecorder(TReportLines& out, const TReportRecorder& r) {
    int32_t measurements = 0;
    int32_t bytes = 0;
    // Fills both variables through its parameters; the zeros they start with are what gets printed
    // if it leaves them alone.
    GetMemoryCapacity(measurements, bytes);
    TDateTime start = 0;
    // One call delivers two times: the initiation time as its result and the measurement start
    // through the last parameter. It has to run before the two lines that print them.
    const TDateTime initiation = GetStartTimes(SourceMidImage, false, start);

    out.line(QStringLiteral("Recorder type                  : ") +
             (CurrentLogger ? CurrentLogger->GetDisplayName() : QString()));
    out.line(QStringLiteral("Recorder number                : ") +
             (CurrentLogger ? CurrentLogger->RecorderName : QString()));
    out.line(QStringLiteral("Recorder version               : ") + versionText(r));
    out.line(QStringLiteral("Recorder measures              : ") + sensorText(r));
    out.line(QStringLiteral("Memory capacity                : ") + text(bytes));
    out.line(QStringLiteral("Memory capacity(Meas/Byte)     : ") + text(measurements) +
             QStringLiteral(" / ") + text(bytes));
    out.line(QStringLiteral("Measurement sequence number    : ") + r.Recorder->MidSequenceText);
    out.line(QStringLiteral("Convertion number              : ") + text(PassSettings().ReconversionCounter));
    out.line(QStringLiteral("Recorder initiation time       : ") + reportTime(initiation));
    out.line(QStringLiteral("Measurement start time         : ") + reportTime(start));
    out.line(QStringLiteral("Time of conversion             : ") + reportTime(Now()));
    out.dashes(46);
    out.empty();
}

// Writes up to two blocks, PU and CO2, each closed by its own rule and empty line. A recorder that
// does not compute PU gets neither, not even the headings.
void writePasteurisation(TReportLines& out, const TReportRecorder& r, const TConversionResults& res) {
    if (!r.puRecorder())
        return;
    const TPasteurisationResults& pu = res.Pasteurisation;
    // The limit the conversion counted with; the label names it, as the user may have changed it.
    const QString limit = pu.PuReferenceText.isEmpty() ? text(PassSettings().PuLimit) : pu.PuReferenceText;
    out.line(QStringLiteral("#Pasteurisation data"));
    out.dashes(20);
    out.line(QStringLiteral("Pasteurisation total value(PU)       : ") + pu.PuValueText);
    out.line(QStringLiteral("Pasteurisation time above ") + limit + QStringLiteral("(°C)(min): ") +
             pu.PuTimeAboveLimitText);
    out.line(QStringLiteral("Pasteurisation Temperature Ref.(°C)  : ") + limit);
    out.dashes(46);
    out.empty();
    // The PU block is already closed at this point, so returning here leaves a complete section
    // for the T variants that have PU but no CO2.
    if (!r.hasCo2())
        return;
    out.line(QStringLiteral("#Co2 data"));
    out.dashes(20);
    out.line(QStringLiteral("Max Co2 (g/l)                  : ") + pu.Co2MaxText);
    out.dashes(45);
    out.empty();
}

// The recorder's own counters (measurement image) and the conversion's. The recorder keeps no
// count of its secondary reads that any register is known for, so that line is left out.
void writeGpsCounters(TReportLines& out, const TReportRecorder& r, const TGpsConversionCounters& g) {
    // Reads one register byte of the measurement image; a byte the image does not have counts as
    // 0, so a short image gives low counts rather than an error. The result is widened to 64 bits
    // before the callers multiply it. The counters are stored low byte first: registers 191 to 193
    // holding 16, 39 and 0 mean 16 + 256 * 39 = 10000.
    const auto reg = [&r](int n) { return int64_t(ImageByte(r.Recorder->MidImage, n).value_or(0)); };
    out.line(QStringLiteral("--- Recorder (MID-file) counters ---"));
    out.line(QStringLiteral("Number of TD measurements      :") + text(reg(191) + 256 * reg(192) + 65536 * reg(193)));
    out.line(QStringLiteral("Number of GPS measurements     : ") + text(reg(161) + 256 * reg(162)));
    out.line(QStringLiteral("Number of GOOD GPS meas.       : ") + text(reg(163) + 256 * reg(164)));
    // From here on the numbers are those counted by the conversion, so they can be held against
    // the recorder's own counts above.
    out.line(QStringLiteral("--- Conversion data ---------------"));
    out.line(QStringLiteral("Number of TD measurements      : ") + text(g.TdMeasurements));
    out.line(QStringLiteral("Number of GPS meas. attempts   : ") + text(g.Attempts));
    out.line(QStringLiteral("Number of GPS sound detection  : ") + text(g.SoundDetections));
    out.line(QStringLiteral("Number of LG-reads             : ") + text(g.LgReads));
    out.line(QStringLiteral("Number of GPS read positions   : ") + text(g.ReadPositions));
    out.line(QStringLiteral("Number of GPS HG codes         : ") + text(g.HgCodes));
    out.line(QStringLiteral("Number of GPS LG codes         : ") + text(g.LgCodes));
    out.line(QStringLiteral("Number of read LC Good codes   : ") + text(g.LcGood));
    out.line(EditionName(EditionIndex) + QStringLiteral(" compiled Good codes    : ") + text(g.CompiledGood));
}

// Tells how the conversion was run and how much it handled. Several settings count in a
// reconversion only, so those lines test res.Reconversion as well as the setting: a value left
// over in the settings must not show up in the report of an upload.
void writeConversion(TReportLines& out, const TReportRecorder& r, const TConversionResults& res) {
    out.line(res.Reconversion ? QStringLiteral("Conversion type                : ReConversion")
                              : QStringLiteral("Conversion type                : Upload conversion"));
    // An upload always takes the intervals the recorder ran with.
    out.line(!res.Reconversion || PassSettings().UseMidIntervals
                 ? QStringLiteral("Measurement intervals used     : MID-file")
                 : QStringLiteral("Measurement intervals used     : New Meas. Seq. Def."));
    // The source is compared with the two known codes; any other value is reported as the
    // MID-file.
    if (PassSettings().CalibSource == CalibSourceRbd)
        out.line(QStringLiteral("Calibration constants used     : from RBD-file"));
    else if (PassSettings().CalibSource == CalibSourceRid)
        out.line(QStringLiteral("Calibration constants used     : from RID-file"));
    else
        out.line(QStringLiteral("Calibration constants used     : from MID-file"));
    out.line(QStringLiteral("Number of measurements saved   : ") + text(res.MeasurementsSaved));
    out.line(QStringLiteral("Number of measurements         : ") + text(r.Recorder->MeasurementCount));
    // ElapsedTime is the time of the whole measurement, while ConvertedTime further down covers
    // the converted part. Both are shared counters that the conversion must have set before the
    // report is written.
    out.line(QStringLiteral("Total mesurement time          : ") + durationText(ElapsedTime));
    // Only an adjustment the conversion really made is reported.
    if (TimeLinearStepSeconds() > 0)
        out.line(QStringLiteral("Time correction was performed  : ") +
                 text(PassSettings().TimeLinearAdjust.Minutes) + QStringLiteral("min over ") +
                 text(PassSettings().TimeLinearAdjust.SpanDays) + QStringLiteral("days"));
    if (res.Reconversion && !PassSettings().ConvertRange.AllData)
        out.line(QStringLiteral("User def. convert meas. from/to: ") +
                 text(PassSettings().ConvertRange.FromMeasurement) + QStringLiteral(" - ") +
                 text(PassSettings().ConvertRange.ToMeasurement));
    out.line(QStringLiteral("Converted measurement time     : ") + durationText(ConvertedTime));
    out.line(QStringLiteral("Measurements read from DAD     : ") + text(res.MeasurementsRead));
    out.line(QStringLiteral("Converted measurements         : ") + text(res.MeasurementsConverted));

    // These two lines concern recorders whose memory starts over when it is full, where the
    // position in memory is not evident from the number of measurements.
    if (r.Rules.WrappingMemory) {
        out.line(QStringLiteral("Number of memory recycles    : ") + text(r.Recorder->Type3MemoryWrapped));
        // Counts three bytes as one measurement: a ConversionByteCount of 3000 gives position
        // 1000. The division is an integer one, so an incomplete last measurement is dropped.
        out.line(QStringLiteral("Current no. / pos. of meas.  : ") + text(r.Recorder->ConversionByteCount / 3));
    }
    if (r.Rules.GpsCodes)
        writeGpsCounters(out, r, res.Gps);
}

// The switches in Args say whether an offset or estimation was applied in this run, and
// PassSettings() supplies the amounts. A value that is set but switched off is therefore not
// reported as an adjustment.
void writeDataFileSettings(TReportLines& out, const TReportRecorder& r, const TConversionResults& res,
                           const TConvertDataArgs& Args) {
    out.line(QStringLiteral("Data file settings"));
    out.dashes(46);
    // Unit 1 is Fahrenheit and any other value is written as Celsius. The offset line below stays
    // in °C whichever unit is chosen.
    out.line(TempUnitSetting.Unit == 1 ? QStringLiteral("Temperature unit               : (°F) Fahrenheit")
                                       : QStringLiteral("Temperature unit               : (°C) Celcius"));
    out.line(QStringLiteral("Temperature number of decimals : ") + text(TempUnitSetting.Decimals));
    // The offset is printed with its sign turned: a stored 0.25 appears as -0.250. The pressure
    // and conductivity offsets are treated the same way, unlike the angle offsets.
    if (Args.TempOffsetOn)
        out.line(QStringLiteral("Temperature offset adjusted (°C): ") +
                 fixed53(-PassSettings().TempOffset.Value));
    else
        out.line(QStringLiteral("No Temperature offset adjustment"));
    // The start and end are point numbers, while the shift itself is in seconds.
    if (PassSettings().DiveShift.Enabled) {
        out.line(QStringLiteral("Temperature Dive Shift applied"));
        out.line(QStringLiteral(" Points ") + text(PassSettings().DiveShift.StartPoint) +
                 QStringLiteral(" to ") + text(PassSettings().DiveShift.EndPoint));
        out.line(QStringLiteral(" Shifted ") + text(PassSettings().DiveShift.Shift) +
                 QStringLiteral(" seconds"));
    }
    // The switch alone is not enough: it can be on for a pressure-only unit, which has no
    // temperatures to estimate.
    if (Args.TempLinearEstimationOn && r.hasTemperature()) {
        out.line(QStringLiteral("Temperature Linear Estimation Outside Calibration Range"));
        out.line(QStringLiteral("Number of Linear Temperature Estimates: ") + text(res.TempLinearEstimates));
    }
    // The inner temperature is asked of the logger itself and not of the snapshot, so the null
    // test has to come before the call.
    if (Args.TiLinearEstimationOn && CurrentLogger && CurrentLogger->HasInnerTemperature()) {
        out.line(QStringLiteral("Temp. Inner Linear Estimation Outside Calibration Range"));
        out.line(QStringLiteral("Number of Linear Temp. Inner Estimates: ") + text(res.TiLinearEstimates));
    }
}

// Gives the pressure unit, the constants behind a depth, and the corrections made to the
// pressures. A unit without a pressure sensor gets no line of this section.
void writePressure(TReportLines& out, const TReportRecorder& r, const TConversionResults& res,
                   const TConvertDataArgs& Args) {
    if (!r.hasPressure())
        return;
    // Subscripted by the unit code, so the order is fixed: 0 bar, 1 metres, 2 fathoms, 3 psi. A
    // new unit goes at the end, and a further depth unit also needs adding to the test for the
    // gravity lines.
    static const std::array<QString, 4> units{QStringLiteral("(bar) Pressure"), QStringLiteral("(m) Depth"),
                                              QStringLiteral("(fthm) Depth"),
                                              QStringLiteral("(psi) Pressure")};
    // A code past the end of the table falls back to 0, bar, which keeps the subscript in range.
    // The rest of the function uses this checked value and not the setting, so the unit named and
    // the lines that depend on it agree.
    const uint8_t unit = PressUnitSetting.Unit < units.size() ? PressUnitSetting.Unit : 0;
    out.line(QStringLiteral("Pressure unit                  : ") + units[unit]);
    // Gravity and density matter only when a pressure is turned into a depth, which is the case
    // for metres and fathoms. For bar and psi the lines would describe constants that had no part
    // in the result.
    if (unit == 1 || unit == 2) {
        // The user's g is applied by a reconversion only.
        const Extended g =
            res.Reconversion && PassSettings().UseUserGravity ? PassSettings().UserGravity : StdGravity;
        // Width 0 means no padding. The dot is passed explicitly, so this number does not follow
        // the decimal point chosen for the data file.
        out.line(QStringLiteral("Gravitational Acceleration (g) : ") + FloatToStrFixed(0, 5, g, u'.'));
        out.line(PassSettings().UseSeawaterDensity ? QStringLiteral("Conversion = Seawater density  : 1,026")
                                                   : QStringLiteral("Conversion=Fresh water density : 1,0"));
    }
    if (Args.PressOffsetOn)
        out.line(QStringLiteral("Pressure offset adjusted (bar) : ") +
                 fixed53(-PassSettings().PressOffset.Value));
    else
        out.line(QStringLiteral("No Pressure offset adjustment"));
    // The drift is an amount in mbar spread over a number of days; the two lines have to be read
    // together.
    if (PassSettings().PressureDrift.On) {
        out.line(QStringLiteral("Pressure linear correction (mBAR) : ") +
                 text(PassSettings().PressureDrift.Drift));
        out.line(QStringLiteral("Press linear corr. time-span(Days): ") +
                 text(PassSettings().PressureDrift.SpanDays));
    }
    if (PassSettings().PressLinearEstimation.On) {
        out.line(QStringLiteral("Pressure Linear Estimation Outside Calibration Range"));
        out.line(QStringLiteral("Number of Linear Pressure Estimates: ") + text(res.PressLinearEstimates));
    }
    if (PassSettings().TocrMode.LimitCorrection) {
        out.line(QStringLiteral("Outside Temp. Cal. Range Limit Temp. used"));
        out.line(QStringLiteral("Number of Limit Temp. Corrections: ") + text(res.LimitTempCorrections));
    }
    out.line(QStringLiteral("Pressure number of decimals    : ") + text(PressUnitSetting.Decimals));
    // As the data-file header says it: the switch is applied by a reconversion only.
    if (res.Reconversion && PassSettings().PressTempCorrectionOff)
        out.line(QStringLiteral("Pressure Temp. correction      : Disabled"));
}

void writePasteurisationUnits(TReportLines& out, const TReportRecorder& r) {
    // The same test as for the PU results, so the unit lines appear exactly when there are values
    // they apply to.
    if (!r.puRecorder())
        return;
    // PuUnitSetting keeps the PU decimals in Unit and the CO2 decimals in Decimals.
    out.line(QStringLiteral("Pasteurisation unit            : PU"));
    out.line(QStringLiteral("Pasteur. number of decimals    : ") + text(PuUnitSetting.Unit));
    if (!r.hasCo2())
        return;
    out.line(QStringLiteral("Co2 unit                       : g/l"));
    out.line(QStringLiteral("Co2 number of decimals         : ") + text(PuUnitSetting.Decimals));
}

void writeConductivityUnits(TReportLines& out, const TReportRecorder& r) {
    // Salinity is derived from conductivity, so both units hang on the one sensor.
    if (!r.hasConductivity())
        return;
    out.line(QStringLiteral("Salinity unit                  : (PSU)"));
    out.line(QStringLiteral("Salinity number of decimals    : ") + text(SalUnitSetting.Decimals));
    out.line(QStringLiteral("Conductivity unit              : (mS/cm)"));
    // Salinity and conductivity share one decimals setting; changing it changes both lines.
    out.line(QStringLiteral("Conductivity numb. of decimals : ") + text(SalUnitSetting.Decimals));
    if (PassSettings().NoCondTempCorrection)
        out.line(QStringLiteral("Salinity circuit temp. corr.   : Disabled"));
}

// The angle and heading settings of the recorders with tilt angles or a compass.
void writeAngles(TReportLines& out, const TReportRecorder& r, const TConversionResults& res) {
    const TMotionKind motion = r.Rules.Motion;
    // The two questions are independent, so a recorder for which both hold gets the angle lines
    // and the heading lines, and one without either gets nothing from this function.
    const bool angles = MotionHasAngles(motion);
    const bool compass = MotionHasHeading(motion);
    // The switches are worked out for this recorder and this kind of run, so the lines below test
    // them and not the raw settings.
    const TAngleSwitches sw = PassAngleSwitches(*r.Recorder, res.Reconversion);
    const TMotionSettings o = CheckedMotionSettings();
    if (angles) {
        out.line(QStringLiteral("Angle unit: deg.(°)"));
        out.line(QStringLiteral("Angle numb. of decimals : ") + text(AngleUnitSetting.Decimals));
        if (r.Rules.AngleSets && o.NoAxisTempCorrection)
            out.line(QStringLiteral("Angle circuit temp. corr. : Disabled"));
        const auto& adjust = PassSettings().AngleAxisSettings.Adjust;
        // Pitch and roll recorders listen to the 2D switch and the other angle recorders to the 3D
        // one. If just the switch of the other family is on, the report says that there was no
        // adjustment. Pitch takes the first stored value and roll the second; the X, Y and Z axes
        // use the same array in order.
        if (r.pitchRoll() && sw.Adjust2D) {
            out.line(QStringLiteral("Pitch-angle offset adjusted (°) : ") + fixed53(adjust[0]));
            out.line(QStringLiteral("Roll-angle offset adjusted (°)  : ") + fixed53(adjust[1]));
        } else if (!r.pitchRoll() && sw.Adjust3D) {
            out.line(QStringLiteral("X-angle offset adjusted (°) : ") + fixed53(adjust[0]));
            out.line(QStringLiteral("Y-angle offset adjusted (°) : ") + fixed53(adjust[1]));
            out.line(QStringLiteral("Z-angle offset adjusted (°) : ") + fixed53(adjust[2]));
        } else {
            out.line(QStringLiteral("No Angle offset adjustment"));
        }
    }
    if (compass) {
        // Headings are whole degrees.
        out.line(QStringLiteral("Compass Heading unit           : deg.(°)"));
        out.line(QStringLiteral("Heading numb. of decimals      : 0"));
        // The 2D switch governs the compass declination too. The amount comes from the first entry
        // of the magnetic axis settings, not from the angle axis settings used above.
        if (sw.Adjust2D)
            out.line(QStringLiteral("Compass declination adjusted(°): ") +
                     fixed53(PassSettings().MagneticAxisSettings.Adjust[0]));
        else
            out.line(QStringLiteral("No declination adjustment      :"));
        // Holding the last heading is an option of tilt compensation, so both lines need a
        // magnetic-tilt recorder with the compensation on. Otherwise the options may be set but
        // have no effect to report.
        const bool keeps = motion == TMotionKind::MagneticTilt && o.TiltCompensationOn;
        if (keeps && o.KeepHeadingOnBigTilt)
            out.line(QStringLiteral("Last heading used if tilt > 45°"));
        if (keeps && o.KeepHeadingOnBadG)
            out.line(QStringLiteral("Last heading used if gVector <>g+-20%"));
    }
}

// The axis counts the 3-axis conversion measured from: the user's ranges or the recorder's.
void writeThreeAxisLimits(TReportLines& out, const TReportRecorder& r, const TConversionResults& res) {
    // Stricter than the test in writeAngles: the logger must have the 3D tilt axes. It also keeps
    // the function from running without a logger.
    if (!CurrentLogger || !CurrentLogger->Has3DTilt())
        return;
    const TAngleSwitches sw = PassAngleSwitches(*r.Recorder, res.Reconversion);
    // One layout for the tilt and the magnetic axes. A call with X, 100, 900 and 500 ends in 100 -
    // 900 / 500, the last number being the origin.
    const auto axis = [&out](const char* Name, int64_t Min, int64_t Max, int64_t Origin) {
        out.line(QLatin1String(Name) + QStringLiteral(":      Min - Max / Origo      : ") + text(Min) +
                 QStringLiteral(" - ") + text(Max) + QStringLiteral(" / ") + text(Origin));
    };
    const TAxisUserSettings& a = PassSettings().AngleAxisSettings;
    // The minimum, maximum and origin are taken together from one source, since an origin from one
    // and a range from the other would not describe a calibration that was used.
    if (sw.NewOrigin) {
        out.line(QStringLiteral("New (X,Y) decimal limits used:"));
        axis("X", a.UserMin[0], a.UserMax[0], a.UserOrigin[0]);
        axis("Y", a.UserMin[1], a.UserMax[1], a.UserOrigin[1]);
    } else {
        out.line(QStringLiteral("(X,Y) decimal limits used:"));
        axis("X", CurrentRecorder().AxisMin[0], CurrentRecorder().AxisMax[0], CurrentRecorder().AxisOrigin[0]);
        axis("Y", CurrentRecorder().AxisMin[1], CurrentRecorder().AxisMax[1], CurrentRecorder().AxisOrigin[1]);
    }
    // The number of magnetic axes decides both whether the second block is written and how many
    // rows it has: 0 ends the function here, 2 gives U and V. The names array has three entries,
    // so the count must not exceed 3.
    const int n = MotionMagneticAxes(r.Rules.Motion);
    if (n == 0)
        return;
    out.line(n == 2 ? QStringLiteral("(U,V) decimal limits used:") : QStringLiteral("(U,V,W) decimal limits used:"));
    const TAxisUserSettings& u = PassSettings().MagneticAxisSettings;
    static const char* const names[3] = {"U", "V", "W"};
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        // Separate from the switch for the X and Y axes: the user may have set a new origin for
        // the compass and kept the recorder's values for the tilt, or the other way round.
        if (sw.CompassNewOrigin)
            axis(names[i], u.UserMin[i], u.UserMax[i], u.UserOrigin[i]);
        else
            axis(names[i], CurrentRecorder().MagAxisMin[i], CurrentRecorder().MagAxisMax[i], CurrentRecorder().MagAxisOrigin[i]);
    }
}

void writeFormats(TReportLines& out) {
    // The settings are small codes, and one that is not tested for falls into the last choice: a
    // dot as decimal point, day-month-year, a dot between date parts, a colon in times and a tab
    // between fields. With DF 1, DS 2 and TS 0 the report names [mdy], a dash and a colon.
    const TDataFileFormatSettings& f = DataFileFormatSettings();
    out.line(f.DP == 0 ? QStringLiteral("Decimal point                  : , (comma)")
                       : QStringLiteral("Decimal point                  : . (dot)"));
    out.line(f.DF == 1 ? QStringLiteral("Date format                    : [mdy] (month day year)")
                       : QStringLiteral("Date format                    : [dmy] (day month year)"));
    if (f.DS == 1)
        out.line(QStringLiteral("Date separation                : / (slash)"));
    else if (f.DS == 2)
        out.line(QStringLiteral("Date separation                : - (dash)"));
    else
        out.line(QStringLiteral("Date separation                : . (dot)"));
    out.line(f.TS == 1 ? QStringLiteral("Time separation                : . (dot)")
                       : QStringLiteral("Time separation                : : (colon)"));
    out.line(f.FS == 1 ? QStringLiteral("Field separation               : Space")
                       : QStringLiteral("Field separation               : Tab"));
}

// Lists the fixed values that stood in for a quantity the unit does not measure or that the user
// overrode, followed by the conductivity corrections.
void writeReferences(TReportLines& out, const TReportRecorder& r, const TConvertDataArgs& Args) {
    // The same conditions as the data-file header's reference lines.
    if (r.pressureOnly() && PassSettings().TempCorPonly)
        out.line(QStringLiteral("Temperature Referance (°C)   : ") +
                 fixed53(PassSettings().FixedPressureTemperature));
    // Does not depend on the kind of recorder: the line appears whenever the fixed temperature is
    // switched on.
    if (PassSettings().FixedTrefOn)
        out.line(QStringLiteral("Fixed Temperature Ref.(°C)   : ") + fixed53(PassSettings().FixedTref));
    // A T variant of a conductivity model measures no pressure alongside its conductivity, so a
    // fixed reference is given. The test looks at the model's rules and not at hasConductivity(),
    // so the line is also written for variants of such a model without that sensor.
    if (r.TVariant && r.Rules.Conductivity && LoggerHasTVariant[r.Model])
        out.line(QStringLiteral("Pressure Referance (m)         : ") +
                 fixed53(PassSettings().CtReferencePressure));
    // What follows concerns measured conductivity, so units without the sensor end here, after the
    // reference lines that may still apply to them.
    if (!r.hasConductivity())
        return;
    if (PassSettings().ConductivityLoadCorrection.On)
        out.line(QStringLiteral("Conductivity load corr. (measured):") +
                 fixed53(PassSettings().ConductivityLoadCorrection.Measured) + QStringLiteral(" (real):") +
                 fixed53(PassSettings().ConductivityLoadCorrection.Real));
    // Written in either case, with 0 when the offset is off, whereas the temperature and pressure
    // sections have a separate sentence for that.
    out.line(QStringLiteral("Conductivity offset corr. (mS/cm)    : ") +
             fixed53(Args.SalOffsetOn ? -PassSettings().SalOffset.Value : Extended(0)));
    if (PassSettings().ConductivityDrift.On) {
        out.line(QStringLiteral("Conductivity linear correction (mPSU)    : ") +
                 text(PassSettings().ConductivityDrift.Drift));
        out.line(QStringLiteral("Conductivity linear corr. time-span(Days): ") +
                 text(PassSettings().ConductivityDrift.SpanDays));
    }
}

// Shared by the limits from the calibration files and the user's or full-scale ones, so the rows
// have the same form.
QString limitPair(int64_t Min, int64_t Max) {
    return IntToStrW4(Min) + QStringLiteral(" - ") + IntToStrW4(Max);
}

// Lists the decimal-value limits by origin: first those from the calibration files, where
// available, then the set the user gave or the full-scale one. The limit tables are subscripted by
// channel row first and source second.
void writeDvLimits(TReportLines& out, const TReportRecorder& r, const TConversionResults& res) {
    out.line(QStringLiteral("Out Of Range DV (Decimal Value) Limits"));
    out.dashes(38);
    // One possible row of the list. Present says whether this recorder has the channel, and Row is
    // the first subscript into DvLimitMin and DvLimitMax. The two labels are kept as full texts
    // because their wording and spacing differ between the sources.
    struct Channel {
        bool Present;
        int Row;
        QString RbdLabel;
        QString RidLabel;
    };
    const std::array<Channel, 3> channels{Channel{r.hasTemperature(), OorDvChannel::Temp,
                                                  QStringLiteral("RBD-file: Temparatur Calibration limits: "),
                                                  QStringLiteral("RID: Temparatur Calibration limits: ")},
                                          Channel{r.hasPressure(), OorDvChannel::Press,
                                                  QStringLiteral("RBD-file: Pressure Calibration limits  : "),
                                                  QStringLiteral("RID: Pressure Calibration limits: ")},
                                          Channel{r.hasConductivity(), OorDvChannel::Cond,
                                                  QStringLiteral("RBD-file: Conductivity Calibr. limits  : "),
                                                  QStringLiteral("RID: Conductivity Calibr. limits: ")}};
    // The angle channels the conversion DV-tests: pitch and roll, the compass axes, the 3D axes.
    const bool compass = r.Rules.Motion == TMotionKind::Compass;
    // The motion kinds share the rows Axis1 to Axis3: Axis1 is pitch, compass X or the X angle,
    // depending on the recorder. The third row exists for Tilt3D alone, as the other kinds tested
    // here have two axes.
    const bool tilt3D = r.Rules.Motion == TMotionKind::Tilt3D;
    const bool angles = r.pitchRoll() || compass || tilt3D;
    // The labels are chosen even when the recorder has no angles and then end as the X and Y
    // texts; Present is false in that case and keeps them out of the report.
    const std::array<Channel, 3> angleChannels{
        Channel{angles, OorDvChannel::Axis1,
                r.pitchRoll() ? QStringLiteral("RBD-file: Pitch angle limits      : ")
                : compass     ? QStringLiteral("RBD-file: Compass-X angle limits  : ")
                              : QStringLiteral("RBD-file: X-angle Calibr. limits  : "),
                r.pitchRoll() ? QStringLiteral("RID: Pitch angle limits      : ")
                : compass     ? QStringLiteral("RID: Compass-X angle limits  : ")
                              : QStringLiteral("RID: X-angle Calibr. limits  : ")},
        Channel{angles, OorDvChannel::Axis2,
                r.pitchRoll() ? QStringLiteral("RBD-file: Roll angle limits       : ")
                : compass     ? QStringLiteral("RBD-file: Compass-Y angle limits  : ")
                              : QStringLiteral("RBD-file: Y-angle Calibr. limits  : "),
                r.pitchRoll() ? QStringLiteral("RID: Roll angle limits       : ")
                : compass     ? QStringLiteral("RID: Compass-Y angle limits  : ")
                              : QStringLiteral("RID: Y-angle Calibr. limits  : ")},
        Channel{tilt3D, OorDvChannel::Axis3, QStringLiteral("RBD-file: Z-angle Calibr. limits  : "),
                QStringLiteral("RID: Z-angle Calibr. limits  : ")}};
    // Writes the present channels of both lists for one source. The flag just picks the label, so
    // a call has to pass the one that fits its source. The loop over the two addresses needs both
    // arrays to have the same type: a fourth entry in one means a fourth in the other, which can
    // be a row with Present false.
    const auto sourceLines = [&](uint8_t source, bool rbd) {
        for (const auto* list : {&channels, &angleChannels})
            for (const Channel& c : *list)
                if (c.Present)
                    out.line((rbd ? c.RbdLabel : c.RidLabel) +
                             limitPair(PassSettings().DvLimitMin[c.Row][source],
                                       PassSettings().DvLimitMax[c.Row][source]));
    };
    // The two files are handled independently: with limits from both, the report has both sets,
    // and with neither it goes straight to the lines below.
    if (PassSettings().OorRbdLimitsAvailable)
        sourceLines(DvSourceRbd, true);
    if (PassSettings().OorRidLimitsAvailable)
        sourceLines(DvSourceRid, false);
    // The user's own limits when the conversion tested against them, else the full-scale ones.
    const bool user = res.PassDvSource == DvSourceUser;
    // Any source other than the user's leads to the full-scale row here, also when the pass tested
    // against the RBD or RID limits; those have been listed above if available.
    const uint8_t source = user ? DvSourceUser : DvSourceFullScale;
    if (r.hasTemperature())
        out.line((user ? QStringLiteral("Temparatur User def. DV-limits: ")
                       : QStringLiteral("Temparatur Default def. DV-limits: ")) +
                 limitPair(PassSettings().DvLimitMin[OorDvChannel::Temp][source],
                           PassSettings().DvLimitMax[OorDvChannel::Temp][source]));
    if (r.hasPressure())
        out.line((user ? QStringLiteral("Pressure User def. DV-limits  : ")
                       : QStringLiteral("Pressure Default def. DV-limits  : ")) +
                 limitPair(PassSettings().DvLimitMin[OorDvChannel::Press][source],
                           PassSettings().DvLimitMax[OorDvChannel::Press][source]));
}

// The limits are labelled in °C and metres whatever units the data file uses, so they can differ
// in scale from the values printed in the statistics.
void writeUvLimits(TReportLines& out) {
    out.line(QStringLiteral("Out Of Range UV (Unit Value) Limits (User Def.)"));
    out.dashes(47);
    const TUvLimit& t = PassSettings().UvLimits[OorUvChannel::Temp];
    const TUvLimit& p = PassSettings().UvLimits[OorUvChannel::Press];
    out.line(QStringLiteral("Temparatur limits (°C)   : ") + text(t.Min) + QStringLiteral(" - ") +
             text(t.Max));
    out.line(QStringLiteral("Pressure/depth limits (m): ") + text(p.Min) + QStringLiteral(" - ") +
             text(p.Max));
}

void writeOorSettings(TReportLines& out, const TConversionResults& res) {
    out.line(QStringLiteral("Out Of Range settings and values"));
    out.dashes(33);
    // Taken from the results and not from the settings, so it names the source this pass really
    // tested against.
    out.line(QStringLiteral("DV OOR detection method: ") + OorDvSourceName(res.PassDvSource));
    // The flag in the second argument tells the name lookup which of the two tests the method
    // belongs to: false for DV, true for UV.
    out.line(QStringLiteral("DV correction method   : ") +
             OorCorrectionName(PassSettings().OorDvCorrection, false));
    out.line(QStringLiteral("UV correction method   : ") +
             OorCorrectionName(PassSettings().OorUvCorrection, true));
}

// The channels as the out-of-range report's summary lists them, so both reports agree.
void writeOorResults(TReportLines& out, const TReportRecorder& r, const TConversionResults& res,
                     const TConversionOorRecords& Oor) {
    out.line(QStringLiteral("Out Of Range Overall Results"));
    out.dashes(28);
    // Every block has its four counters, also the compass axes', which are DV-tested only.
    const auto block = [&out](const QString& title, const TOOR& o) {
        out.line(title);
        out.line(QStringLiteral("DV-OORS detected :  ") + text(o.Dv.Detected));
        out.line(QStringLiteral("DV-OORS corrected:  ") + text(o.Dv.Corrected));
        out.line(QStringLiteral("UV-OORS detected :  ") + text(o.Uv.Detected));
        out.line(QStringLiteral("UV-OORS corrected:  ") + text(o.Uv.Corrected));
    };
    // The conversion format, not the list of sensors, is what mainly picks the blocks. On a model
    // with pressure, format 3 gives temperature and conductivity, and format 4 gives temperature,
    // pressure and conductivity. Format 2 leaves the temperature out.
    const uint8_t format = res.ConversionFormat;
    if (format != 2)
        block(QStringLiteral("Temperature OORS"), Oor.TempOor);
    if (LoggerHasPressure[r.Model] && format != 3)
        block(QStringLiteral("Pressure OORS"), Oor.PressOor);
    if (format == 3 || format == 4) {
        block(QStringLiteral("Conductivity OORS"), Oor.CondOor);
        // The salinity's pair: its UV test counts in the same record.
        out.line(QStringLiteral("UV-OORS detected :  ") + text(Oor.CondOor.Uv.Detected));
        out.line(QStringLiteral("UV-OORS corrected:  ") + text(Oor.CondOor.Uv.Corrected));
    }
    // Two-axis recorders are recognised by their motion kind and the three-axis conversion by its
    // format, so both have to be asked. The first two angle records serve the two groups under
    // different titles.
    if (format == 5 || r.pitchRoll() || r.Rules.Motion == TMotionKind::Compass) {
        block(r.pitchRoll() ? QStringLiteral("Pitch-angle OORS") : QStringLiteral("X-angle OORS"),
              Oor.AngleOor[0]);
        block(r.pitchRoll() ? QStringLiteral("Roll-angle OORS") : QStringLiteral("Y-angle OORS"),
              Oor.AngleOor[1]);
    }
    // The third record has a meaning for the three-axis format alone; pitch and roll and the
    // compass stop at two.
    if (format == 5)
        block(QStringLiteral("Z-angle OORS"), Oor.AngleOor[2]);
}

// Writes two tables over the same channels: the converted values with their share of the memory,
// then the raw values with the bytes they take.
void writeStatistics(TReportLines& out, const TReportRecorder& r, const TConversionResults& res) {
    out.line(QStringLiteral("    Statistical Data"));
    out.dashes(28);
    const TChannelStatisticsSet& stats = ChannelStatistics();
    // The count is held between 0 and the smaller of the caption list and the statistics table,
    // because both loops below use it for subscripts without further checks. The raw-value
    // captions are read over the same range, so that list must be at least as long as
    // ChannelCaptions.
    const int channels = std::clamp(
        res.Captions.DatChannelCount, 0,
        std::min<int>(static_cast<int>(res.Captions.ChannelCaptions.size()), MaxStatisticsChannels));
    // If the capacity in use is unknown, the nominal size of the model stands in, so that a
    // percentage can still be worked out.
    int64_t capacity = GetMemoryCapacityBytes();
    if (capacity <= 0)
        capacity = LoggerTypeTable[r.Model].MemoryBytes;
    // Takes its argument by value since PadRightSpaces changes the string in place; the captions
    // in the results must stay as they are for the second table.
    const auto caption = [](QString s) {
        PadRightSpaces(20, s);
        return s;
    };
    const QString three = SpaceString(3);
    const QString six = SpaceString(6);

    out.line(QStringLiteral("Unit value statistics"));
    out.line(QStringLiteral(
        "Parameter             Nr.Meas.       Mem.used(%)      Min        Max    Average     Middle"));
    out.dashes(90);
    // Channels are numbered from 1 in the statistics and from 0 in the caption lists, hence the c
    // - 1 below. Slot 0 of the statistics is not read.
    for (int c = 1; c <= channels; ++c) {
        // The share is bytes used times 100 over the capacity: 196608 bytes of 786432 give 25.00.
        // The arithmetic is in Extended, so nothing is cut off before the two decimals are formed.
        const TChannelStatistics& s = stats.Channel[static_cast<std::size_t>(c)];
        // A model without a memory size has no share to give.
        const Extended percent =
            capacity > 0 ? Extended(s.BytesUsed) * 100 / Extended(capacity) : Extended(0);
        // The widths add up to the 90 dashes above: 20 for the caption, 7 for the count, 10 for
        // the share, four values of 8, and gaps of 3 and 6 making 21. A change to one column has
        // to be carried into the heading and the rule.
        out.line(caption(res.Captions.ChannelCaptions[static_cast<std::size_t>(c - 1)]) + three +
                 Int64ToStrWidth(7, s.Count) + three + FloatToStrFixed(10, 2, percent) + six +
                 FloatToStrFixed(8, 1, s.ValueMin) + three + FloatToStrFixed(8, 1, s.ValueMax) + three +
                 FloatToStrFixed(8, 1, s.ValueMean) + three + FloatToStrFixed(8, 1, s.ValueMid));
    }
    out.line(QStringLiteral("Decimal value statistics"));
    out.line(QStringLiteral(
        "Parameter             Nr.Points      Bytes used       Min        Max    Average     Middle"));
    out.dashes(90);
    for (int c = 1; c <= channels; ++c) {
        // The same statistics record as in the first table, now with its raw fields. These are
        // integers, so they are written without decimals but in columns of the same widths.
        const TChannelStatistics& s = stats.Channel[static_cast<std::size_t>(c)];
        out.line(caption(res.Captions.BinChannelCaptions[static_cast<std::size_t>(c - 1)]) + three +
                 Int64ToStrWidth(7, s.Count) + three + Int64ToStrWidth(10, s.BytesUsed) + six +
                 Int64ToStrWidth(8, s.RawMin) + three + Int64ToStrWidth(8, s.RawMax) + three +
                 Int64ToStrWidth(8, s.RawMean) + three + Int64ToStrWidth(8, s.RawMid));
    }
}

} // namespace

// Replaces the extension by .CIT, or adds it if there is none. A dot counts only after the last
// separator, so that a dot in a folder name is not taken for an extension: data/run.DAT becomes
// data/run.CIT, while data.v2/run becomes data.v2/run.CIT. Both kinds of slash are accepted.
// Without a dot or a slash both positions are -1 and the whole name is kept.
QString ConversionReportFileName(const QString& DatFileName) {
    const int slash = std::max(DatFileName.lastIndexOf(u'/'), DatFileName.lastIndexOf(u'\\'));
    const int dot = DatFileName.lastIndexOf(u'.');
    const QString base = dot > slash ? DatFileName.left(dot) : DatFileName;
    return base + QStringLiteral(".CIT");
}

// Writes the text into a writer that the caller has opened and will close. Returns false for a
// closed writer or when an error was recorded while writing; the sections themselves do not stop
// on an error.
bool WriteConversionReport(const TRecorder& Recorder, TextWriter& File, const QString& DatFileName,
                           const TConvertDataArgs& Args, const TConversionOorRecords& Oor) {
    if (!File.isOpen())
        return false;
    // Taken once before the first section, so that the sections judge the recorder by the same
    // facts.
    const TReportRecorder r = reportRecorder(Recorder);
    const TConversionResults& res = ConversionResults();
    TReportLines out(File);
    // The order of these calls is the order of the report. The sections just append and hand
    // nothing on to each other; one that does not apply to the recorder returns without writing.
    writeHeader(out, DatFileName);
    writeRecorder(out, r);
    writePasteurisation(out, r, res);
    writeConversion(out, r, res);
    writeDataFileSettings(out, r, res, Args);
    writePressure(out, r, res, Args);
    writePasteurisationUnits(out, r);
    writeConductivityUnits(out, r);
    writeAngles(out, r, res);
    writeThreeAxisLimits(out, r, res);
    writeFormats(out);
    writeReferences(out, r, Args);
    writeDvLimits(out, r, res);
    writeUvLimits(out);
    writeOorSettings(out, res);
    writeOorResults(out, r, res, Oor);
    writeStatistics(out, r, res);
    return File.errorText().isEmpty();
}

// Writes the report as one of a set of conversion outputs: the text goes to the temporary that
// Outputs gives for the target. Errors in writing are handed to Outputs, which the caller can then
// ask, and the result is false.
bool AddConversionReport(const TRecorder& Recorder, TConversionOutputs& Outputs, const QString& DatFileName,
                         const TConvertDataArgs& Args, const TConversionOorRecords& Oor) {
    const QString name = ConversionReportFileName(DatFileName);
    const QString existing = TQvFile::FindExisting(name);
    // The temporary is requested for the name an existing report already has, so that a report
    // differing just in case is not joined by a second one.
    const std::optional<QString> temporary = Outputs.TemporaryForTarget(existing.isEmpty() ? name : existing);
    if (!temporary)
        return false;
    TextWriter file;
    // If opening fails, the writing is skipped and no separate exit is needed: the outcome is
    // judged once, at the close below.
    if (file.open(*temporary, TextWriter::Mode::Truncate))
        WriteConversionReport(Recorder, file, DatFileName, Args, Oor);
    // The file has to be closed before its error text is read, because closing can still fail
    // while writing out the rest. The order of the two tests ensures this.
    if (!file.close() || !file.errorText().isEmpty()) {
        Outputs.SetWriteError(QStringLiteral("CIT"), file.errorText());
        return false;
    }
    return true;
}

// Writes the report directly to its place, without a set of outputs around it. ErrorText may be
// null if the caller wants no message, and it is left unchanged on success.
bool CreateConversionReport(const TRecorder& Recorder, const QString& DatFileName, const TConvertDataArgs& Args,
                            const TConversionOorRecords& Oor, QString* ErrorText) {
    const QString name = ConversionReportFileName(DatFileName);
    // An earlier report is replaced under the name it has, whatever its case.
    const QString existing = TQvFile::FindExisting(name);
    const QString target = existing.isEmpty() ? name : existing;
    TextWriter file;
    // The target itself is opened here and not a temporary managed elsewhere, hence the Atomic
    // mode in place of the Truncate used for the set of outputs.
    bool ok = file.open(target, TextWriter::Mode::Atomic);
    if (ok) {
        WriteConversionReport(Recorder, file, DatFileName, Args, Oor);
        ok = file.close();
    }
    // The writer's own message is preferred; if it has none, a general one naming the target is
    // given, so a caller that asked for a text does not get an empty one on failure.
    if (!ok && ErrorText)
        *ErrorText =
            file.errorText().isEmpty() ? QStringLiteral("Cannot write \"%1\"").arg(target) : file.errorText();
    return ok;
}
