#pragma once
// Right-aligned decimal columns written straight into a byte buffer: the raw listing writes
// several a record, millions of records a conversion.
#include <charconv>
#include <cstdint>

namespace decimaltext {

// V right-aligned in Width characters (wider values keep all their digits); returns the end.
inline char* WriteRight(char* Out, int64_t V, int Width) {
    if (V >= 0 && Width > 0) {
        // Digits from the right end of the column, then the blanks before them.
        char* const end = Out + Width;
        char* p = end;
        auto v = static_cast<uint64_t>(V);
        do {
            *--p = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0 && p > Out);
        if (v == 0) {
            while (p > Out)
                *--p = ' ';
            return end;
        }
    }
    char buf[24];
    const int n = static_cast<int>(std::to_chars(buf, buf + sizeof buf, V).ptr - buf);
    for (int k = n; k < Width; ++k)
        *Out++ = ' ';
    for (int k = 0; k < n; ++k)
        *Out++ = buf[k];
    return Out;
}

} // namespace decimaltext
