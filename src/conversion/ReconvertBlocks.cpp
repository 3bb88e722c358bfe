#include "conversion/ReconvertBlocks.h"

#include <algorithm>
#include <cstdlib>

TLinearAdjustState ShowLinearAdjust(const TDriftSetting& Drift, int32_t ValueMax) {
    TLinearAdjustState s;
    s.On = Drift.On;
    s.Negative = Drift.Drift < 0;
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
        if (Text[i].isDigit() && Text[i].unicode() < 128) {
            Digits = true;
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
    if (Text.endsWith(u'.') && ReadNumberText(Text.chopped(1)))
        return Text;
    if (const auto v = ReadNumberText(Text))
        return std::abs(*v) > NumberEditMax ? QString::number(std::copysign(NumberEditMax, *v), 'f', 0) : Text;
    bool digits = false;
    const int end = numberPrefix(Text, digits);
    double v = digits ? Text.left(end).toDouble() : 0;
    v = std::clamp(v, -NumberEditMax, NumberEditMax);
    return QString::number(v, 'g', 15);
}

QString NotANumberMessage(const QString& Text) { return QStringLiteral("\"") + Text + QStringLiteral("\" is not a number"); }
