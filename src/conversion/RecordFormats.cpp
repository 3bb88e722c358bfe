/*
 * Supplies the steps the conversion pass takes for each record: working out from the interval
 * schedule which samples it holds, splitting its raw bytes into channel words, converting
 * temperatures, and moving the counters and time on. The steps share TPassRecord and State.Time.
 * The interval flags must be set before UnpackFirstGroup and FirstTemperatureSampleDue, which both
 * read them, and a temperature is converted before its measurement number is raised. Logic channel
 * flags, option bits and burst timing are handled here too.
 */
#include "conversion/RecordFormats.h"

#include "conversion/ConversionSettings.h"
#include "conversion/DataFileHeaders.h"
#include "conversion/MeasurementTime.h"
#include "conversion/RawReader.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "recorder/IdDecoding.h"
#include "core/ImageBytes.h"
#include "core/LoggerType.h"
#include "core/Statistics.h"
#include "recorder/Recorder.h"

#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>

namespace {

bool isOneOf(TLoggerType m, std::initializer_list<int> models) {
    for (int x : models)
        if (static_cast<int>(m) == x)
            return true;
    return false;
}

const TIntervalChannel& currentIntervalChannel(const TConversionState& State, const TRecorder& Recorder) {
    uint8_t i = State.Time.CurrentInterval;
    // An interval number outside 1..7 falls back to interval 1, which keeps the index within the
    // schedule's entries.
    if (i < 1 || i > 7)
        i = 1;
    return Recorder.IntervalChannels[i];
}

// A sample of the interval's primary sensor alone is due while fewer than N - 1 have been
// taken since the last full record (N = 0: always).
bool sampleDue(const TIntervalChannel& R, uint16_t C) {
    // With Channel 4 a sample is due at counts 0, 1 and 2 but not at 3, which is the turn of the
    // full record. The sum is made in int, so a count of 65535 does not wrap to 0.
    return R.Channel == 0 || R.Channel > C + 1;
}

// The one rule of the two-flag families: A is the primary sensor alone, B the secondary.
void setPairFlags(TConversionState& State, const TRecorder& Recorder, bool& A, bool& B) {
    const TIntervalChannel& R = currentIntervalChannel(State, Recorder);
    // Both flags false means a full record. Clearing the counter lets the next active interval
    // start its count from 0.
    if (!R.Active) {
        A = false;
        B = false;
        State.Time.IntervalSampleCounter = 0;
        return;
    }
    // When no single-sensor sample is due, both flags end up false whichever sensor is primary,
    // and the record is read as a full one.
    const bool due = sampleDue(R, State.Time.IntervalSampleCounter);
    if (R.Primary) {
        B = false;
        A = due;
    } else {
        A = false;
        B = due;
    }
}

void convertTemperature(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx, TPassSample& Sample,
                        TTemperatureSample& Result, bool& OutsideCalRange) {
    // The fixed reference temperature applies only on reconversion and only to loggers with a
    // pressure channel. The null check has to precede the table lookup, which needs the logger's
    // type.
    const bool fixedTref = Ctx.Reconversion && CurrentLogger &&
                           LoggerHasPressure[CurrentLogger->GetLoggerType()] && PassSettings().FixedTrefOn;
    TOOR& oor = *Ctx.TempOor;
    ConvertTemperatureSample(Ctx.RecordHistory, Ctx.History, Rec.MeasurementNumber, Result,
                             Ctx.TempLinearEstimationOn, Ctx.TempOffsetOn, oor, fixedTref, Sample.Raw, State,
                             Ctx.OutOfRangeTests);
    // The conversion may return another word than it was given, because of the dive shift. The
    // sample takes that word, so the data lines show the shifted one.
    Sample.Raw = Result.Raw;
    // A code put on the estimation line keeps its own value; a replaced one counts as replaced.
    const bool estimated = Ctx.TempLinearEstimationOn && State.TempLinearLine.has_value();
    Sample.StatRaw = Result.DvOut && !estimated ? oor.Dv.Value : Result.Raw;
    Sample.DvCode = Result.DvResult;
    Sample.UvCode = Result.UvResult;
    Sample.DvText = Result.DvOut ? oor.Dv.ValueText : QString();
    Sample.UvValue = oor.Uv.Value;
    Sample.Value = Result.Value;
    Sample.StatValue = Result.Value2;
    Sample.CorrValue = Result.Tref;
    // Stays true for a sample put on the estimation line as well; estimation affects only the
    // choice of StatRaw above.
    OutsideCalRange = Result.DvOut;
}

} // namespace

