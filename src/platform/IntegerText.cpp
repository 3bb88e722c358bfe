/*
 * Takes the sign, the prefix and the digits off the trimmed text in that order, keeping the sign
 * apart from the magnitude.
 */
#include "platform/IntegerText.h"

#include <limits>

std::optional<TIntegerText> ParseIntegerText(QStringView Text) {
    QStringView s = Text.trimmed();
    TIntegerText t;
    if (!s.isEmpty() && (s[0] == u'-' || s[0] == u'+')) {
        t.Negative = s[0] == u'-';
        s = s.mid(1);
    }
    if (s.startsWith(u'$')) {
        t.Hexadecimal = true;
        s = s.mid(1);
    } else if (s.startsWith(u"0x", Qt::CaseInsensitive)) {
        t.Hexadecimal = true;
        s = s.mid(2);
    }
    // A sign or prefix alone is no number.
    if (s.isEmpty())
        return std::nullopt;
    const uint64_t base = t.Hexadecimal ? 16 : 10;
    for (const QChar c : s) {
        uint64_t digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (t.Hexadecimal && c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (t.Hexadecimal && c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        else
            return std::nullopt;
        // Tested before multiplying, which would wrap silently: after 1844674407370955161 the
        // decimal digit 5 still fits, 6 does not.
        if (t.Magnitude > (std::numeric_limits<uint64_t>::max() - digit) / base)
            return std::nullopt;
        t.Magnitude = t.Magnitude * base + digit;
    }
    return t;
}
