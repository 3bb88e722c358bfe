/*
 * Converts reconversion settings to and from the state a definition dialog edits. Each Show
 * function splits a stored value into what the controls hold, and the matching Store function
 * joins it again once the dialog is accepted. Switching a group off changes only its flags, so the
 * numbers remain for the next time. The text helpers decide what a number edit keeps while typing
 * and whether its final text counts as a number. CurrentAngleContext copies the recorder's axis
 * ranges into a plain struct.
 */
#include "conversion/ReconvertBlocks.h"

#include "conversion/OffsetSettings.h"
#include "core/CurrentLogger.h"
#include "recorder/CalibRanges.h"
#include "recorder/Recorder.h"

#include <algorithm>
#include <cstdlib>

TLinearAdjustState ShowLinearAdjust(const TDriftSetting& Drift, int32_t ValueMax) {
    TLinearAdjustState s;
    s.On = Drift.On;
    s.Negative = Drift.Drift < 0;
    // The sign lives in Negative alone. With ValueMax 99999 a drift of -120000 shows as Negative
    // and 99999, and storing that state unchanged writes -99999.
    s.Value = std::min(std::abs(Drift.Drift), ValueMax);
    s.Span = std::clamp<int32_t>(Drift.SpanDays, LinearSpanMin, LinearSpanMax);
    return s;
}

void StoreLinearAdjust(const TLinearAdjustState& State, TDriftSetting& Drift) {
    if (!State.On) {
        Drift.On = false;
        return;
    }
    Drift.On = true;
    Drift.Drift = State.Negative ? -State.Value : State.Value;
    Drift.SpanDays = static_cast<uint16_t>(std::clamp(State.Span, LinearSpanMin, LinearSpanMax));
    // Reads back the Drift and SpanDays assigned just above, so it must come last. The clamp to at
    // least 1 day keeps the divisor above zero. A drift of 864 over 10 days gives 864 / 864000 /
    // 1000 = 0.000001.
    Drift.Rate = Extended(Drift.Drift) / (Extended(Drift.SpanDays) * 86400) / 1000;
}

