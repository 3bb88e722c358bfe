#include "core/Formatting.h"

#include <QLatin1StringView>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string>

namespace {

__extension__ typedef unsigned __int128 U128;

constexpr int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

constexpr uint64_t pow5(int n) {
    uint64_t r = 1;
    for (int i = 0; i < n; ++i)
        r *= 5;
    return r;
}

// 5^27 is the largest power of five below 2^63, so mantissa * 5^d stays below 2^127.
static_assert(pow5(MaxFixedDecimals) < (uint64_t{1} << 63));

int bitLength(U128 v) {
    int n = 0;
    while (v != 0) {
        v >>= 1;
        ++n;
    }
    return n;
}

// Decimal digits of v, most significant first; returns the count.
int u128Digits(U128 v, char* out) {
    char tmp[48];
    int n = 0;
    if (v == 0)
        tmp[n++] = '0';
    while (v > std::numeric_limits<uint64_t>::max()) {
        tmp[n++] = char('0' + int(v % 10));
        v /= 10;
    }
    auto small = uint64_t(v);
    while (small != 0) {
        tmp[n++] = char('0' + int(small % 10));
        small /= 10;
    }
    for (int i = 0; i < n; ++i)
        out[i] = tmp[n - 1 - i];
    return n;
}

// Formats into a caller buffer. Large enough for the exact path: 39 digits, a sign, a
// separator, leading zeros for the decimals and the widest padding.
constexpr int FixedBufferSize = 48 + MaxFixedDecimals + MaxFixedWidth;

void appendPadded(QString& out, int width, const char* text, int len) {
    for (int i = len; i < width; ++i)
        out.append(u' ');
    out.append(QLatin1StringView(text, len));
}

// |value| as the exact decimal text of a value whose scaled form is an integer (no rounding
// happens), through the C library, which prints exact values exactly.
std::string exactFixedText(Extended magnitude, int decimals) {
    int n = std::snprintf(nullptr, 0, "%.*Lf", decimals, magnitude);
    if (n <= 0)
        return "0";
    std::string s(size_t(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), "%.*Lf", decimals, magnitude);
    s.resize(size_t(n));
    return s;
}

void appendFixed(QString& out, int width, int decimals, Extended value, QChar decimalSeparator) {
    width = clampInt(width, 0, MaxFixedWidth);
    decimals = clampInt(decimals, 0, MaxFixedDecimals);
    const char sep = decimalSeparator.toLatin1() ? decimalSeparator.toLatin1() : '.';

    if (std::isnan(value)) {
        appendPadded(out, width, "NAN", 3);
        return;
    }
    if (std::isinf(value)) {
        if (value < 0)
            appendPadded(out, width, "-INF", 4);
        else
            appendPadded(out, width, "INF", 3);
        return;
    }

    const bool negative = std::signbit(value);
    const Extended magnitude = std::fabs(value);

    // Exact path: magnitude = m * 2^e with a 64-bit m, so magnitude * 10^d = m * 5^d * 2^(e+d)
    // is an exact 128-bit integer shifted by a power of two; the halves are then visible.
    if constexpr (std::numeric_limits<Extended>::digits <= 64) {
        U128 q = 0;
        bool exact = true;
        if (magnitude != 0) {
            int exp2 = 0;
            const Extended frac = std::frexp(magnitude, &exp2);  // [0.5, 1)
            const auto m = uint64_t(std::ldexp(frac, 64));       // exact: at most 64 bits
            const U128 p = U128(m) * pow5(decimals);
            const int shift = exp2 - 64 + decimals;
            if (shift >= 0) {
                if (bitLength(p) + shift > 127)
                    exact = false;
                else
                    q = p << shift;
            } else if (-shift < 128) {
                const int s = -shift;
                q = p >> s;
                const U128 rest = p & ((U128(1) << s) - 1);
                if (rest >= (U128(1) << (s - 1)))
                    ++q;  // half away from zero
            }
            // else: below 2^-128 of a unit, far under half
        }
        if (exact) {
            char digits[48];
            int n = u128Digits(q, digits);
            char buf[FixedBufferSize];
            int len = 0;
            if (negative && q != 0)
                buf[len++] = '-';
            // At least one integer digit before the separator.
            const int intDigits = n > decimals ? n - decimals : 1;
            const int leadingZeros = decimals + 1 > n ? decimals + 1 - n : 0;
            int di = 0;
            for (int i = 0; i < intDigits; ++i)
                buf[len++] = (i < leadingZeros) ? '0' : digits[di++];
            if (decimals > 0) {
                buf[len++] = sep;
                for (int i = 0; i < decimals; ++i) {
                    const int pos = intDigits + i;
                    buf[len++] = (pos < leadingZeros) ? '0' : digits[di++];
                }
            }
            appendPadded(out, width, buf, len);
            return;
        }
    }

    // A value this large is a whole multiple of 10^-decimals: no rounding takes place.
    std::string text = exactFixedText(magnitude, decimals);
    if (negative && text.find_first_not_of("0.") != std::string::npos)
        text.insert(text.begin(), '-');
    if (sep != '.') {
        if (auto dot = text.find('.'); dot != std::string::npos)
            text[dot] = sep;
    }
    appendPadded(out, width, text.data(), int(text.size()));
}

struct DataFileFormatState {
    std::mutex lock;
    TDataFileFormatSettings settings;
    TDataFileFormat format = MakeDataFileFormat(TDataFileFormatSettings{});
    // FixDecimalSeparator runs for every value a writer formats; an atomic keeps it lock-free.
    std::atomic<char16_t> decimal{u','};
};

DataFileFormatState& state() {
    static DataFileFormatState s;
    return s;
}

}  // namespace