// --- Record layouts --------------------------------------------------------------------------

void UnpackFirstGroup(uint8_t ConversionFormat, TLoggerType Model, const std::array<uint16_t, 10>& RawBytes,
                      TPassRecord& Rec) {
    // The call below fills y before x. Swapping them would exchange the two channels in each
    // layout that follows.
    uint16_t x = 0, y = 0;
    TUtilConv::Unpack12Bit(static_cast<uint8_t>(RawBytes[0]), static_cast<uint8_t>(RawBytes[1]),
                           static_cast<uint8_t>(RawBytes[2]), y, x);
    switch (ConversionFormat) {
    case 1:
        Rec.T2.Raw = x;
        Rec.T1.Raw = y;
        return;
    case 2:
        Rec.P1.Raw = x;
        Rec.P2.Raw = y;
        return;
    case 3:
        Rec.T1.Raw = x;
        return;
    case 8:
        Rec.T1.Raw = x;
        Rec.P1.Raw = y;
        return;
    case 15:
        // Low byte first: bytes 16 and 39 give 16 + 39 * 256 = 10000. The masks drop anything
        // above the low byte of each entry.
        Rec.T1.Raw = static_cast<uint16_t>((RawBytes[0] & 0xFF) + (RawBytes[1] & 0xFF) * 256);
        return;
    case 5: // (T1, Z); the converter takes Z
        Rec.T1.Raw = x;
        return;
    case 6: // (T1, P), or (X, Y) of an angle-only pair, which the converter takes
    case 7:
        // For an angle-only pair these bytes are not temperature and pressure, so T1 and P1 keep
        // the words of an earlier record.
        if (!Rec.AngleOnlyPair) {
            Rec.T1.Raw = x;
            Rec.P1.Raw = y;
        }
        return;
    case 9:
        if (!Rec.AxesOnlyRecord) {
            Rec.T1.Raw = x;
            Rec.P1.Raw = y;
        }
        return;
    case 11: // (T2, T1): the earlier sample in the high nibbles, as format 1
        Rec.T2.Raw = x;
        Rec.T1.Raw = y;
        return;
    default:
        // Codes 4, 10, 12 to 14 and 16 to 19 leave here with nothing assigned. Code 0 and those
        // above 19 go on to the format 20 layout.
        if (ConversionFormat >= 1 && ConversionFormat <= 19)
            return;
        break;
    }
    // Format 20. A temperature-only pair holds its samples as format 1 does: the earlier
    // one in the high nibbles.
    if (Rec.TOnlyPair) {
        Rec.T2.Raw = x;
        Rec.T1.Raw = y;
    } else if (Rec.POnlyPair) {
        Rec.P1.Raw = x;
        Rec.P2.Raw = y;
    } else if (Model == VriskTxNr) {
        Rec.T1.Raw = y;
        Rec.P1.Raw = x;
    } else {
        Rec.T1.Raw = x;
        Rec.P1.Raw = y;
    }
}

bool FirstTemperatureSampleDue(TLoggerType Model, uint8_t Firmware, uint8_t ConversionFormat,
                               const TPassRecord& Rec) {
    if (ConversionFormat == 2)
        return false;
    // The variant belongs to the current logger, so it counts only if that logger is of the model
    // being converted. Otherwise a different logger's variant could suppress T1.
    if (LoggerHasTVariant[Model] && CurrentLogger && CurrentLogger->GetLoggerType() == Model &&
        CurrentLogger->IsTVariant() && EffectiveVariantIndex() == 2)
        return false;
    // These flags must already describe the present record. Left over from the one before, they
    // would skip a real temperature or convert bytes of another channel.
    if (Rec.POnlyPair || Rec.AngleOnlyPair || Rec.SoundOnlyRecord || Rec.AxesOnlyRecord)
        return false;
    if (isOneOf(Model, {22, 23, 25, 26, 29, 30, 31, 35}))
        return false;
    return !(Model == MoorlinGTnr && Firmware > 1);
}

