#pragma once
// The axis dialog without its window: the check boxes' rules, the limit texts and what OK may
// apply. An axis is either a date-time axis (limits as "ddddd tt") or a value axis.
#include <QString>

// What the dialog edits of one axis.
struct TAxisState {
    QString Title;
    bool DateTime = false;
    bool Automatic = true;
    bool AutoMax = true;
    bool AutoMin = true;
    double Max = 1;
    double Min = 0;
    bool Grid = false;
};

// The three check boxes and what they enable.
struct TAxisChecks {
    bool Automatic = true;
    bool AutoMax = true;
    bool AutoMin = true;
    bool AutoMaxEnabled = false;
    bool AutoMinEnabled = false;
    bool ChangeMaxEnabled = false;
    bool ChangeMinEnabled = false;
    bool operator==(const TAxisChecks&) const = default;
};

// The boxes as an axis sets them on opening.
TAxisChecks AxisChecks(bool Automatic, bool AutoMax, bool AutoMin);
// "Automatic" checked or unchecked: checks and locks both ends, or frees and unchecks them.
TAxisChecks CheckAutomatic(TAxisChecks State, bool Checked);
// An end's "Auto" box; both ends automatic make the whole axis automatic.
TAxisChecks CheckAutoMax(TAxisChecks State, bool Checked);
TAxisChecks CheckAutoMin(TAxisChecks State, bool Checked);

// A limit as the dialog's labels show it.
QString AxisLimitText(bool DateTime, double Value);
// Reads a limit text; false with the Change buttons' message ("'x' is not a valid ... value!").
bool ReadAxisLimit(bool DateTime, const QString& Text, double& Value, QString& Message);

// The check after "Change Max" / "Change Min": empty when the typed text is fine, else the
// message to show (the label keeps the text either way).
QString CheckChangedMax(bool DateTime, const QString& MaxText, const QString& MinText);
QString CheckChangedMin(bool DateTime, const QString& MaxText, const QString& MinText);

// OK: reads every end that is not automatic. False with the message when a text cannot be read
// or the maximum lies below the minimum; then nothing may be applied. Otherwise Axis takes the
// checks and the limits; equal limits are widened by 0.5 (1 second on a date-time axis).
bool ApplyAxisLimits(TAxisState& Axis, const TAxisChecks& Checks, const QString& MaxText, const QString& MinText,
                     QString& Message);
