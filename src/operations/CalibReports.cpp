/*
 * Builds two text files for the current recorder: a labelled report ending in .RCI and a bare list
 * of values, one per line, ending in .CAT. WriteCalibReports picks one of three formats from the
 * model and firmware, and writeReports then checks its preconditions, fills a TReport in memory
 * and saves both lists. The section writers take their data from the shared CurrentLogger and
 * CurrentRecorder, and several call a load or origin routine first, because it fills the recorder
 * fields they go on to print. The order of the calls on TReport is therefore the layout of the
 * files. Failures come back as false, with the reason kept in one shared error text.
 */
#include "operations/CalibReports.h"

#include "conversion/CalibrationConstants.h"
#include "conversion/ConversionState.h"
#include "conversion/UnitConversions.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/LoggerType.h"
#include "recorder/CalibRanges.h"
#include "core/ProgramTitle.h"
#include "operations/Connect.h"
#include "recorder/MemoryImages.h"
#include "operations/ReportLines.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"
#include "platform/TextFile.h"
#include "recorder/Recorder.h"
#include "core/ImageBytes.h"
#include "conversion/RidCalibration.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <span>
#include <vector>

namespace {

// Shared by all the writers: each run clears it first, and CalibReportsErrorText hands it out
// afterwards, so it describes the latest run only.
QString lastError;

// --- Values from the images ---------------------------------------------------------------

int reg(std::span<const uint8_t> image, int r) {
    // A register the image does not hold reads as 0, so a short or unloaded image gives zeros in
    // the report instead of an error. Callers that need a real value check the range themselves,
    // as the ambient pressure and the sensor codes do.
    return ImageByte(image, r).value_or(0);
}

// Low byte first.
uint32_t word16(std::span<const uint8_t> image, int r) {
    // With 52 in register r and 18 in r + 1 the result is 52 + 256 * 18 = 4660. The logic limits
    // are stored the other way round and must not be read with this.
    return static_cast<uint32_t>(reg(image, r) + 256 * reg(image, r + 1));
}

// Extends word16 by a third, highest byte: the bytes 1, 2, 3 give 1 + 512 + 196608 = 197121.
uint32_t word24(std::span<const uint8_t> image, int r) {
    return word16(image, r) + 65536u * static_cast<uint32_t>(reg(image, r + 2));
}

// Dereferences CurrentLogger without a check. That holds because writeReports returns early when
// no logger is selected, before a section can run.
TLoggerType model() {
    return CurrentLogger->GetLoggerType();
}

int modelNr() {
    return static_cast<int>(model());
}

bool isModel(std::initializer_list<int> models) {
    const int m = modelNr();
    for (int x : models)
        if (x == m)
            return true;
    return false;
}

// Model 6 with the older, shorter ID memory.
bool oldLayout6() {
    // The flag counts for model 6 only. For every other model the result is false, whatever the
    // flag holds.
    return modelNr() == 6 && CurrentRecorder().OldRidLayoutFlags[0];
}

// --- Numbers ------------------------------------------------------------------------------

// Nearest integer, halves to even. A report never raises: NaN gives 0 and anything beyond
// the 64-bit range is held at its edge (only corrupted constants get there).
int64_t roundValue(Extended v) {
    // NaN has to go first: every comparison with it is false, so it would pass both limits below
    // and reach the integer conversion.
    if (std::isnan(v))
        return 0;
    // Just under the largest signed 64-bit value, about 9.22e18, so a clamped number still fits
    // the result.
    constexpr Extended limit = 9.0e18L;
    if (v > limit)
        v = limit;
    if (v < -limit)
        v = -limit;
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return RoundHalfEven(v);
}

QString text(int64_t v) {
    return QString::number(v);
}

QString dashes(int count) {
    return QStringLiteral("\t") + QString(count, u'-');
}

// °F of a whole-degree Celsius value.
int64_t fahrenheit(int64_t celsius) {
    // The product is formed in floating point, so the fraction survives until the rounding: 1 °C
    // gives 1.8, rounded to 2, plus 32 = 34 °F.
    return roundValue(static_cast<Extended>(celsius) * 9 / 5) + 32;
}

// |value span| * 1000 div |binary span|; 0 for an empty binary range.
int64_t resolutionDiv(int64_t valueMin, int64_t valueMax, int binMin, int binMax) {
    // One operand is widened before the subtraction, so the span of two extreme int values cannot
    // overflow. The absolute value lets the range run downwards as well.
    const int64_t bins = std::llabs(static_cast<int64_t>(binMax) - binMin);
    if (bins == 0)
        return 0;
    // Integer division drops the fraction: values -5 to 45 over bins 0 to 1023 give 50000 / 1023 =
    // 48, where resolutionRound would give 49.
    return std::llabs(valueMax - valueMin) * 1000 / bins;
}

// round(|value span| * 1000 / |binary span|); 0 for an empty binary range.
int64_t resolutionRound(Extended valueMin, Extended valueMax, int binMin, int binMax) {
    const int64_t bins = std::llabs(static_cast<int64_t>(binMax) - binMin);
    if (bins == 0)
        return 0;
    // The factor 1000 turns the value unit into its thousandth per bin, so bar becomes mbar and
    // lux becomes mLux.
    return roundValue(std::fabs(valueMax - valueMin) * 1000 / static_cast<Extended>(bins));
}

// 180000 div |binary span|; 0 for an empty binary range.
int64_t angleResolution(int binMin, int binMax) {
    // Assumes a span of 180 degrees, that is 180000 m°, whatever degrees the range itself carries.
    // For bins 24 to 1000 this is 180000 / 976 = 184 m° per bin.
    const int64_t bins = std::llabs(static_cast<int64_t>(binMax) - binMin);
    return bins == 0 ? 0 : 180000 / bins;
}

// Width 5 with one decimal, always ".".
QString width5Decimal1(Extended v) {
    return FloatToStrFixed(5, 1, v, u'.');
}

// --- The two files ------------------------------------------------------------------------

class TReport {
public:
    // The separator is fixed for the life of the report, so all numbers formatted by F agree with
    // each other in both files.
    explicit TReport(QChar decimalSeparator) : separator_(decimalSeparator) {}

    // Shortest general form with the data-file decimal separator.
    QString F(Extended v) const { return FloatToStrGeneral(v, separator_); }

    // Called without an argument it adds an empty line, which the sections use as spacing.
    void line(const QString& s = QString()) { rci << s; }
    void value(const QString& label, Extended v) { rci << label + F(v); }
    void cat(Extended v) { catLines << F(v); }
    // For text that is already formatted. It bypasses F, so the decimal separator of the report is
    // not applied to it.
    void cat(const QString& s) { catLines << s; }
    // Label(i) + F(coeffs[i]) for i = first..last on the .RCI.
    template <typename Label> void values(const TCalibCoeffs& c, int first, int last, Label label) {
        // Both ends are included, and the label gets the same index as the constant, so the
        // printed number is the position in the array. The caller must keep first and last inside
        // TCalibCoeffs, as nothing is checked here.
        for (int i = first; i <= last; ++i)
            value(label(i), c[static_cast<std::size_t>(i)]);
    }
    // Prefix + i + Suffix.
    void values(const TCalibCoeffs& c, int first, int last, const QString& prefix, const QString& suffix) {
        values(c, first, last, [&](int i) { return prefix + QString::number(i) + suffix; });
    }
    // Bare counterpart of values. A .CAT line carries no label, so its meaning rests on its
    // position alone; adding, dropping or reordering a cats call shifts everything after it.
    void cats(const TCalibCoeffs& c, int first, int last) {
        for (int i = first; i <= last; ++i)
            cat(c[static_cast<std::size_t>(i)]);
    }