std::array<uint16_t, 5> UnpackBytePairs(const std::array<uint16_t, 10>& RawBytes, bool SkipFifth, bool Plain,
                                        uint16_t BaseA, uint16_t BaseB) {
    auto word = [&](std::size_t lo) {
        return static_cast<uint16_t>((RawBytes[lo] & 0xFF) + (RawBytes[lo + 1] & 0xFF) * 256);
    };
    // The fifth word reaches RawBytes[9], the last entry. When skipped it is 0 and is not flipped
    // below either.
    std::array<uint16_t, 5> w{word(0), word(2), word(4), word(6), SkipFifth ? uint16_t{0} : word(8)};
    // The first word, w[0], stays as read in both modes.
    if (!Plain) {
        auto flip = [](uint16_t base, uint16_t v) {
            return static_cast<uint16_t>(FlipSignBitMinusBase(base, v));
        };
        w[1] = flip(BaseA, w[1]);
        w[2] = flip(BaseB, w[2]);
        w[3] = flip(BaseB, w[3]);
        if (!SkipFifth)
            w[4] = flip(BaseA, w[4]);
    }
    return w;
}

void SplitReference(uint16_t A, uint16_t B, int32_t& Difference, int32_t& Reference) {
    // Reference comes first because Difference uses it. A = 10000 and B = 9200 give 82 and 9918.
    // Both are signed 32-bit, since a B below 9118 makes the reference negative: 9000 gives -118
    // and a difference of 10118.
    Reference = int32_t{B} - 9118;
    Difference = int32_t{A} - Reference;
}

// --- Interval-pair flags ---------------------------------------------------------------------

void SetTPIntervalFlags(TConversionState& State, TPassRecord& Rec, const TRecorder& Recorder) {
    // Primary sensor alone means temperature only, secondary alone means pressure only, and
    // neither flag means the record holds both.
    setPairFlags(State, Recorder, Rec.TOnlyPair, Rec.POnlyPair);
}

void SetTiltIntervalFlags(TConversionState& State, TPassRecord& Rec, const TRecorder& Recorder) {
    setPairFlags(State, Recorder, Rec.TPOnlyRecord, Rec.AngleOnlyPair);
}

void SetSoundIntervalFlags(TConversionState& State, TPassRecord& Rec, const TRecorder& Recorder) {
    setPairFlags(State, Recorder, Rec.TPOnlySoundRecord, Rec.SoundOnlyRecord);
}

void Set3DIntervalFlags(TConversionState& State, TPassRecord& Rec, const TRecorder& Recorder) {
    setPairFlags(State, Recorder, Rec.TPOnly3DRecord, Rec.AxesOnlyRecord);
}

void SetLightIntervalFlags(TConversionState& State, TPassRecord& Rec, const TRecorder& Recorder) {
    const TIntervalChannel& R = currentIntervalChannel(State, Recorder);
    // Measurement number 0 is handled like an inactive interval: no flag is set and the count
    // starts afresh.
    if (!R.Active || Rec.MeasurementNumber == 0) {
        Rec.LightTempPrimary = Rec.LightTempFull = Rec.LightLevelPrimary = Rec.LightLevelFull = false;
        State.Time.IntervalSampleCounter = 0;
        return;
    }
    // The margin is 3 here, against 1 in sampleDue: with Channel 6 the sample is due at counts 0
    // to 2 and the Full flag takes over from 3.
    const bool due3 = R.Channel == 0 || R.Channel > State.Time.IntervalSampleCounter + 3;
    // Exactly one of the four flags is set in an active interval. Unlike the pair families, a
    // sample that is not due raises a Full flag of its own instead of leaving all of them false.
    if (R.Primary) {
        Rec.LightLevelPrimary = Rec.LightLevelFull = false;
        Rec.LightTempPrimary = due3;
        Rec.LightTempFull = !due3;
    } else {
        Rec.LightTempPrimary = Rec.LightTempFull = false;
        Rec.LightLevelPrimary = due3;
        Rec.LightLevelFull = !due3;
    }
}

