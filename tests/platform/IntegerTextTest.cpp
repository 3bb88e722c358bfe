// The integer grammar every reader of integer text shares (settings files, chart set-up lines):
// what it accepts and the sign, base and magnitude it reads. The readers' ranges are tested
// with them.
#include "platform/IntegerText.h"

#include <QString>
#include <gtest/gtest.h>

#include <cstdint>

TEST(IntegerText, AcceptedTextAndItsParts) {
    struct Case {
        const char16_t* text;
        bool negative;
        bool hexadecimal;
        uint64_t magnitude;
    };
    const Case cases[] = {
        {u"12", false, false, 12},
        {u" -7 ", true, false, 7},
        {u"+3", false, false, 3},
        {u"$1F", false, true, 31},
        {u"0x1f", false, true, 31},
        {u"0X1F", false, true, 31},
        {u"-$10", true, true, 16},
        {u"007", false, false, 7},
        // Leading zeros do not count against the width; the value does.
        {u"00000000000000000000001", false, false, 1},
        {u"18446744073709551615", false, false, UINT64_MAX},
        {u"$FFFFFFFFFFFFFFFF", false, true, UINT64_MAX},
    };
    for (const Case& c : cases) {
        const QStringView text(c.text);
        SCOPED_TRACE(text.toString().toStdString());
        const std::optional<TIntegerText> t = ParseIntegerText(text);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->Negative, c.negative);
        EXPECT_EQ(t->Hexadecimal, c.hexadecimal);
        EXPECT_EQ(t->Magnitude, c.magnitude);
    }
}

TEST(IntegerText, RefusedText) {
    // Nothing but digits after the sign and prefix: no second sign or prefix, no blank inside,
    // no decimal point, no hexadecimal digit in a decimal number, nothing beyond 64 bits.
    for (const char16_t* text :
         {u"", u"  ", u"-", u"$", u"0x", u"12x", u"1.0", u"1 2", u"--1", u"+-1", u"$-1", u"$0x1F", u"0x$1",
          u"1F", u"$1G", u"18446744073709551616", u"$10000000000000000"}) {
        EXPECT_FALSE(ParseIntegerText(QStringView(text)).has_value())
            << QStringView(text).toString().toStdString();
    }
}