    // Both lists grow side by side and are saved only when all the sections have run.
    QStringList rci;
    QStringList catLines;

private:
    QChar separator_;
};

// --- Header -------------------------------------------------------------------------------

QString twoDigits(QString s) {
    // The argument is taken by value because the padding changes it in place; the header texts of
    // the recorder stay as they are. "5" becomes "05".
    PadLeftZeros(2, s);
    return s;
}

void writeHeader(TReport& r, const QString& rciPath) {
    // Must run before the fields below are read: it fills the RidHeaderTexts of the recorder, and
    // h is only a reference to them.
    BuildRidHeaderTexts();
    const TRidHeaderTexts& h = CurrentRecorder().RidHeaderTexts;
    r.line(QStringLiteral("\tFilename: ") + QFileInfo(rciPath).absoluteFilePath());
    r.line(QStringLiteral("\t") + ProgramTitle());
    // Date and time follow the format settings of the system, while the calibration values use the
    // data-file separator.
    r.line(QStringLiteral("\tFile creation Date & Time: ") +
           FormatDateTime(u"ddddd tt", Now(), FormatSettings::System()));
    r.line(QStringLiteral("\tRecorder type              : ") + CurrentLogger->GetDisplayName());
    r.line(QStringLiteral("\tRecorder number            : ") + CurrentLogger->RecorderName);
    // Register 2 of the ID memory, the PSN text and the serial code are joined without a gap into
    // one number.
    r.line(QStringLiteral("\tProduction number          : ") + QString::number(reg(CurrentRecorder().RidImage, 2)) + h.PsnText +
           CurrentLogger->GetSerialCode());
    r.line(QStringLiteral("\tProduction date [dd:mm:yy] : ") + twoDigits(h.ProductionDayText) + u':' +
           twoDigits(h.ProductionMonthText) + u':' + twoDigits(h.ProductionYearText));
    r.line(QStringLiteral("\tCalibration number         : ") + h.CalibrationNumberText);
    r.line(QStringLiteral("\tCalibration date[dd:mm:yy] : ") + twoDigits(h.CalibrationDayText) + u':' +
           twoDigits(h.CalibrationMonthText) + u':' + twoDigits(h.CalibrationYearText));
}

// The load-cell and precision writers underline the header.
void writeHeaderRule(TReport& r) {
    r.line(QStringLiteral(" ") + QString(50, u'-'));
    r.line();
}

// --- Range blocks -------------------------------------------------------------------------

QString minLine(int bin) {
    return QStringLiteral("\t\tMin:\t") + IntToStrW4(bin);
}
QString maxLine(int bin) {
    return QStringLiteral("\t\tMax:\t") + IntToStrW4(bin);
}

// Temperature-like block: whole °C and °F at both ends and the average resolution.
void temperatureBlock(TReport& r, const TCalRange& range, const QString& heading, bool minimumOne) {
    r.line();
    r.line(heading);
    r.line(QStringLiteral("\t\t      Decimal Temp.(°C)/(°F)"));
    r.line(minLine(range.BinMin) + QStringLiteral("     ") + IntToStrW4(range.ValueAtMin) +
           QStringLiteral(" / ") + IntToStrW4(fahrenheit(range.ValueAtMin)));
    r.line(maxLine(range.BinMax) + QStringLiteral("     ") + IntToStrW4(range.ValueAtMax) +
           QStringLiteral(" / ") + IntToStrW4(fahrenheit(range.ValueAtMax)));
    // Gives whole m°C per bin with the fraction cut off, so a fine converter can end up at 0 here.
    int64_t res = resolutionDiv(range.ValueAtMin, range.ValueAtMax, range.BinMin, range.BinMax);
    // Lifts such a 0 to 1 when the caller asks for it: 50 °C over 65535 bins is 50000 / 65535 = 0
    // and prints as 1. An empty binary range keeps its 0, which there means that no resolution
    // exists.
    if (minimumOne && range.BinMin != range.BinMax && res < 1)
        res = 1;
    // A resolution is a difference, so only the factor 9/5 applies and not the offset of 32. It
    // starts from the whole m°C figure: 48 gives 86.4, printed as 86.
    r.line(QStringLiteral("\t\tAve.resol.: ") + text(res) + QStringLiteral("(m°C) / ") +
           text(roundValue(static_cast<Extended>(res) * 9 / 5)) + QStringLiteral("(m°F)"));
}

QString rbdHeading(bool fromRbd, const QString& rbdForm, const QString& plainForm) {
    return fromRbd ? rbdForm : plainForm;
}

// Angle block of whole degrees: W4 (or W5) binary and degrees with the given separator.
void angleBlock(TReport& r, const TCalRange& range, const QString& heading, const QString& columns,
                const QString& separator, bool wide) {
    // Width 5 serves the three-axis models and width 4 the others. The same choice covers bins and
    // degrees, so the two columns stay lined up.
    auto w = [wide](int64_t v) { return wide ? IntToStrW5(v) : IntToStrW4(v); };
    r.line();
    r.line(heading);
    r.line(columns);
    r.line(QStringLiteral("\t\tMin:\t") + w(range.BinMin) + separator + w(range.ValueAtMin));
    r.line(QStringLiteral("\t\tMax:\t") + w(range.BinMax) + separator + w(range.ValueAtMax));
}

// An angle block and its average-resolution line: Label, then Resolution in m°.
void angleBlockWithResolution(TReport& r, const TCalRange& range, const QString& heading,
                              const QString& columns, const QString& separator, bool wide,
                              const QString& label, int64_t resolution) {
    // The resolution comes in ready-made because the callers differ: model 8 divides the degree
    // span of the range, the others a fixed 180 degrees.
    angleBlock(r, range, heading, columns, separator, wide);
    r.line(label + text(resolution));
}

const QString kAvResLabel = QStringLiteral("\t\tAv.res.(m°): ");

// Binary ends only (compass and magnetic axes).
void decimalBlock(TReport& r, const TCalRange& range, const QString& heading, bool wide) {
    auto w = [wide](int64_t v) { return wide ? IntToStrW5(v) : IntToStrW4(v); };
    r.line();
    r.line(heading);
    r.line(QStringLiteral("\t\t      Decimal"));
    r.line(QStringLiteral("\t\tMin:\t") + w(range.BinMin));
    r.line(QStringLiteral("\t\tMax:\t") + w(range.BinMax));
}

const QString kSeparator5 = QStringLiteral("     ");
const QString kSeparatorTab = QStringLiteral("\t    ");
const QString kAngleColumns = QStringLiteral("\t\t      Decimal Angle(°)");

// --- Sections of the general writer -------------------------------------------------------

void temperatureSection(TReport& r) {
    // TempCalRange is printed as it stands, with no load call here, so it has to be filled before
    // the report is written. The same goes for TiCalRange in the Ti blocks.
    const TCalibCoeffs& c = CurrentRecorder().CalibSlots.TempCoeffs;
    r.line(QStringLiteral("\tTemperature Calibration constants:"));
    r.line(dashes(54));
    r.values(c, 0, 5, QStringLiteral("\tTemp.C"), QStringLiteral(": "));
    r.line();
    temperatureBlock(r, CurrentRecorder().TempCalRange,
                     rbdHeading(CurrentRecorder().RangeInRbd[RangeT],
                                QStringLiteral("\tTemperature Calibration range (RBD-file):"),
                                QStringLiteral("\tTemperature Calibration range:")),
                     true);
    r.line();
    r.line(isModel({1, 30}) ? QStringLiteral("\tTemperature sensor: Pt1000")
                            : QStringLiteral("\tTemperature sensor: Thermistor"));
    // The .CAT lines come after the whole .RCI block. The two lists are independent, so only the
    // order among the cat calls matters.
    r.cats(c, 0, 5);
}

void freezeSection(TReport& r) {
    r.line(QStringLiteral("\tOhm Calibration constants:"));
    r.line(dashes(54));
    // For the freeze variant the PressCoeffs slot supplies the ohm constants, and only constants 0
    // to 2 are used, both here and in TempCoeffs below.
    r.values(CurrentRecorder().CalibSlots.PressCoeffs, 0, 2, QStringLiteral("\tOhm.C"), QStringLiteral(": "));
    r.cats(CurrentRecorder().CalibSlots.PressCoeffs, 0, 2);
    r.line();
    r.line(QStringLiteral("\tTemperature Pt1000 constants:"));
    r.line(dashes(54));
    r.values(CurrentRecorder().CalibSlots.TempCoeffs, 0, 2, QStringLiteral("\tTemp.C"), QStringLiteral(": "));
    r.line();
    r.line(QStringLiteral("\tTemperature sensor type: Pt1000"));
    r.cats(CurrentRecorder().CalibSlots.TempCoeffs, 0, 2);
}

void tiSection(TReport& r) {
    r.line();
    r.line(QStringLiteral("\tTi Calibration constants:"));
    r.line(dashes(54));
    r.values(CurrentRecorder().CalibSlots.TiCoeffs, 0, 5, QStringLiteral("\tTi.C"), QStringLiteral(": "));
    r.line();
    // The Ti block carries the temperature headings.
    temperatureBlock(r, CurrentRecorder().TiCalRange,
                     rbdHeading(CurrentRecorder().RangeInRbd[RangeTi],
                                QStringLiteral("\tTemperature Calibration range (RBD-file):"),
                                QStringLiteral("\tTemperature Calibration range:")),
                     false);
    r.cats(CurrentRecorder().CalibSlots.TiCoeffs, 0, 5);
}

// "\t<Name>.C1 : " .. "\t<Name>.C<last> : " = c 1..last, then "\tTref    : " = c 0.
void ticValues(TReport& r, const TCalibCoeffs& c, const QString& name, int last) {
    // Constant 0 is the reference temperature, so it is taken out of the numbered run and printed
    // last. The .CAT lines keep the plain order from 0 upwards, so the two files differ in
    // sequence here.
    r.values(c, 1, last, QStringLiteral("\t") + name + QStringLiteral(".C"), QStringLiteral(" : "));
    r.value(QStringLiteral("\tTref    : "), c[0]);
}

// The temperature and pressure circuitry corrections, constants 0..last each.
void ticSections(TReport& r, int last) {
    // The general format passes 5 for last and the precision format 4, so the latter leaves out
    // constant 5 in both files.
    r.line();
    r.line(QStringLiteral("\tTemp.meas.circuitry Ti correction constants"));
    r.line(dashes(43));
    ticValues(r, CurrentRecorder().CalibSlots.TticCoeffs, QStringLiteral("Ttic"), last);
    r.cats(CurrentRecorder().CalibSlots.TticCoeffs, 0, last);
    r.line();
    r.line(QStringLiteral("\tPress.meas.circuitry Ti correction constants"));
    r.line(dashes(44));
    ticValues(r, CurrentRecorder().CalibSlots.PticCoeffs, QStringLiteral("Ptic"), last);
    r.cats(CurrentRecorder().CalibSlots.PticCoeffs, 0, last);
}

// Maximum pressure (bar) of each sensor code, code 1 first.
std::vector<int> pressureTolerances() {
    // Codes count from 1 and the list from 0, so code 2 on model 4 means 50 bar. The lists differ
    // in length, and the caller must check the code against the size before indexing.
    switch (modelNr()) {
    case 2:
    case 15:
        return {5, 7, 20, 40, 80, 84};
    case 4:
        return {25, 50, 100, 120};
    case 6:
    case 10:
        return {30, 70, 200};
    case 16:
        return {10, 35, 70};
    default:
        return {7, 10, 20, 50, 90, 200};
    }
}

// The sensor code: from the backup image when it is loaded, else from the ID memory of
// firmware that keeps it there; 0 (none) otherwise.
int pressureSensorCode() {
    // The same register number serves both images; only the source changes.
    const int r = LoggerTypeTable[model()].RangeCodeReg;
    if (CurrentRecorder().RbdLoaded)
        return reg(CurrentRecorder().RbdImage, r);
    // Without a backup image, older firmware has no code to offer. The 0 returned then makes
    // pressureSection leave out the sensor lines.
    if (FirmwareAtLeast(CurrentLogger->Firmware, LoggerCalRangeMinFirmware[model()]))
        return reg(CurrentRecorder().RidImage, r);
    return 0;
}

// The logic limits of models 9, 10 and 14: the used and the factory value in bins and
// decimetres.
void logicLimitLines(TReport& r, int mm) {
    // The factory value lies at a different place in each model. The caller lets only models 9, 10
    // and 14 through, so the default branch is model 14.
    int factoryReg = 0;
    switch (modelNr()) {
    case 9:
        factoryReg = 324;
        break;
    case 10:
        factoryReg = 654;
        break;
    default:
        factoryReg = 334;
        break;
    }
    // These pairs are stored high byte first, the opposite of word16: registers holding 1 and 44
    // give 256 + 44 = 300.
    const int used = reg(CurrentRecorder().RidImage, 59) * 256 + reg(CurrentRecorder().RidImage, 60);
    const int factory = reg(CurrentRecorder().RidImage, factoryReg) * 256 + reg(CurrentRecorder().RidImage, factoryReg + 1);
    // The depth at the lower end is in metres, so ten times it is the starting point in
    // decimetres.
    const int64_t depthMin = roundValue(static_cast<Extended>(CurrentRecorder().PressCalRange.DepthAtMin) * 10);
    // The decimetres are a 16-bit value.
    auto dm = [&](int value) {
        // Bins from the lower end times mm per bin, divided by 100, gives decimetres. With BinMin
        // 100, 50 mm per bin and a start of 0, the value 300 gives 200 * 50 / 100 = 100 dm. The
        // distance is absolute, so a limit below BinMin counts as if it lay above.
        const int64_t v =
            std::llabs(static_cast<int64_t>(value) - CurrentRecorder().PressCalRange.BinMin) * mm / 100 + depthMin;
        // Larger results wrap instead of being held at the top: 65540 prints as 4. The step
        // through the unsigned 64-bit type makes the wrap well defined for a negative depth too.
        return static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFFFFu);
    };
    r.line();
    r.line(QStringLiteral("\tPressure logic limit:   (bin) / (dm)"));
    r.line(QStringLiteral("\t                Used:     ") + QString::number(used) + QStringLiteral(" / ") +
           QString::number(dm(used)));
    r.line(QStringLiteral("\t             Factory:     ") + QString::number(factory) + QStringLiteral(" / ") +
           QString::number(dm(factory)));
}

