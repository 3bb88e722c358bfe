/*
 * Carries out a measurement of the online windows, from the choice of command to the lines
 * written. CurrentOnlineRunSetup gathers units and recorder data, and LoadOnlineCalibration then
 * completes that setup, relying on its routine, firmware and freeze flag. In TOnlineRun, Start
 * opens the files, AddSample or AddFailure takes each poll, and Finish closes. sampleTexts leaves
 * the column texts in values_, from which AddSample builds the data line, so both work on the same
 * sample.
 */
#include "live/OnlineMeasurement.h"

#include "conversion/CalibrationConstants.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "recorder/CalibRanges.h"

#include <utility>

namespace {

// Any unit other than 1 is labelled as Celsius.
QString tempLabel(uint8_t unit) {
    return unit == 1 ? QStringLiteral("Temp(°F)") : QStringLiteral("Temp(°C)");
}

QString pressureLabel(uint8_t unit) {
    switch (unit) {
    case 1:
        return QStringLiteral("Depth(m)");
    case 2:
        return QStringLiteral("Depth(fthm)");
    case 3:
        return QStringLiteral("Press(psi)");
    default:
        return QStringLiteral("Press(Bar)");
    }
}

} // namespace

// The answer lengths must cover the words sampleTexts reads, two bytes each: four words make 8 for
// ThreeD, three make 6 for Ctd. Only Temp looks at Model and Serial, with serial 549 still
// included.
TOnlinePollSpec OnlinePollSpec(TOnlineRoutine Routine, int Model, int Serial) {
    switch (Routine) {
    case TOnlineRoutine::Temp:
        return {2, 2, 1000, false, Model == 0 && Serial <= 549, 0};
    case TOnlineRoutine::Load:
        return {1, 2, 1000, false, false, 0};
    case TOnlineRoutine::ThreeD:
        return {1, 8, 2000, false, false, 0};
    case TOnlineRoutine::TempDepth:
    case TOnlineRoutine::TempLight:
        return {2, 4, 995, false, false, 0};
    case TOnlineRoutine::Ctd:
        return {2, 6, 995, true, false, 0};
    case TOnlineRoutine::MoorlinCtd:
        return {1, 10, 0, false, false, 2400};
    }
    return {};
}

bool OnlineClearsRam(TOnlineRoutine Routine, int Model) {
    if (Routine != TOnlineRoutine::TempDepth && Routine != TOnlineRoutine::Ctd &&
        Routine != TOnlineRoutine::MoorlinCtd)
        return false;
    // Models outside the list are not cleared: 3 and 5 are, 4 and 8 are not. OnlineFrameClearsRam
    // uses this list through TempDepth and adds model 35.
    return (Model >= 1 && Model <= 3) || Model == 5 || Model == 6 || Model == 7 || (Model >= 9 && Model <= 21) ||
           Model == 25 || (Model >= 30 && Model <= 32);
}

bool OnlineRamClearUnacked(TOnlineRoutine Routine, int Model, int Serial, int Firmware) {
    // All conditions must hold: model 2 with serial 999 and firmware 7 gives true, serial 1000 or
    // firmware 8 gives false.
    return Routine != TOnlineRoutine::MoorlinCtd && Model == 2 && Serial < 1000 && Firmware < 8;
}

QStringList OnlineColumnLabels(TOnlineRoutine Routine, const TOnlineUnits& Units) {
    const bool f = Units.TempUnit == 1;
    switch (Routine) {
    case TOnlineRoutine::Temp:
        return {f ? QStringLiteral("Temperature(°F)") : QStringLiteral("Temperature(°C)")};
    case TOnlineRoutine::Load:
        return {QStringLiteral("Load(kg)")};
    case TOnlineRoutine::ThreeD:
        return {OnlineTempColumnTitle(true, Units.TempUnit)};
    case TOnlineRoutine::TempDepth:
        return {tempLabel(Units.TempUnit), pressureLabel(Units.PressUnit)};
    case TOnlineRoutine::TempLight:
        return {tempLabel(Units.TempUnit), Units.LightUnit == 0 ? QStringLiteral("Light(Lux)") : QStringLiteral("Light()")};
    case TOnlineRoutine::Ctd:
        // Conductivity is shown as the raw code in either mode, so its title stays the same and
        // only the first two change.
        if (Units.AsBin)
            return {QStringLiteral("Temp-bin"), QStringLiteral("Press-bin"), QStringLiteral("Cond-bin")};
        return {tempLabel(Units.TempUnit), pressureLabel(Units.PressUnit), QStringLiteral("Cond-bin")};
    case TOnlineRoutine::MoorlinCtd:
        return {QStringLiteral("Ti"), QStringLiteral("P"), QStringLiteral("T"), QStringLiteral("Cr"),
                QStringLiteral("C")};
    }
    return {};
}

