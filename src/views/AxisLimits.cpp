/*
 * Holds the rules of the axis dialog as functions on plain values: which boxes are checked and
 * enabled, how limits become text and back, and what may be written to an axis. The box functions
 * take a state, change its checks and pass it through Enablement, so the enable flags follow from
 * the three checks. CheckChangedMax and CheckChangedMin judge a newly typed text, while
 * ApplyAxisLimits reads the texts again itself and does not rely on them.
 */
#include "views/AxisLimits.h"

#include "platform/DateTime.h"
#include "platform/Extended.h"

namespace {

const QString MaxBelowMin = QStringLiteral("Maximum value must be greater than or equal to minimum value!");

// An end can be typed only when neither it nor the whole axis is automatic. With only AutoMax
// checked, both Auto boxes are enabled, but of the two limits only the minimum can be changed.
TAxisChecks Enablement(TAxisChecks s) {
    s.AutoMaxEnabled = s.AutoMinEnabled = !s.Automatic;
    s.ChangeMaxEnabled = !s.Automatic && !s.AutoMax;
    s.ChangeMinEnabled = !s.Automatic && !s.AutoMin;
    return s;
}

} // namespace

TAxisChecks AxisChecks(bool Automatic, bool AutoMax, bool AutoMin) {
    TAxisChecks s;
    // Makes the three flags agree: (false, true, true) and (true, false, false) both end with all
    // three checked.
    s.Automatic = Automatic || (AutoMax && AutoMin);
    s.AutoMax = s.Automatic || AutoMax;
    s.AutoMin = s.Automatic || AutoMin;
    return Enablement(s);
}

TAxisChecks CheckAutomatic(TAxisChecks State, bool Checked) {
    State.Automatic = Checked;
    State.AutoMax = State.AutoMin = Checked;
    return Enablement(State);
}

TAxisChecks CheckAutoMax(TAxisChecks State, bool Checked) {
    State.AutoMax = Checked;
    // Checking the second end locks both Auto boxes. Unchecking leaves Automatic alone, which is
    // enough because this box is enabled only while Automatic is off.
    if (State.AutoMax && State.AutoMin)
        State.Automatic = true;
    return Enablement(State);
}

TAxisChecks CheckAutoMin(TAxisChecks State, bool Checked) {
    State.AutoMin = Checked;
    if (State.AutoMax && State.AutoMin)
        State.Automatic = true;
    return Enablement(State);
}

QString AxisLimitText(bool DateTime, double Value) {
    const FormatSettings& fs = FormatSettings::System();
    if (DateTime)
        return FormatDateTime(u"ddddd tt", Value, fs);
    return FloatToStrGeneral(Value, fs.DecimalSeparator);
}

// Value is written only on success. The message quotes the text as typed, spaces included.
bool ReadAxisLimit(bool DateTime, const QString& Text, double& Value, QString& Message) {
    const FormatSettings& fs = FormatSettings::System();
    if (DateTime) {
        TDateTime t = 0;
        if (TryStrToDateTime(Text.trimmed(), t, fs)) {
            Value = t;
            return true;
        }
        Message = u'\'' + Text + QStringLiteral("' is not a valid date/time value!");
        return false;
    }
    Extended v = 0;
    if (TryStrToFloat(Text, v, fs.DecimalSeparator)) {
        Value = static_cast<double>(v);
        return true;
    }
    Message = u'\'' + Text + QStringLiteral("' is not a valid floating point value!");
    return false;
}

QString CheckChangedMax(bool DateTime, const QString& MaxText, const QString& MinText) {
    double mx = 0, mn = 0;
    QString message;
    if (!ReadAxisLimit(DateTime, MaxText, mx, message))
        return message;
    // Only the changed end is judged: if the other text cannot be read, the comparison is skipped
    // and no message is given.
    if (ReadAxisLimit(DateTime, MinText, mn, message) && mx < mn)
        return MaxBelowMin;
    return {};
}

QString CheckChangedMin(bool DateTime, const QString& MaxText, const QString& MinText) {
    double mx = 0, mn = 0;
    QString message;
    if (!ReadAxisLimit(DateTime, MinText, mn, message))
        return message;
    if (ReadAxisLimit(DateTime, MaxText, mx, message) && mx < mn)
        return QStringLiteral("Minimum value must be less than or equal to maximum value!");
    return {};
}

bool ApplyAxisLimits(TAxisState& Axis, const TAxisChecks& Checks, const QString& MaxText, const QString& MinText,
                     QString& Message) {
    // An automatic end keeps the number the axis already had.
    double mx = Axis.Max, mn = Axis.Min;
    if (!Checks.Automatic) {
        if (!Checks.AutoMax && !ReadAxisLimit(Axis.DateTime, MaxText, mx, Message))
            return false;
        if (!Checks.AutoMin && !ReadAxisLimit(Axis.DateTime, MinText, mn, Message))
            return false;
        if (!Checks.AutoMax && !Checks.AutoMin && mx < mn) {
            Message = MaxBelowMin;
            return false;
        }
        if (!Checks.AutoMax && !Checks.AutoMin && mx == mn) {
            // A zero span cannot be drawn.
            const double pad = Axis.DateTime ? 1.0 / 86400 : 0.5;
            // Date-time values count days, so 1/86400 is one second. On a value axis, 5 and 5
            // become 4.5 and 5.5.
            mx += pad;
            mn -= pad;
        }
    }
    // Nothing is written to Axis before the last failing return, so a refused entry leaves it as
    // it was.
    Axis.Automatic = Checks.Automatic;
    Axis.AutoMax = Checks.AutoMax;
    Axis.AutoMin = Checks.AutoMin;
    Axis.Max = mx;
    Axis.Min = mn;
    return true;
}