void pressureSection(TReport& r) {
    const TCalibCoeffs& p = CurrentRecorder().CalibSlots.PressCoeffs;
    const TCalibCoeffs& tpr = CurrentRecorder().CalibSlots.PressTrefCoeffs;
    r.line();
    r.line(QStringLiteral("\tPressure Calibration constants:"));
    r.line(dashes(54));
    r.values(p, 0, 5, QStringLiteral("\tPres.C"), QStringLiteral(": "));
    r.line();
    r.line(QStringLiteral("\tPressure Temperature Regulation constants"));
    r.line(dashes(25));
    // Constant 0 is left out of this list; it is used further down as the argument of the
    // temperature polynomial.
    r.values(tpr, 1, 5, QStringLiteral("\tTPR.C"), QStringLiteral(" : "));
    r.line();

    uint32_t ambient = word16(CurrentRecorder().RidImage, LoggerTypeTable[model()].AmbientPressureReg);
    // Values from 700 to 1500 are accepted, both ends included. Anything else, including the 0 of
    // a register the image does not hold, is replaced by 1000 mbar.
    if (ambient < 700 || ambient > 1500)
        ambient = 1000;
    r.line(QStringLiteral("\tAmbient pressure (mBar): ") + QString::number(ambient));

    QString tref;
    // Model 1 takes its reference text from a routine of its own. Both routines fill tref, which
    // goes to the .RCI only.
    if (modelNr() == 1)
        ReadTrefTiText(CurrentRecorder().CalibSlots, tref);
    else
        ReadTrefText(CurrentRecorder().CalibSlots, tref);
    r.line(QStringLiteral("\tPressure Calibration Temperature reference (°C): ") + tref);

    r.cats(p, 0, 5);
    r.cats(tpr, 1, 5);
    // The .CAT does not get the raw constant 0 but the temperature polynomial evaluated at it, so
    // this line is a temperature and not a coefficient.
    r.cat(EvalCalibPolynomial(CurrentRecorder().CalibSlots.TempCoeffs, 5, tpr[0]));

    const int code = pressureSensorCode();
    const std::vector<int> tolerances = pressureTolerances();
    // Two limits apply, the count of the model table and the length of the list above. Together
    // with code >= 1 they keep the index code - 1 inside the list, even if the table and the list
    // disagree.
    if (code >= 1 && code <= LoggerPressureRangeCount[model()] &&
        code <= static_cast<int>(tolerances.size())) {
        r.line();
        r.line(QStringLiteral("\tPressure Sensor Type: ") + QString::number(code));
        r.line(QStringLiteral("\tMax pressure tolerance(Bar):0 - ") +
               QString::number(tolerances[static_cast<std::size_t>(code - 1)]));
    }

    // Has to come before the range is used, since PressCalRange is what the resolution and the
    // block below are taken from. Models 25, 31 and 32 have their own loader.
    const bool loaded = isModel({25, 31, 32}) ? LoadPressureCalibRange16() : LoadPressureCalibRange();
    const TPressCalRange& range = CurrentRecorder().PressCalRange;
    // Worked out even when the load fails, because the logic limits further down need mm in either
    // case. A span of 0 to 20 bar over 1000 bins gives 20 mbar per bin.
    const int64_t res = resolutionRound(range.ValueAtMin, range.ValueAtMax, range.BinMin, range.BinMax);
    // Starts from the rounded mbar figure, not from the exact quotient, so the two numbers on the
    // resolution line belong together.
    const int64_t mm = roundValue(static_cast<Extended>(res) * StdDepthFactor);
    if (loaded) {
        r.line();
        r.line(rbdHeading(CurrentRecorder().RangeInRbd[RangeP], QStringLiteral("\tPressure Calibration range (RBD-file):"),
                          QStringLiteral("\tPressure Calibration range:")));
        r.line(QStringLiteral("\t\t      Decimal   (Bar) / (m)"));
        // The lower end is printed with one decimal more than the upper end, for bar as well as
        // for metres.
        r.line(minLine(range.BinMin) + kSeparator5 + FloatToStrW7(2, range.ValueAtMin) +
               QStringLiteral("   ") + FloatToStrW7(1, range.DepthAtMin));
        r.line(maxLine(range.BinMax) + kSeparator5 + FloatToStrW7(1, range.ValueAtMax) +
               QStringLiteral("   ") + FloatToStrW7(0, range.DepthAtMax));
        r.line(QStringLiteral("\t\tAve.resol.: ") + text(res) + QStringLiteral("(mbar)  ") + text(mm) +
               QStringLiteral("(mm)"));
    }

    // The helper takes an int, so the 64-bit figure is held at the int maximum first; a corrupted
    // constant would otherwise be cut to an arbitrary number. This step does not depend on whether
    // the range was loaded.
    if (isModel({9, 10, 14}))
        logicLimitLines(r, static_cast<int>(std::min<int64_t>(mm, std::numeric_limits<int>::max())));
}