TOnlineRun::TOnlineRun(TOnlineRunSetup Setup) : setup_(std::move(Setup)) {
    // The display unit overrides whatever the caller put into the pressure switches, so converted
    // values and column titles agree. It is read from setup_, because Setup has been moved from.
    setup_.Pressure.Unit = setup_.Units.PressUnit;
}

bool TOnlineRun::Start(const TOnlineFileNames& Names, const QStringList& HeaderLines) {
    // Stays true if only the header fails. If the files did not open, samples can still be added
    // for their memo text, but AddSample reports Ok as false.
    started_ = files_.Open(Names);
    if (!started_)
        return false;
    return HeaderLines.isEmpty() ? files_.WriteHeader(setup_.Routine) : files_.WriteHeaderLines(HeaderLines);
}

// Returns the memo line, leaves the column texts in values_ and puts packed bytes, if there are
// any, into dad. samples_ must already count this sample, since the memo line shows it, and the
// answer must have its full length.
QString TOnlineRun::sampleTexts(std::span<const uint8_t> a, TDateTime pcTime, std::vector<uint8_t>& dad) {
    const TOnlineUnits& u = setup_.Units;
    const QChar dp = setup_.Format.DecimalSeparator;
    const TConversionState& cal = setup_.Calibration;
    const QString time = FormatDateTime(setup_.Format.Settings.LongTimeFormat, pcTime, setup_.Format.Settings);
    // Yields Celsius for both recorder variants. Tilt, pressure and light are computed from that
    // value; the display unit comes in only when tempText makes the text.
    const auto tempC = [&](uint16_t raw) {
        return setup_.FreezeVariant ? OnlineFreezeTemperatureC(raw, cal) : OnlineTemperatureC(raw, cal);
    };
    const auto tempText = [&](Extended c) {
        return OnlineWidth7Text(OnlineTemperatureInUnit(c, u.TempUnit), u.TempDecimals, dp);
    };
    values_.clear();
    switch (setup_.Routine) {
    case TOnlineRoutine::Temp: {
        const uint16_t raw = OnlineAnswerWord(a, 0);
        values_ << (u.AsBin ? OnlineRawText(raw, false) : tempText(tempC(raw)));
        return OnlineSingleMemoLine(samples_, values_[0]);
    }
    case TOnlineRoutine::Load: {
        const uint16_t raw = OnlineAnswerWord(a, 0);
        values_ << (u.AsBin ? OnlineRawText(raw, false) : OnlineWidth7Text(OnlineLoadKg(raw, cal), 2, dp));
        return OnlineSingleMemoLine(samples_, values_[0]);
    }
    case TOnlineRoutine::ThreeD: {
        const Extended c = tempC(OnlineAnswerWord(a, 0));
        // The axes arrive in the order Z, Y, X after the temperature but are shown as X, Y, Z. The
        // first argument of OnlineTiltAngle has to match the axis: 0 for X, 1 for Y, 2 for Z.
        const uint16_t z = OnlineAnswerWord(a, 2), y = OnlineAnswerWord(a, 4), x = OnlineAnswerWord(a, 6);
        values_ << tempText(c)
                << OnlineAngleText(OnlineTiltAngle(0, x, c, setup_.Firmware, cal), u.AngleDecimals, dp)
                << OnlineAngleText(OnlineTiltAngle(1, y, c, setup_.Firmware, cal), u.AngleDecimals, dp)
                << OnlineAngleText(OnlineTiltAngle(2, z, c, setup_.Firmware, cal), u.AngleDecimals, dp);
        return Online3DMemoLine(samples_, values_[0], values_[1], values_[2], values_[3]);
    }
    case TOnlineRoutine::TempDepth:
    case TOnlineRoutine::TempLight: {
        const uint16_t t = OnlineAnswerWord(a, 0), p = OnlineAnswerWord(a, 2);
        if (u.AsBin) {
            values_ << OnlineRawText(t, false) << OnlineRawText(p, false);
        } else {
            const Extended c = tempC(t);
            values_ << tempText(c);
            if (setup_.Routine == TOnlineRoutine::TempDepth)
                values_ << OnlinePlainText(OnlinePressure(p, c, cal, setup_.Pressure), u.PressDecimals, dp);
            else
                values_ << OnlinePlainText(OnlineLight(p, c, cal, u.LightUnit), u.LightDecimals, dp);
        }
        // The packed bytes are made from the raw codes, so they are the same whether the texts are
        // raw or converted. TempLight packs nothing.
        if (setup_.Routine == TOnlineRoutine::TempDepth)
            packer_.AddTwoChannel(t, p, dad);
        return OnlineTimedMemoLine(samples_, time, values_);
    }
    case TOnlineRoutine::Ctd: {
        const uint16_t t = OnlineAnswerWord(a, 0), p = OnlineAnswerWord(a, 2), cond = OnlineAnswerWord(a, 4);
        if (u.AsBin) {
            values_ << OnlineRawText(t, true) << OnlineRawText(p, true);
        } else {
            const Extended c = tempC(t);
            values_ << tempText(c) << OnlinePlainText(OnlinePressure(p, c, cal, setup_.Pressure), u.PressDecimals, dp);
        }
        values_ << OnlineRawText(cond, true);
        packer_.AddThreeChannel({t, p, cond}, dad);
        return OnlineTimedMemoLine(samples_, time, values_);
    }
    case TOnlineRoutine::MoorlinCtd: {
        // The words come as Ti, T, C, Cr, P. The data line therefore picks indexes 1, 4, 2, 0, 3,
        // while the memo line takes them in their own order.
        const auto w = OnlineMoorlinCtdWords(a.first<10>(), setup_.Firmware);
        // Data columns T, P, C, Ti, Cr.
        values_ << QString::number(w[1]) << QString::number(w[4]) << QString::number(w[2]) << QString::number(w[0])
                << QString::number(w[3]);
        return OnlineMoorlinMemoLine(samples_, time, w[0], w[1], w[2], w[3], w[4]);
    }
    }
    return {};
}