void SetHeartIntervalFlags(TConversionState& State, TPassRecord& Rec, const TRecorder& Recorder) {
    const TIntervalChannel& R = currentIntervalChannel(State, Recorder);
    // In an active interval the burst record comes when the plain sample is not due: with Channel
    // 4 at count 3, with Channel 1 at each count, and with Channel 0 never.
    if (!R.Active || Rec.MeasurementNumber == 0) {
        Rec.HeartBurstDue = false;
        State.Time.IntervalSampleCounter = 0;
        return;
    }
    // Assigned both ways: a flag left set would read every later record as a burst record.
    Rec.HeartBurstDue = !sampleDue(R, State.Time.IntervalSampleCounter);
}

void SetIntervalPairFlags(TLoggerType Model, TConversionState& State, TPassRecord& Rec,
                          const TRecorder& Recorder) {
    // Only the chosen family's flags are written. While the model stays the same, those of the
    // other families keep their initial false, so UnpackFirstGroup and FirstTemperatureSampleDue
    // can test flags of several families together.
    if (isOneOf(Model, {11, 12}))
        SetTiltIntervalFlags(State, Rec, Recorder);
    else if (isOneOf(Model, {13, 21}))
        SetSoundIntervalFlags(State, Rec, Recorder);
    else if (isOneOf(Model, {17, 18, 19, 20}))
        Set3DIntervalFlags(State, Rec, Recorder);
    else if (Model == KvoBirdNr)
        SetLightIntervalFlags(State, Rec, Recorder);
    else if (isOneOf(Model, {23, 26, 29}))
        SetHeartIntervalFlags(State, Rec, Recorder);
    else
        SetTPIntervalFlags(State, Rec, Recorder);
}

// --- Logic channels --------------------------------------------------------------------------

bool ReadChannelFlags(TRawReader& Reader, TRawReaderState& Raw, TPassRecord& Rec) {
    // Counted before the read, so a failed attempt at the end of the data is included.
    // DacBytePosition moves only after a byte was really read, and on failure Rec is left
    // unchanged.
    ++Raw.RawByteCount;
    uint8_t f = 0;
    if (Reader.AtEnd() || !Reader.ReadRawByte(f))
        return false;
    ++Raw.DacBytePosition;

    // The flag byte opens a listing line of its own; the channel groups continue it.
    QString echo;
    echo.reserve(24);
    echo += QStringLiteral("\t    ");
    echo += Int64ToStrWidth(3, f);
    echo += u'\t';
    echo += Int64ToStrWidth(5, Rec.MeasurementNumber);
    echo += u' ';
    echo += Int64ToStrWidth(7, Raw.DacBytePosition);
    Reader.WriteDacLine();
    Reader.WriteDac(echo);
    Raw.DacLine.resize(0);

    Rec.LogicChannelCount = 0;
    Rec.LogicChannelIndex = 1;
    // Bit 0 maps to index 1, leaving index 0 unused. A flag byte of 5 marks channels 1 and 3
    // present with a count of 2; a byte of 0 leaves no channel present and a count of 0.
    for (int k = 0; k < 8; ++k) {
        const bool present = (f >> k) & 1;
        Rec.LogicChannelPresent[static_cast<std::size_t>(k + 1)] = present;
        if (present)
            ++Rec.LogicChannelCount;
    }
    return true;
}

// --- Option bits -----------------------------------------------------------------------------