void lightSection(TReport& r) {
    const TCalibCoeffs& c = CurrentRecorder().CalibSlots.LightCoeffs;
    r.line();
    r.line(QStringLiteral("\tLight Calibration constants:"));
    r.line(dashes(54));
    // "Ligth" is what the reports have always said for C3.
    r.values(c, 0, 5, [](int i) {
        return i == 3 ? QStringLiteral("\tLigth.C3: ") : QStringLiteral("\tLight.C%1: ").arg(i);
    });
    r.line();
    // Only the range block depends on the load. The constants before it and the regulation and
    // .CAT lines after it are written either way, so the .CAT layout stays the same.
    if (LoadLightCalibRange()) {
        const TLightCalRange& range = CurrentRecorder().LightCalRange;
        r.line();
        r.line(rbdHeading(CurrentRecorder().RangeInRbd[RangeL], QStringLiteral("\tLight Calibration range (RBD-file):"),
                          QStringLiteral("\tLight Calibration range:")));
        r.line(QStringLiteral("\t\t      Decimal   (Lux)"));
        r.line(minLine(range.BinMin) + kSeparator5 + FloatToStrW7(2, range.ValueAtMin));
        r.line(maxLine(range.BinMax) + kSeparator5 + FloatToStrW7(1, range.ValueAtMax));
        r.line(QStringLiteral("\t\tAve.resol.: ") +
               text(resolutionRound(range.ValueAtMin, range.ValueAtMax, range.BinMin, range.BinMax)) +
               QStringLiteral("(mLux)  "));
    }
    r.line();
    r.line(QStringLiteral("\tLight Temperature Regulation constants"));
    r.line(dashes(25));
    r.values(CurrentRecorder().CalibSlots.LightTrefCoeffs, 1, 5, QStringLiteral("\tTLR.C"), QStringLiteral(" : "));
    r.line();
    QString tref;
    ReadTrefText(CurrentRecorder().CalibSlots, tref);
    r.line(QStringLiteral("\tLight Calibration Temperature reference (°C): ") + tref);
    r.cats(c, 0, 5);
    r.cats(CurrentRecorder().CalibSlots.LightTrefCoeffs, 1, 5);
    // As in the pressure section, constant 0 of the regulation set goes through the temperature
    // polynomial and is written as a temperature.
    r.cat(EvalCalibPolynomial(CurrentRecorder().CalibSlots.TempCoeffs, 5, CurrentRecorder().CalibSlots.LightTrefCoeffs[0]));
}