QString TOnlineRun::AddSample(std::span<const uint8_t> Answer, TDateTime PcTime, bool& Ok) {
    // Ok speaks only for the files. A short answer counts as a failure in the memo but does not
    // make Ok false.
    Ok = started_ && !files_.Failed();
    // Model and serial can be 0 here because the answer length depends on the routine alone.
    const uint32_t need = OnlinePollSpec(setup_.Routine, 0, 0).AnswerBytes;
    if (Answer.size() < need) // a short answer is a failed poll, never half a sample
        return AddFailure();
    // Counted before the texts are made, so the memo and data lines carry the same number. The
    // sample counts even when the files cannot be written.
    ++samples_;
    lastGood_ = true;
    std::vector<uint8_t> dad;
    const QString memo = sampleTexts(Answer, PcTime, dad);
    if (Ok) {
        Ok = files_.AppendLine(OnlineDataLine(samples_, PcTime, setup_.Format.Settings, values_));
        // The packed bytes follow only after the text line was written, and an empty dad is not an
        // error.
        if (Ok && !dad.empty())
            Ok = files_.AppendDadBytes(dad);
    }
    return memo;
}

QString TOnlineRun::AddFailure() {
    // samples_ is left alone, so failures make no gap: after three good samples and one failure,
    // the next good one is number 4.
    ++failures_;
    lastGood_ = false;
    return OnlineFailureMemoLine(failures_);
}

bool TOnlineRun::Finish() {
    return files_.Close();
}

TOnlineRunSetup CurrentOnlineRunSetup(TOnlineRoutine Routine) {
    TOnlineRunSetup s;
    s.Routine = Routine;
    s.Units = TOnlineUnits::Current();
    s.Format = DataFileFormat();
    s.Pressure = {s.Units.PressUnit, ConversionSettings().UseSeawaterDensity,
                  ConversionSettings().ZeroNegativePressure};
    // Without a recorder, firmware and freeze flag keep their defaults. The calibration is not
    // loaded here.
    if (CurrentLogger) {
        s.Firmware = CurrentLogger->Firmware;
        s.FreezeVariant = CurrentLogger->IsFreezeVariant();
    }
    return s;
}

bool LoadOnlinePassCalibration(TConversionState& State) {
    if (!CurrentLogger)
        return false;
    const int model = CurrentLogger->GetLoggerType();
    // The GT counts as a tic recorder from firmware 2 on, the exact opposite of the PlainGt
    // condition in TFrameConversion::Begin. The two limits must be changed together.
    const bool tic = model == 30 || (model == MoorlinGTnr && CurrentLogger->Firmware >= 2);
    if (!tic && model != MoorlinLCnr)
        return CheckCalibrationConstants(State);
    const uint8_t source = ConversionSettings().CalibSource;
    const std::span<const uint8_t> image = CalibSourceImage(source);
    // An empty image means the chosen source has no calibration to read, so nothing is loaded.
    if (image.empty())
        return false;
    if (tic)
        return LoadTicCalibration(image, CalibSourceName(source), State);
    const bool ok = LoadLcCalibration(image, CalibSourceName(source), State);
    // Must follow the load that fills LcccCoeffs. The copy is made even when the load fails, so a
    // caller must not use State after a false result.
    State.PressCoeffs = State.LcccCoeffs;
    return ok;
}

bool LoadOnlineCalibration(TOnlineRunSetup& Setup) {
    if (!LoadOnlinePassCalibration(Setup.Calibration))
        return false;
    // Has to come after the general load, because it replaces values in PressCoeffs that the load
    // would otherwise overwrite.
    if (Setup.Routine == TOnlineRoutine::Temp && Setup.FreezeVariant &&
        !CopyImageConstants(ConversionSettings().CalibSource, 150, 2, Setup.Calibration.PressCoeffs))
        return false;
    // Depends on Setup.Firmware already being filled in. The call takes no argument, so what it
    // sets lies outside Setup.
    if (Setup.Routine == TOnlineRoutine::ThreeD && Setup.Firmware > 3)
        SetTiltRangeOrigins();
    return true;
}
