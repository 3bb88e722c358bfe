#include "platform/Cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, EveryByteRoundTrips) {
    QByteArray all(256, '\0');
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString text = Cp1252::toUnicode(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(Cp1252::fromUnicode(text), all);
}

TEST(Cp1252, DecodesTheHighTableAndLatin1) {
    struct Case { uint8_t byte; char16_t ch; };
    const Case cases[] = {
        {0x41, u'A'},     {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160}, {0x8D, 0x008D},
        {0x8F, 0x008F},   {0x90, 0x0090}, {0x96, 0x2013}, {0x9D, 0x009D}, {0x9F, 0x0178},
        {0xA0, 0x00A0},   {0xB0, 0x00B0}, {0xFF, 0x00FF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252::toUnicodeChar(c.byte), c.ch) << int(c.byte);
        EXPECT_EQ(Cp1252::fromUnicodeChar(c.ch), c.byte) << int(c.byte);
    }
}

TEST(Cp1252, UnmappableCharactersBecomeQuestionMarks) {
    EXPECT_EQ(Cp1252::fromUnicode(u"20°C"), QByteArray("20\xB0" "C"));
    EXPECT_EQ(Cp1252::fromUnicode(u"5 Ω"), QByteArray("5 ?"));
    // U+0080 has no byte: 0x80 is the euro sign.
    EXPECT_EQ(Cp1252::fromUnicode(QString(QChar(0x80))), QByteArray("?"));
    // A character outside the BMP is one '?', not two; a lone surrogate is one too.
    EXPECT_EQ(Cp1252::fromUnicode(QString::fromUtf8("a\xF0\x9F\x98\x80" "b")), QByteArray("a?b"));
    EXPECT_EQ(Cp1252::fromUnicode(QString(QChar(0xD800)) + u'x'), QByteArray("?x"));
    EXPECT_TRUE(Cp1252::fromUnicode(QString()).isEmpty());
}

// Runs of ASCII are encoded in blocks: a character outside ASCII (or a surrogate pair) at any
// place of texts of every length up to a few blocks keeps its byte, and every other one too.
TEST(Cp1252, OtherCharactersAnywhereInLongTexts) {
    struct Case { char16_t ch; char byte; };
    // 0x0100 and 0xFF41 have a low byte below 0x80: only their high byte tells them apart.
    const Case cases[] = {{0x00B0, '\xB0'}, {0x20AC, '\x80'}, {0x0080, '?'}, {0x0100, '?'}, {0xFF41, '?'}};
    for (int n = 1; n <= 26; ++n) {
        for (int at = 0; at < n; ++at) {
            QString text;
            QByteArray ascii;
            for (int k = 0; k < n; ++k) {
                text += QChar(u'0' + k % 75);
                ascii += char('0' + k % 75);
            }
            for (const Case& c : cases) {
                QString t = text;
                t[at] = QChar(c.ch);
                QByteArray want = ascii;
                want[at] = c.byte;
                EXPECT_EQ(Cp1252::fromUnicode(t), want) << "length " << n << " at " << at << " char " << int(c.ch);
            }
            // A pair outside the BMP in place of the character: one '?'.
            QString pair = text;
            pair.replace(at, 1, QString::fromUtf8("\xF0\x9F\x98\x80"));
            QByteArray want = ascii;
            want[at] = '?';
            EXPECT_EQ(Cp1252::fromUnicode(pair), want) << "length " << n << " at " << at;
        }
    }
}