void conductivitySection(TReport& r) {
    const TCalibCoeffs& c = CurrentRecorder().CalibSlots.CondCoeffs;
    const int m = modelNr();
    // For models other than 6 this depends on the firmware alone, so firmware 9 qualifies and 8
    // does not. Model 6 with the old layout never qualifies, whatever its firmware.
    const bool newLayoutFirmware = !oldLayout6() && CurrentLogger->Firmware > 8;

    r.line();
    r.line(QStringLiteral("\tConduct Calibration constants:"));
    r.line(dashes(54));
    r.values(c, 0, 5, QStringLiteral("\tConduc.C"), QStringLiteral(": "));
    if (newLayoutFirmware || m == 25) {
        for (int i = 6; i <= 11; ++i) {
            const Extended v = c[static_cast<std::size_t>(i)];
            // Each constant is tested by itself, so gaps are possible: with only C6 and C8 set,
            // just these two lines appear. They go to the .RCI alone, as the .CAT takes constants
            // 0 to 5.
            if (v != 0)
                r.value(i < 10 ? QStringLiteral("\tConduc.C%1: ").arg(i)
                               : QStringLiteral("\tCondu.C%1: ").arg(i),
                        v);
        }
    }

    QString reference;
    ReadReferenceTempText(CurrentRecorder().CalibSlots, reference);
    r.line();
    r.line(QStringLiteral("\tConductivity Calibration Temperature reference (°C): ") + reference);

    if ((m == 6 && newLayoutFirmware) || m == 10) {
        // The cell type comes from the backup image when one is loaded, else from the ID memory.
        // Both arms are wrapped as spans because the conditional needs one common type.
        const int d =
            reg(CurrentRecorder().RbdLoaded ? std::span<const uint8_t>(CurrentRecorder().RbdImage) : std::span<const uint8_t>(CurrentRecorder().RidImage), 138);
        static const char* const ranges[3][2] = {{"3", "37"}, {"13", "50"}, {"25", "69"}};
        // The table has rows for types 1 to 3 only, and this check protects the index d - 1. Type
        // 2 prints 13 - 50; any other number, 0 included, prints nothing.
        if (d >= 1 && d <= 3) {
            r.line(QStringLiteral("\tConductivity Cell Type: ") + QString::number(d));
            r.line(QStringLiteral("\tConductivity Cell Range (mS/cm): ") + QLatin1String(ranges[d - 1][0]) +
                   QStringLiteral(" - ") + QLatin1String(ranges[d - 1][1]));
        }
    }
    if (m == 25)
        r.line(QStringLiteral("\tConductivity Range (mS/cm): 2 - 70"));

    // The model test comes first, so the loader is not called at all for model 25, which has the
    // fixed range line above instead.
    if ((m == 6 || m == 10) && LoadCondCalibRange()) {
        const TCalRange& range = CurrentRecorder().CondCalRange;
        r.line();
        r.line(rbdHeading(CurrentRecorder().RangeInRbd[RangeC], QStringLiteral("\tConductivity Calibration range (RBD-file):"),
                          QStringLiteral("\tConductivity Calibration range:")));
        r.line(QStringLiteral("\t\t      Decimal Conduc.(mS/cm)"));
        r.line(minLine(range.BinMin) + kSeparator5 + IntToStrW4(range.ValueAtMin));
        r.line(maxLine(range.BinMax) + kSeparator5 + IntToStrW4(range.ValueAtMax));
        // The range is in whole mS/cm, and the factor 1000 inside resolutionDiv makes the result
        // uS/cm per bin.
        r.line(QStringLiteral("\t\tAve.resol.(uS/cm): ") +
               text(resolutionDiv(range.ValueAtMin, range.ValueAtMax, range.BinMin, range.BinMax)));
    }

    r.line();
    r.line(QStringLiteral("\tConductivity Temperature Regulation constants"));
    r.line(dashes(25));
    r.values(CurrentRecorder().CalibSlots.CondTrefCoeffs, 1, 5, QStringLiteral("\tTCR.C"), QStringLiteral(" : "));

    const auto& points = CurrentRecorder().CalibSlots.CalRangePoints; // TCR upper, lower; TCR1 upper, lower
    // Left out only for model 6 with the old layout, since oldLayout6 is false for all other
    // models, 25 among them.
    if (!oldLayout6() || m == 25) {
        r.line();
        r.values(CurrentRecorder().CalibSlots.SalTrefCoeffs, 1, 5, QStringLiteral("\tTCR1.C"), QStringLiteral(": "));
        r.line();
        // The notice tells the reader that the two decimal ranges below are stand-by figures and
        // were not found in the recorder. The ranges themselves print lower end first, although
        // each pair is stored upper end first.
        if (CurrentRecorder().CondRangeSource == RangePointsDefaults)
            r.line(QStringLiteral("\tTCR/TCR1 DV range not found. Default values used"));
        r.line(QStringLiteral("\tTCR  Decimal Value Range : ") + IntToStrW4(points[1]) +
               QStringLiteral(" - ") + IntToStrW4(points[0]));
        r.line(QStringLiteral("\tTCR1 Decimal Value Range : ") + IntToStrW4(points[3]) +
               QStringLiteral(" - ") + IntToStrW4(points[2]));
    }

    // From here on nothing depends on the model or layout, so the .CAT part of this section has
    // the same number of lines even where the TCR1 block was left out above.
    r.cats(c, 0, 5);
    r.cats(CurrentRecorder().CalibSlots.CondTrefCoeffs, 1, 5);
    r.cats(CurrentRecorder().CalibSlots.SalTrefCoeffs, 1, 5);
    r.cat(reference);
    // Only two of the four points are listed: the upper end of TCR and the lower end of TCR1.
    r.cat(IntToStrW4(points[0]));
    r.cat(IntToStrW4(points[3]));
}

// One axis of model 8 below firmware 4: its constants and temperature regulation.
void angleConstants(TReport& r, QChar axis, const TCalibCoeffs& c, const TCalibCoeffs& tref, uint8_t index,
                    const QString& referenceLabel) {
    r.line(QStringLiteral("\t%1-angle Calibration constants:").arg(axis));
    r.line(dashes(54));
    r.values(c, 0, 5, QStringLiteral("\t") + axis + QStringLiteral(".C"), QStringLiteral("  : "));
    r.line();
    r.line(QStringLiteral("\t%1-angle Temperature Regulation constants").arg(axis));
    r.line(dashes(25));
    r.values(tref, 1, 5, QStringLiteral("\tT") + axis + QStringLiteral("R.C"), QStringLiteral(": "));
    r.line();
    QString point;
    // The index picks the calibration point that belongs to the axis: the callers pass 1 for X, 2
    // for Y and 3 for Z. It has to match the two coefficient sets handed in with it.
    ReadCalibPointText(CurrentRecorder().CalibSlots, index, point);
    r.line(referenceLabel + point);
}

