#include "platform/Cp1252.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// 0x80..0x9F; the five bytes without a character map to the C1 control of the same value
// so every byte survives a round trip.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

struct Tables {
    std::array<char16_t, 256> toUni{};
    std::array<uint8_t, 65536> fromUni{};

    Tables() {
        fromUni.fill(uint8_t('?'));
        for (int b = 0; b < 256; ++b) {
            const char16_t c = (b >= 0x80 && b <= 0x9F) ? kHigh[size_t(b - 0x80)] : char16_t(b);
            toUni[size_t(b)] = c;
            fromUni[c] = uint8_t(b);
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

}  // namespace

namespace Cp1252 {

char16_t toUnicodeChar(uint8_t byte) noexcept { return tables().toUni[byte]; }

uint8_t fromUnicodeChar(char16_t ch) noexcept { return tables().fromUni[ch]; }

qsizetype encodeTo(QStringView text, char* dest) noexcept {
    const auto& from = tables().fromUni;
    const char16_t* src = text.utf16();
    const qsizetype n = text.size();
    qsizetype out = 0;
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight ASCII characters at a time: a data line is mostly digits and separators.
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    while (i + 8 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero)) != 0xFFFF)
            break; // the rest one by one
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dest + out), _mm_packus_epi16(v, v));
        i += 8;
        out += 8;
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = src[i];
        // ASCII is itself, and nearly every text written is ASCII.
        if (c < 0x80) {
            dest[out++] = char(c);
            continue;
        }
        // A surrogate pair is one character outside the code page: one '?'.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF)
            ++i;
        dest[out++] = char(from[c]);
    }
    return out;
}

QByteArray fromUnicode(QStringView text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    out.truncate(encodeTo(text, out.data()));
    return out;
}

QString toUnicode(QByteArrayView bytes) {
    const auto& to = tables().toUni;
    QString out(bytes.size(), Qt::Uninitialized);
    auto* dest = reinterpret_cast<char16_t*>(out.data());
    const auto* src = reinterpret_cast<const uint8_t*>(bytes.data());
    for (qsizetype i = 0, n = bytes.size(); i < n; ++i)
        dest[i] = to[src[i]];
    return out;
}

}  // namespace Cp1252