namespace {
// Length of the longest start of Text that reads as a number (sign, digits, one ".").
int numberPrefix(const QString& Text, bool& Digits) {
    int i = 0;
    Digits = false;
    if (i < Text.size() && (Text[i] == u'-' || Text[i] == u'+'))
        ++i;
    bool point = false;
    int end = 0;
    for (; i < Text.size(); ++i) {
        // QChar::isDigit also accepts digits of other scripts; the bound leaves only ASCII ones.
        if (Text[i].isDigit() && Text[i].unicode() < 128) {
            Digits = true;
            // Only a digit moves the end, so a trailing point or a lone sign is left out: "12."
            // gives 2, "-" gives 0 and "1.5.2" gives 3.
            end = i + 1;
        } else if (Text[i] == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    return end;
}
} // namespace

std::optional<double> ReadNumberText(const QString& Text) {
    bool digits = false;
    const int end = numberPrefix(Text, digits);
    if (!digits || end != Text.size())
        return std::nullopt;
    bool ok = false;
    const double v = Text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString FilterNumberText(const QString& Text) {
    if (Text.isEmpty() || Text == u"-")
        return Text;
    // Without this step the point of "12." would vanish as soon as it is typed, because
    // ReadNumberText rejects a trailing point.
    if (Text.endsWith(u'.') && ReadNumberText(Text.chopped(1)))
        return Text;
    // A valid number within the cap is returned as typed, so "1.50" keeps its zero. "-123456789"
    // becomes "-99999999", copysign carrying the sign over to the cap.
    if (const auto v = ReadNumberText(Text))
        return std::abs(*v) > NumberEditMax ? QString::number(std::copysign(NumberEditMax, *v), 'f', 0) : Text;
    bool digits = false;
    const int end = numberPrefix(Text, digits);
    // Text without a leading number becomes "0", while "12a" becomes "12".
    double v = digits ? Text.left(end).toDouble() : 0;
    v = std::clamp(v, -NumberEditMax, NumberEditMax);
    return QString::number(v, 'g', 15);
}

QString NotANumberMessage(const QString& Text) { return QStringLiteral("\"") + Text + QStringLiteral("\" is not a number"); }

TAxisOffsetEntry ShowAxisOffset(Extended Offset) {
    return {OffsetThousandths(Offset, AxisOffsetMax), Offset < 0};
}

Extended ReadAxisOffset(const TAxisOffsetEntry& Entry) {
    const Extended v = Extended(Entry.Thousandths) / 1000;
    return Entry.Subtract ? -v : v;
}

TAxisOffsetState ShowAxisOffsets(bool On, bool AtRetrieve, const std::array<Extended, 3>& Offsets) {
    TAxisOffsetState s;
    s.NoAdjust = !On;
    s.AtRetrieve = AtRetrieve;
    for (size_t i = 0; i < 3; ++i)
        s.Axes[i] = ShowAxisOffset(Offsets[i]);
    return s;
}

void StoreAxisOffsets(const TAxisOffsetState& State, size_t AxisCount, bool& On, bool& AtRetrieve,
                      std::array<Extended, 3>& Offsets) {
    if (State.NoAdjust) {
        On = false;
        AtRetrieve = false;
        return;
    }
    On = true;
    AtRetrieve = State.AtRetrieve;
    // Axes from AxisCount on keep their stored offsets, and a count above 3 cannot run past the
    // arrays.
    for (size_t i = 0; i < std::min<size_t>(AxisCount, 3); ++i)
        Offsets[i] = ReadAxisOffset(State.Axes[i]);
}

TAxisRangeValues HoldAxisRange(const TAxisRangeValues& V, const std::array<int32_t, 3>& Limit) {
    TAxisRangeValues r;
    for (size_t i = 0; i < 3; ++i) {
        // Each bound is held separately, so a minimum may stay above its maximum. Each Limit must
        // be at least 1, as std::clamp requires.
        r.Min[i] = std::clamp(V.Min[i], 1, Limit[i]);
        r.Max[i] = std::clamp(V.Max[i], 1, Limit[i]);
    }
    return r;
}

TAxisRangeState ShowAxisRange(bool On, bool AtRetrieve, const TAxisRangeValues& User,
                              const TAxisRangeValues& Calibration, const TAxisRangeValues& Statistics,
                              std::array<int32_t, 3> Limit) {
    TAxisRangeState s;
    s.NoNewRange = !On;
    s.AtRetrieve = AtRetrieve;
    s.Limit = Limit;
    s.Statistics = HoldAxisRange(Statistics, Limit);
    s.Calibration = HoldAxisRange(Calibration, Limit);
    s.LastDefined = HoldAxisRange(User, Limit);
    // LastDefined holds the user range even when the range is off, so it can still be brought back
    // through FillAxisRange.
    s.Values = On ? s.LastDefined : s.Calibration;
    return s;
}

void FillAxisRange(TAxisRangeState& State, const TAxisRangeValues& Source) {
    State.Values = HoldAxisRange(Source, State.Limit);
}

void StoreAxisRange(const TAxisRangeState& State, size_t AxisCount, bool& On, bool& AtRetrieve,
                    TAxisUserSettings& Axes) {
    if (State.NoNewRange) {
        On = false;
        AtRetrieve = false;
        return;
    }
    On = true;
    AtRetrieve = State.AtRetrieve;
    for (size_t i = 0; i < std::min<size_t>(AxisCount, 3); ++i) {
        Axes.UserMin[i] = State.Values.Min[i];
        Axes.UserMax[i] = State.Values.Max[i];
        // The centre is an integer division: 1 and 4000 give origin 2000 and span 3999. Reversed
        // bounds give the same origin and span, because of the abs.
        Axes.UserOrigin[i] = (State.Values.Min[i] + State.Values.Max[i]) / 2;
        Axes.UserSpan[i] = std::abs(State.Values.Max[i] - State.Values.Min[i]);
    }
}

TAngleContext CurrentAngleContext() {
    TAngleContext c;
    // Without a logger, the model, firmware and tilt flag keep the defaults of TAngleContext.
    if (CurrentLogger) {
        c.Model = CurrentLogger->GetLoggerType();
        c.Firmware = CurrentLogger->Firmware;
        c.ThreeAxisTilt = CurrentLogger->Has3DTilt();
    }
    for (size_t i = 0; i < 3; ++i) {
        // The two-axis range has no third axis, so its slot is 0; the third entry of AxisMin and
        // AxisMax goes to ZMin and ZMax instead.
        c.TwoAxis.Min[i] = i < 2 ? CurrentRecorder().AxisMin[i] : 0;
        c.TwoAxis.Max[i] = i < 2 ? CurrentRecorder().AxisMax[i] : 0;
        c.ThreeAxis.Min[i] = CurrentRecorder().MagAxisMin[i];
        c.ThreeAxis.Max[i] = CurrentRecorder().MagAxisMax[i];
    }
    c.ZMin = CurrentRecorder().AxisMin[2];
    c.ZMax = CurrentRecorder().AxisMax[2];
    return c;
}