void tiltSection8(TReport& r) {
    // Decides between two forms of the section: firmware below 4 prints constants and regulation
    // for each axis, firmware 4 and up prints the origins at the end. The range blocks are common
    // to both.
    const bool constants = CurrentLogger->Firmware < 4;
    // Divides the degree span stored in the range, unlike the pitch and roll sections, which
    // assume 180 degrees. A range of -45 to 45 over 900 bins gives 90000 / 900 = 100 m°.
    const auto tiltResolution = [](const TCalRange& range) {
        return resolutionDiv(range.ValueAtMin, range.ValueAtMax, range.BinMin, range.BinMax);
    };

    if (constants) {
        r.line();
        angleConstants(r, u'X', CurrentRecorder().CalibSlots.XAngleCoeffs, CurrentRecorder().CalibSlots.XAngleTrefCoeffs, 1,
                       QStringLiteral("\tX-angle Calibration Temperature ref.(°C): "));
    }
    if (LoadTiltXCalibRange())
        angleBlockWithResolution(
            r, CurrentRecorder().TiltXCalRange,
            rbdHeading(CurrentRecorder().RangeInRbd[RangeX], QStringLiteral("\tX-angle Calibration range (RBD-file):"),
                       QStringLiteral("\tX-angle Calibration range:")),
            kAngleColumns, kSeparator5, false, kAvResLabel, tiltResolution(CurrentRecorder().TiltXCalRange));
    r.line();
    if (constants)
        angleConstants(r, u'Y', CurrentRecorder().CalibSlots.YAngleCoeffs, CurrentRecorder().CalibSlots.YAngleTrefCoeffs, 2,
                       QStringLiteral("\tY-angle Calibration Temperature ref.(°C): "));
    if (LoadTiltYCalibRange())
        angleBlockWithResolution(
            r, CurrentRecorder().TiltYCalRange,
            rbdHeading(CurrentRecorder().RangeInRbd[RangeY], QStringLiteral("\tY-angle Calibration range (RBD-file):"),
                       QStringLiteral("\tY-angle Calibration range:")),
            kAngleColumns, kSeparatorTab, false, kAvResLabel, tiltResolution(CurrentRecorder().TiltYCalRange));
    if (constants) {
        r.line();
        // The Z reference line has always begun with a blank.
        angleConstants(r, u'Z', CurrentRecorder().CalibSlots.ZAngleCoeffs, CurrentRecorder().CalibSlots.ZAngleTrefCoeffs, 3,
                       QStringLiteral(" Z-angle Calibration Temperature ref.(°C): "));
    }
    if (LoadTiltZCalibRange())
        angleBlockWithResolution(r, CurrentRecorder().TiltZCalRange,
                                 rbdHeading(CurrentRecorder().RangeInRbd[RangeZ],
                                            QStringLiteral(" Z-angle Calibration range (RBD-file):"),
                                            QStringLiteral("\tZ-angle Calibration range:")),
                                 QStringLiteral("\t\t     Decimal Angle(°)"), kSeparatorTab, false,
                                 QStringLiteral("\t\tAve.res.(m°): "), tiltResolution(CurrentRecorder().TiltZCalRange));
    if (!constants) {
        // Run after the three load calls and before AxisOrigin is read, so the origins printed are
        // those set for the present ranges.
        SetTiltRangeOrigins();
        r.line();
        r.line(QStringLiteral("\tOrigo values:"));
        r.line(QStringLiteral("\tX-Origo:  ") + IntToStrW4(CurrentRecorder().AxisOrigin[0]));
        r.line(QStringLiteral("\tY-Origo:  ") + IntToStrW4(CurrentRecorder().AxisOrigin[1]));
        r.line(QStringLiteral("\tZ-Origo:  ") + IntToStrW4(CurrentRecorder().AxisOrigin[2]));
    }
}

void pitchRollSection(TReport& r) {
    if (LoadTiltXCalibRange())
        angleBlockWithResolution(r, CurrentRecorder().TiltXCalRange,
                                 rbdHeading(CurrentRecorder().RangeInRbd[RangeX],
                                            QStringLiteral("\tPitch-angle range (RBD-file):"),
                                            QStringLiteral("\tPitch-angle range:")),
                                 kAngleColumns, kSeparator5, false, kAvResLabel,
                                 angleResolution(CurrentRecorder().TiltXCalRange.BinMin, CurrentRecorder().TiltXCalRange.BinMax));
    if (LoadTiltYCalibRange())
        angleBlockWithResolution(r, CurrentRecorder().TiltYCalRange,
                                 rbdHeading(CurrentRecorder().RangeInRbd[RangeY],
                                            QStringLiteral("\tRoll-angle range (RBD-file):"),
                                            QStringLiteral("\tRoll-angle range:")),
                                 kAngleColumns, kSeparatorTab, false, kAvResLabel,
                                 angleResolution(CurrentRecorder().TiltYCalRange.BinMin, CurrentRecorder().TiltYCalRange.BinMax));
    // Called whether or not the two loads succeeded, so the origin lines are always written.
    SetCompassRangeOrigins();
    r.line();
    r.line(QStringLiteral("\tOrigo values:"));
    r.line(QStringLiteral("\tPitch-Origo:  ") + IntToStrW4(CurrentRecorder().AxisOrigin[0]));
    r.line(QStringLiteral("\tRoll-Origo:   ") + IntToStrW4(CurrentRecorder().AxisOrigin[1]));
}

// The compass axes use the same recorder fields as the tilt axes, TiltXCalRange, TiltYCalRange and
// AxisOrigin 0 and 1. There are no degrees to show here, so only the binary ends are printed.
void compassSection(TReport& r) {
    // "desimal" is what the reports have always said.
    if (LoadTiltXCalibRange())
        decimalBlock(r, CurrentRecorder().TiltXCalRange,
                     rbdHeading(CurrentRecorder().RangeInRbd[RangeX], QStringLiteral("\tCompass-X decimal range (RBD-file):"),
                                QStringLiteral("\tCompass-X desimal range:")),
                     false);
    if (LoadTiltYCalibRange())
        decimalBlock(r, CurrentRecorder().TiltYCalRange,
                     rbdHeading(CurrentRecorder().RangeInRbd[RangeY], QStringLiteral("\tCompass-Y decimal (RBD-file):"),
                                QStringLiteral("\tCompass-Y decimal range:")),
                     false);
    SetCompassRangeOrigins();
    r.line();
    r.line(QStringLiteral("\tOrigo values:"));
    r.line(QStringLiteral("\tCompass-X Origo:  ") + IntToStrW4(CurrentRecorder().AxisOrigin[0]));
    r.line(QStringLiteral("\tCompass-Y Origo:  ") + IntToStrW4(CurrentRecorder().AxisOrigin[1]));
}