void ReadChannelOptionBits(TConversionState& State, TPassRecord& Rec, const TRecorder& Recorder) {
    const TLoggerType model = CurrentLogger ? CurrentLogger->GetLoggerType() : KvoBrivoNr;
    // Without a logger, firmware 0 fails the tests for at least 5 or 14 below.
    const uint8_t fw = CurrentLogger ? CurrentLogger->Firmware : 0;
    for (int i = 1; i <= 7; ++i) {
        const auto idx = static_cast<std::size_t>(i);
        // The options belong to the programmed sequence, so they come from the measurement's
        // settings whatever image the calibration constants are taken from.
        const uint16_t b = ImageByte(Recorder.MidImage, IntervalFlagRegister(i)).value_or(0);
        // Starts empty for each interval, so options from an earlier call do not linger. A flag
        // byte that cannot be read counts as 0 and sets none of the bit options.
        TNmsInterval o{};
        // The same bit has a different meaning in each model: 0x20 may stand for a burst of 10, Rf
        // or UnfilteredAcc. Each test therefore has to name its model.
        if (model == KvoPelorNr && fw >= 14 && (b & 0x20))
            o.Burst10 = true;
        if (isOneOf(model, {23, 26, 29}) && (b & 0x10))
            o.SaveBuffer = true;
        if (model == KvoHeartRFnr && (b & 0x20))
            o.Rf = true;
        if (model == MoorlinTDNr) {
            // The two-bit case must be tested first; otherwise 0x30 would match the 0x10 test and
            // give Burst5 instead of Burst15.
            if ((b & 0x30) == 0x30)
                o.Burst15 = true;
            else if (b & 0x10)
                o.Burst5 = true;
            else if (b & 0x20)
                o.Burst10 = true;
        }
        if (model == KvoTiltNr && fw >= 5) {
            o.Burst5 = (b & 0x40) != 0;
            o.UnfilteredAcc = (b & 0x20) != 0;
        }
        if (model == KvoMagneticNr && fw >= 5 && (b & 0x20))
            o.UnfilteredAcc = true;
        if (FirmwareAtLeast(fw, LoggerIntervalOptionMinFirmware[model]) && (b & 0x80))
            o.Blink = true;
        Rec.NmsIntervals[idx] = o;
        // The channel definition's own OptionFlag marks the interval as a burst too, even when
        // none of the bits above did.
        State.Time.IntervalBurst[idx] =
            o.Burst5 || o.Burst10 || o.Burst15 || Recorder.IntervalChannels[idx].OptionFlag;
    }
}

// --- Steps of one measurement line -----------------------------------------------------------

void BeginMeasurement(TConversionState& State, TPassRecord& Rec) {
    // Raised first, because the time advance is given the number of the measurement now beginning.
    ++Rec.MeasurementNumber;
    ++Rec.LineCounter;
    AdvanceMeasurementTime(State.Time, Rec.MeasurementNumber);
}

void EndRecord(TPassRecord& Rec) {
    Rec.LastLineCount = Rec.LineCounter;
    Rec.LastMeasurementNumber = Rec.MeasurementNumber;
}

void BeginBurstMeasurement(TConversionState& State, TPassRecord& Rec, int Length, int StepMs) {
    // BurstActive is still False at a burst's first sample: that one takes the interval.
    BeginMeasurement(State, Rec);
    // Set only after the time step, so the second and later samples find it true and do not take
    // the interval again.
    State.Time.BurstActive = true;
    // Uses the step before it is raised, so the first sample reads 000. With 5 samples of 200 ms
    // the text runs 000, 200, 400, 600, 800. The last offset must stay below 1000 to fit three
    // digits; 15 samples of 67 ms end at 938.
    const int ms = Rec.BurstStep * StepMs;
    State.Time.TimeText += State.Time.Format.DecimalSeparator;
    if (ms < 100)
        State.Time.TimeText += u'0';
    if (ms < 10)
        State.Time.TimeText += u'0';
    State.Time.TimeText += QString::number(ms);
    // The last sample clears both step and flag, which makes the next call the first sample of a
    // new burst.
    if (++Rec.BurstStep >= Length) {
        Rec.BurstStep = 0;
        State.Time.BurstActive = false;
    }
}

void BeginPlainMeasurement(TConversionState& State, TPassRecord& Rec) {
    // Cleared before BeginMeasurement, so that a burst cut short does not stop this record from
    // taking its interval.
    State.Time.BurstActive = false;
    Rec.BurstStep = 0;
    BeginMeasurement(State, Rec);
}

void DoTemperatureSample(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    convertTemperature(State, Rec, Ctx, Rec.T1, Rec.T1Sample, Rec.TempOutsideCalRange1);
    // With a fixed reference temperature in force, CorrValue holds that one, and pressure-only
    // records that follow are corrected with it.
    Rec.KeptTemperature = Rec.T1.CorrValue;
}

void DoTemperatureSample2(TConversionState& State, TPassRecord& Rec, TRecordContext& Ctx) {
    // KeptTemperature is left alone here, so it remains the value from the last T1 even after a
    // pair of temperatures.
    convertTemperature(State, Rec, Ctx, Rec.T2, Rec.T2Sample, Rec.TempOutsideCalRange2);
}