QString Int64ToStrWidth(int Width, int64_t Value) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, Value);
    QString out;
    appendPadded(out, clampInt(Width, 0, MaxFixedWidth), buf, int(res.ptr - buf));
    return out;
}

QString IntToStrW4(int64_t Value) { return Int64ToStrWidth(4, Value); }
QString IntToStrW5(int64_t Value) { return Int64ToStrWidth(5, Value); }

QString FloatToStrFixed(int Width, int Decimals, Extended Value) {
    return FloatToStrFixed(Width, Decimals, Value, QChar(state().decimal.load(std::memory_order_relaxed)));
}

QString FloatToStrFixed(int Width, int Decimals, Extended Value, QChar DecimalSeparator) {
    QString out;
    appendFixed(out, Width, Decimals, Value, u'.');
    FixDecimalSeparator(out, DecimalSeparator);
    return out;
}

void AppendFloatFixed(QString& Out, int Width, int Decimals, Extended Value, QChar DecimalSeparator) {
    // The formatter writes no "," of its own, so writing the separator directly is what
    // "." followed by FixDecimalSeparator gives.
    appendFixed(Out, Width, Decimals, Value, DecimalSeparator == u',' ? u',' : u'.');
}

QString FloatToStrW7(uint8_t Decimals, double Value) {
    QString out;
    appendFixed(out, 0, Decimals, Value, u'.');
    PadLeftSpaces(7, out);
    return out;
}

void PadLeftZeros(uint8_t Width, QString& S) {
    if (S.size() < Width)
        S.prepend(QString(Width - S.size(), u'0'));
}

void PadLeftSpaces(uint8_t Width, QString& S) {
    if (S.size() < Width)
        S.prepend(QString(Width - S.size(), u' '));
}

void PadRightSpaces(uint8_t Width, QString& S) {
    if (S.size() < Width)
        S.append(QString(Width - S.size(), u' '));
}

QString SpaceString(uint8_t Count) { return QString(Count, u' '); }

QString ByteToHex(uint8_t Value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    const char text[2] = {hex[Value >> 4], hex[Value & 0x0F]};
    return QString::fromLatin1(text, 2);
}

void FixDecimalSeparator(QString& S) {
    FixDecimalSeparator(S, QChar(state().decimal.load(std::memory_order_relaxed)));
}

void FixDecimalSeparator(QString& S, QChar DecimalSeparator) {
    const QChar from = DecimalSeparator == u',' ? u'.' : u',';
    const QChar to = DecimalSeparator == u',' ? u',' : u'.';
    if (auto i = S.indexOf(from); i >= 0)
        S[i] = to;
}

TDataFileFormatSettings& DataFileFormatSettings() { return state().settings; }

TDataFileFormat MakeDataFileFormat(const TDataFileFormatSettings& s) {
    TDataFileFormat f;
    f.DateSeparator = s.DS == 1 ? u'/' : (s.DS == 2 ? u'-' : u'.');
    f.TimeSeparator = s.TS == 1 ? u'.' : u':';
    f.FieldSeparator = s.FS == 1 ? u' ' : u'\t';
    f.DecimalSeparator = s.DP == 0 ? u',' : u'.';
    // With blanks between the fields a joined "date time" field would split in two.
    f.Joined = s.FS != 1 && s.DTT == 0;
    const QChar ds = f.DateSeparator;
    const QChar ts = f.TimeSeparator;
    f.DateOrder = s.DF == 1 ? QStringLiteral("mm%1dd%1yy").arg(ds) : QStringLiteral("dd%1mm%1yy").arg(ds);

    f.Settings = FormatSettings{};
    f.Settings.DateSeparator = f.DateSeparator;
    f.Settings.TimeSeparator = f.TimeSeparator;
    f.Settings.DecimalSeparator = f.DecimalSeparator;
    f.Settings.ShortDateFormat = f.DateOrder;
    // "nn" is the minutes field whatever separator stands between it and the hours.
    f.Settings.LongTimeFormat = QStringLiteral("hh%1nn%1ss").arg(ts);
    return f;
}

void ApplyDateTimeFormat() {
    auto& st = state();
    TDataFileFormat f = MakeDataFileFormat(st.settings);
    std::lock_guard guard(st.lock);
    f.ChannelCount = st.format.ChannelCount;
    st.format = std::move(f);
    st.decimal.store(st.format.DecimalSeparator.unicode(), std::memory_order_relaxed);
}

const TDataFileFormat& DataFileFormat() { return state().format; }

TDataFileFormat CopyDataFileFormat() {
    auto& st = state();
    std::lock_guard guard(st.lock);
    return st.format;
}

void SetDataFileFormat(const TDataFileFormat& format) {
    auto& st = state();
    std::lock_guard guard(st.lock);
    st.format = format;
    st.decimal.store(format.DecimalSeparator.unicode(), std::memory_order_relaxed);
}

void ResetDataFileFormat() {
    auto& st = state();
    st.settings = TDataFileFormatSettings{};
    std::lock_guard guard(st.lock);
    st.format = MakeDataFileFormat(st.settings);
    st.decimal.store(st.format.DecimalSeparator.unicode(), std::memory_order_relaxed);
}