void magneticConstants(TReport& r) {
    const int m = modelNr();
    if (m == 20) {
        r.line();
        r.line(QStringLiteral("\tMagnetic Calibration constants:"));
        r.line(dashes(54));
        r.values(CurrentRecorder().CalibSlots.OrsoltCoeffs1, 0, 5, QStringLiteral("\tU.C"), QStringLiteral(": "));
        r.line();
        r.values(CurrentRecorder().CalibSlots.OrsoltCoeffs2, 0, 5, QStringLiteral("\tV.C"), QStringLiteral(": "));
        r.line();
        r.values(CurrentRecorder().CalibSlots.OrsoltCoeffs3, 0, 5, QStringLiteral("\tW.C"), QStringLiteral(": "));
        r.line();
        // The absolute-calibration temperature is kept as a raw count in the ID memory.
        const Extended absolute = EvalCalibPolynomial(CurrentRecorder().CalibSlots.TempCoeffs, 5, word16(CurrentRecorder().RidImage, 537));
        r.line(QStringLiteral("\tMagnetic Abs.Cal. Temperature reference (°C): ") + width5Decimal1(absolute));
    }
    // The sets are read from the ID memory into CalibSlots. If that fails the section ends here,
    // and what model 20 has printed above remains in the report.
    if (!LoadMagneticCoeffSets(CalibSourceRid, CurrentRecorder().CalibSlots))
        return;
    const auto& sets = CurrentRecorder().CalibSlots.MagneticCoeffs;
    r.line();
    r.line(QStringLiteral("\tU-axis Temperature Regulation constants"));
    r.line(dashes(25));
    // Constants 1 to 5 only, here and for the two other axes; constant 0 of these sets is not
    // printed.
    r.values(sets[0], 1, 5, QStringLiteral("\tUtc.C"), QStringLiteral(" : "));
    r.line();
    r.line(QStringLiteral("\tV-axis Temperature Regulation constants"));
    r.line(dashes(25));
    r.values(sets[1], 1, 5, QStringLiteral("\tVtc.C"), QStringLiteral(" : "));
    r.line(QStringLiteral("\tW-axis Temperature Regulation constants"));
    r.line(dashes(25));
    r.line();
    r.values(sets[2], 1, 5, QStringLiteral("\tWtc.C"), QStringLiteral(" : "));
    r.line();
    r.line(QStringLiteral("\tMag.Relative Cal. Temperature reference (°C): ") +
           width5Decimal1(CurrentRecorder().CalibSlots.MagRefTemps[1]));
    r.line();
    if (m == 19) {
        QString reference = QString::number(CurrentRecorder().CalibSlots.MagRefRaw);
        PadLeftSpaces(5, reference);
        r.line(QStringLiteral("\tMagnetic reference (nT): ") + reference);
    }
}

void threeAxisSection(TReport& r) {
    const int m = modelNr();
    // Fills all three tilt ranges in one call and returns no result that is looked at, so the
    // three axis blocks are always written.
    LoadAccRangesFromRid();
    // One test serves all headings: they say RBD-file as soon as the backup image is loaded. The
    // other sections ask the RangeInRbd flag of the single range instead.
    const auto heading = [](const char* rbdForm, const char* plainForm) {
        return CurrentRecorder().RbdLoaded ? QString::fromUtf8(rbdForm) : QString::fromUtf8(plainForm);
    };
    const auto axis = [&r](const TCalRange& range, const QString& heading, const QString& separator) {
        angleBlockWithResolution(r, range, heading, kAngleColumns, separator, true, kAvResLabel,
                                 angleResolution(range.BinMin, range.BinMax));
    };
    axis(CurrentRecorder().TiltXCalRange, heading("\tPitch-angle range (RBD-file):", "\tPitch-angle range:"), kSeparator5);
    axis(CurrentRecorder().TiltYCalRange, heading("\tRoll-angle range (RBD-file):", "\tRoll-angle range:"), kSeparatorTab);
    axis(CurrentRecorder().TiltZCalRange, heading("\tTilt-Z angle range (RBD-file):", "\tTilt-Z angle range:"), kSeparatorTab);

    SetTiltRangeOrigins();
    r.line();
    r.line(QStringLiteral("\tOrigo values:"));
    r.line(QStringLiteral("\tPitch Origo:  ") + IntToStrW5(CurrentRecorder().AxisOrigin[0]));
    r.line(QStringLiteral("\tRoll Origo:   ") + IntToStrW5(CurrentRecorder().AxisOrigin[1]));
    r.line(QStringLiteral("\tTilt-Z Origo: ") + IntToStrW5(CurrentRecorder().AxisOrigin[2]));

    // Model 18 has the U and V axes only, and W is added from model 19 on. The ranges must be
    // loaded before the blocks are printed and before the origins are set from line to line below.
    if (m >= 18) {
        LoadMagRangesFromRid();
        decimalBlock(r, CurrentRecorder().MagUCalRange,
                     heading("\tMagnetic-U decimal range (RBD-file):", "\tMagnetic-U desimal range:"), true);
        decimalBlock(r, CurrentRecorder().MagVCalRange,
                     heading("\tMagnetic-V decimal (RBD-file):", "\tMagnetic-V decimal range:"), true);
        if (m >= 19)
            decimalBlock(r, CurrentRecorder().MagWCalRange,
                         heading("\tMagnetic-W decimal (RBD-file):", "\tMagnetic-W decimal range:"), true);
        SetMagRangeOrigins();
        r.line();
        r.line(QStringLiteral("\tOrigo values:"));
        r.line(QStringLiteral("\tMagnetic-U Origo:  ") + IntToStrW5(CurrentRecorder().MagAxisOrigin[0]));
        r.line(QStringLiteral("\tMagnetic-V Origo:  ") + IntToStrW5(CurrentRecorder().MagAxisOrigin[1]));
        if (m >= 19)
            r.line(QStringLiteral("\tMagnetic-W Origo:  ") + IntToStrW5(CurrentRecorder().MagAxisOrigin[2]));
    }

    // MagBinTempCorrection is tested just below for model 19, so it has to be brought up to date
    // first.
    if (m == 19)
        SetBinTempCorrectionFlags();
    // Model 20 always prints the constants, model 19 only with the correction flag set, and model
    // 18 never.
    if (m == 20 || (m == 19 && CurrentRecorder().MagBinTempCorrection))
        magneticConstants(r);
}

// --- Precision writer sections ------------------------------------------------------------

void precisionSections(TReport& r) {
    // Each group writes its .RCI lines and then the matching .CAT lines, so the .CAT follows the
    // order of the groups: Ti, the two circuitry corrections, ohm, Pt1000, mVolt and pressure.
    const TCalibCoeffs& ti = CurrentRecorder().CalibSlots.TiCoeffs;
    r.line(QStringLiteral("\tTi Calibration constants:"));
    r.line(dashes(25));
    r.values(ti, 0, 5, QStringLiteral("\tTi.C"), QStringLiteral(": "));
    temperatureBlock(r, CurrentRecorder().TiCalRange, QStringLiteral("\tTi Calibration range:"), false);
    r.cats(ti, 0, 5);

    ticSections(r, 4);

    r.line();
    r.line(QStringLiteral("\tTbin to ohm conversion constants"));
    r.line(dashes(32));
    r.values(CurrentRecorder().CalibSlots.T2ohmCoeffs, 0, 3, QStringLiteral("\tT2ohm.C"), QStringLiteral(" : "));
    r.cats(CurrentRecorder().CalibSlots.T2ohmCoeffs, 0, 3);

    r.line();
    r.line(QStringLiteral("\tPt1000(ohm) to temperature conversion constants"));
    r.line(dashes(47));
    // Here the conversion from ohm to temperature uses constants 0 to 2 of TempCoeffs, not the six
    // that the general format prints.
    r.values(CurrentRecorder().CalibSlots.TempCoeffs, 0, 2, QStringLiteral("\tPt1000.C"), QStringLiteral(" : "));
    r.cats(CurrentRecorder().CalibSlots.TempCoeffs, 0, 2);

    r.line();
    r.line(QStringLiteral("\tPbin to mVolt conversion constants"));
    r.line(dashes(34));
    r.values(CurrentRecorder().CalibSlots.P2voltCoeffs, 0, 1, QStringLiteral("\tP2mV.C"), QStringLiteral(" :  "));
    // This count and the sensor number below are read straight from the ID memory and appear in
    // the .RCI only.
    r.line(QStringLiteral("\tPbin.zero: ") + QString::number(word16(CurrentRecorder().RidImage, 471)));
    r.cats(CurrentRecorder().CalibSlots.P2voltCoeffs, 0, 1);

    r.line();
    r.line(QStringLiteral("\tPaine sensor nr.: ") + QString::number(word24(CurrentRecorder().RidImage, 473)));
    r.line(QStringLiteral("\tPaine pressure conversion constants"));
    r.line(dashes(35));
    // The position in this table is the index of the constant in PressCoeffs: index 3 is labelled
    // "i". The loop below runs from 0 to 8, so the table and that upper bound must change
    // together.
    static const char* const paineLabels[9] = {"d", "e", "f", "i", "j", "k", "q", "r", "s"};
    r.values(CurrentRecorder().CalibSlots.PressCoeffs, 0, 8,
             [](int i) { return QStringLiteral("\t%1 : ").arg(QLatin1String(paineLabels[i])); });
    r.cats(CurrentRecorder().CalibSlots.PressCoeffs, 0, 8);

    // Written for model 30 from serial number 6 on. The two constants have no .CAT counterpart, so
    // the length of that file does not depend on the serial number.
    if (modelNr() == 30 && CurrentLogger->SerialNumber >= 6) {
        r.line();
        r.line(QStringLiteral("\tPressure correction conversion constants"));
        r.line(dashes(34));
        r.value(QStringLiteral("\tPcor.C0 :  "), CurrentRecorder().CalibSlots.PcorCoeffs[0]);
        r.value(QStringLiteral("\tPcor.C1 :  "), CurrentRecorder().CalibSlots.PcorCoeffs[1]);
    }
}

void loadCellSections(TReport& r) {
    // The load cell borrows two register numbers of the model table: PRangeReg locates the zero
    // count and TRangeReg the three-byte sensor number.
    const TRec& rec = LoggerTypeTable[model()];
    r.line(QStringLiteral("\tLCbin to load(kg) conversion constants"));
    r.line(dashes(34));
    r.values(CurrentRecorder().CalibSlots.LcccCoeffs, 0, 1, QStringLiteral("\tLC.C"), QStringLiteral(" :  "));
    r.cats(CurrentRecorder().CalibSlots.LcccCoeffs, 0, 1);
    r.line();
    r.line(QStringLiteral("\tLoad Cell zero-bin: ") + QString::number(word16(CurrentRecorder().RidImage, rec.PRangeReg)));
    r.line();
    r.line(QStringLiteral("\tLoad Cell sensor nr.: ") + QString::number(word24(CurrentRecorder().RidImage, rec.TRangeReg)));
}

void generalSections(TReport& r) {
    const int m = modelNr();
    const bool tVariant = CurrentLogger->IsTVariant();
    // VariantIndex has a meaning here only together with the T variant. Index 2 drops the
    // temperature section, while 1 and 3 drop the pressure section further down.
    const bool pressureOnly = tVariant && CurrentRecorder().VariantIndex == 2;
    const bool freeze = CurrentLogger->IsFreezeVariant();

    if (!pressureOnly && !freeze)
        temperatureSection(r);
    if (freeze)
        freezeSection(r);
    // Sections add up by model: 25 gets Ti, the circuitry corrections and conductivity, 31 the
    // first two, and 1 only Ti. Their order fixes the order of the .CAT values.
    if (isModel({1, 25, 31}))
        tiSection(r);
    if (isModel({25, 31}))
        ticSections(r, 5);
    if (LoggerHasPressure[model()] && !(tVariant && (CurrentRecorder().VariantIndex == 1 || CurrentRecorder().VariantIndex == 3)))
        pressureSection(r);
    if (m == 22)
        lightSection(r);
    if (isModel({6, 10, 25}))
        conductivitySection(r);
    // At most one of these sections is written. The 3D tilt test comes last, so models 8, 11, 12
    // and 14 keep their own form whatever that test would say.
    if (m == 8)
        tiltSection8(r);
    else if (isModel({11, 14}))
        pitchRollSection(r);
    else if (m == 12)
        compassSection(r);
    else if (CurrentLogger->Has3DTilt())
        threeAxisSection(r);
}

// --- Writing ------------------------------------------------------------------------------

enum class TWriter { Precision, LoadCell, General };

bool writeReports(TWriter kind) {
    // Done before the first check, so a message from an earlier run cannot be mistaken for one
    // from this run.
    lastError.clear();
    // Both checks come before anything is built: the header and sections use CurrentLogger freely,
    // and without a base name both paths would be a bare extension.
    if (!CurrentLogger) {
        lastError = QStringLiteral("No recorder model selected");
        return false;
    }
    if (CurrentRecorder().RidBase.isEmpty()) {
        lastError = QStringLiteral("No recorder file name");
        return false;
    }
    const QString rciPath = CurrentRecorder().RidBase + QStringLiteral(".RCI");
    const QString catPath = CurrentRecorder().RidBase + QStringLiteral(".CAT");

    // A worker writes these: it works with a copy of the data-file format.
    TReport r(CopyDataFileFormat().DecimalSeparator);
    // The header goes to the .RCI list only, so the .CAT begins with the first value of the first
    // section.
    writeHeader(r, rciPath);
    switch (kind) {
    case TWriter::Precision:
        writeHeaderRule(r);
        precisionSections(r);
        break;
    case TWriter::LoadCell:
        writeHeaderRule(r);
        loadCellSections(r);
        break;
    case TWriter::General:
        // The general format has one empty line where the other two have a dashed rule and an
        // empty line.
        r.line();
        generalSections(r);
        break;
    }

    // Both files are tried, each on its own: a failure of one keeps only its earlier version.
    const bool rciOk = ReportLines::WriteLinesAtomically(rciPath, r.rci, lastError);
    // The second write gets the same error variable and may change it, so the message of the first
    // is set aside.
    const QString rciError = lastError;
    const bool catOk = ReportLines::WriteLinesAtomically(catPath, r.catLines, lastError);
    // When both writes fail, the message about the .RCI is the one reported. If only the .CAT
    // fails, its own message is left in place.
    if (!rciOk)
        lastError = rciError;
    return rciOk && catOk;
}

} // namespace

// This and the next two functions force one format without checking that the model suits it;
// WriteCalibReports makes that choice.
bool WritePrecisionRciCatFiles() {
    return writeReports(TWriter::Precision);
}

bool WriteLoadCellRciCatFiles() {
    return writeReports(TWriter::LoadCell);
}

bool WriteRciCatFiles() {
    return writeReports(TWriter::General);
}

bool WriteCalibReports() {
    // With no logger there is no model to choose by. The call still goes on to a writer, which
    // returns false and sets the error text in the usual place.
    if (!CurrentLogger)
        return WriteRciCatFiles();
    const int m = static_cast<int>(CurrentLogger->GetLoggerType());
    // Model 1 changes format with its firmware: below 2 it gets the general report, from 2 on the
    // precision one. Model 30 is always precision.
    if (m == 30 || (m == 1 && CurrentLogger->Firmware >= 2))
        return WritePrecisionRciCatFiles();
    if (m == 35)
        return WriteLoadCellRciCatFiles();
    return WriteRciCatFiles();
}

// Meant to be read after a writer has returned false, and before the next run, which clears the
// text.
QString CalibReportsErrorText() {
    return lastError;
}
