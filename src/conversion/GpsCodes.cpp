/*
 * Reads the GPS codes of one acquisition from a byte stream, checks and formats them, and votes on
 * the position or identity they agree on. ReadGpsAcquisition follows the marker bytes, writes
 * lines for markers and codes as they arrive, and collects the codes into a primary and a
 * secondary part. At the end each part is voted on separately and both results share one position
 * line. The three header functions at the end must keep the same column order as the line writers.
 */
#include "conversion/GpsCodes.h"

#include "conversion/DataFileHeaders.h"
#include "core/Formatting.h"
#include "platform/Cp1252.h"
#include "platform/TextFile.h"

#include <QStringList>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

// --- Checks and words -------------------------------------------------------------------------

bool GpsSyncOk(const TGpsCode& Code) {
    // Bit 0 of the first three bytes is a sync bit and must be set; bit 0 of the fourth is the
    // parity bit, checked separately.
    return (Code.D[0] & 1) && (Code.D[1] & 1) && (Code.D[2] & 1);
}

bool GpsParityOk(const TGpsCode& Code) {
    // Starting the count at 1 makes this odd parity over all 32 bits. Bytes 1, 1, 1 give a count
    // of 4, which is even, so the parity bit must be 0; the three set bits are then an odd total.
    int count = 1 + (Code.D[0] & 1) + (Code.D[1] & 1) + (Code.D[2] & 1);
    for (const uint8_t d : Code.D)
        count += std::popcount(static_cast<unsigned>(d & 0xFE));
    return (count % 2 == 1) == ((Code.D[3] & 1) == 1);
}

// Collects one digit for each failed check, so a code that fails sync and parity gives "13". "0"
// stands for no failure. TAcquisitionWriter::Code builds the same digits in place, so both must
// change together.
QString GpsErrorText(const TGpsCode& Code, uint8_t DigitalFilter) {
    QString ec;
    if (!GpsSyncOk(Code))
        ec += u'1';
    if (Code.HRS < DigitalFilter)
        ec += u'2';
    if (!GpsParityOk(Code))
        ec += u'3';
    return ec.isEmpty() ? QStringLiteral("0") : ec;
}

uint16_t GpsLatitude13(const TGpsCode& Code) {
    // Six bits of the first byte sit above seven of the second. Bit 7 of the first byte is masked
    // out because the 13-bit format uses it for the hemisphere. Bytes 0x83 and 0x05 give 1 * 128 +
    // 2 = 130.
    return static_cast<uint16_t>((((Code.D[0] >> 1) & 63) << 7) + (Code.D[1] >> 1));
}
uint16_t GpsLongitude13(const TGpsCode& Code) {
    return static_cast<uint16_t>((((Code.D[2] >> 1) & 63) << 7) + (Code.D[3] >> 1));
}
uint16_t GpsLatitude14(const TGpsCode& Code) {
    // Here bit 7 belongs to the value, so the same bytes 0x83 and 0x05 give 65 * 128 + 2 = 8322.
    // The hemisphere then has to come from the format settings.
    return static_cast<uint16_t>(((Code.D[0] >> 1) << 7) + (Code.D[1] >> 1));
}
uint16_t GpsLongitude14(const TGpsCode& Code) {
    return static_cast<uint16_t>(((Code.D[2] >> 1) << 7) + (Code.D[3] >> 1));
}

std::optional<int> GpsIdentity(const TGpsCode& Code) {
    // Bit 0 is a sync bit and is dropped. Two of the first three bytes must carry the same nonzero
    // number: 11, 10 and 40 give 5, 5 and 20, so the identity is 5. The fourth byte is not
    // consulted, and zero never counts as an identity.
    const auto v = [](uint8_t b) { return b < 2 ? 0 : b >> 1; };
    const int a = v(Code.D[0]), b = v(Code.D[1]), c = v(Code.D[2]);
    if (a == b && a != 0)
        return a;
    if (b == c && b != 0)
        return b;
    if (a == c && a != 0)
        return a;
    return std::nullopt;
}

namespace {

// Degrees * 100 + minutes with 3 decimals, halves away from zero (as FloatToStrFixed gives it),
// zero-padded to Width, appended to Out. Exact: the value's 53-bit mantissa times 1000 is
// shifted as a 128-bit integer, so a half is seen as a half.
void appendCoordinate(std::string& Out, double Minutes, int Width) {
    // Splits minutes into whole degrees and the rest: 3230.5 minutes are 53 degrees and 50.5
    // minutes, so the value is 5350.5 and prints as "5350.500", or "05350.500" at width 9.
    const double degrees = std::floor(Minutes / 60);
    const double value = degrees * 100 + (Minutes - degrees * 60);
    char buf[64];
    int len = 0;
    int exp2 = 0;
    const double frac = std::frexp(value, &exp2);
    // The negated comparison also catches NaN. Below 2^50 the thousandths fit into 64 bits, which
    // the integer path relies on.
    if (!(value >= 0) || !std::isfinite(value) || exp2 > 50) {
        // Not a coordinate any word gives: the general formatter.
        const QString t = FloatToStrFixed(0, 3, value, u'.');
        const std::string a = t.toStdString();
        len = int(std::min<std::size_t>(a.size(), sizeof buf));
        std::memcpy(buf, a.data(), std::size_t(len));
    } else {
        uint64_t thousandths = 0;
        if (value != 0) {
            // frexp gives a fraction from 0.5 up to 1, so scaling by 2^53 yields a whole number
            // without loss. The value is then the mantissa times 2^(exp2 - 53), and multiplying by
            // 1000 first keeps the whole calculation in integers.
            const auto mantissa = uint64_t(std::ldexp(frac, 53));
            const unsigned __int128 p = static_cast<unsigned __int128>(mantissa) * 1000u;
            const int shift = exp2 - 53;
            if (shift >= 0) {
                thousandths = uint64_t(p << shift);
            } else if (-shift < 128) {
                // The bits shifted out decide the rounding, and exactly half goes up. For 0.0625
                // the quotient is 62 with a remainder of exactly one half, so the result is 63 and
                // prints as 0.063. A shift of 128 or more is skipped, being undefined for this
                // type, and leaves 0.
                const int r = -shift;
                thousandths = uint64_t(p >> r);
                const unsigned __int128 rest = p & ((static_cast<unsigned __int128>(1) << r) - 1);
                if (rest >= (static_cast<unsigned __int128>(1) << (r - 1)))
                    ++thousandths;
            }
        }
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, thousandths / 1000).ptr;
        len = int(end - digits);
        std::memcpy(buf, digits, std::size_t(len));
        const auto f = unsigned(thousandths % 1000);
        buf[len++] = '.';
        buf[len++] = char('0' + f / 100);
        buf[len++] = char('0' + f / 10 % 10);
        buf[len++] = char('0' + f % 10);
    }
    // Only shorter text is padded; longer text is written whole and widens the column.
    if (len < Width)
        Out.append(std::size_t(Width - len), '0');
    Out.append(buf, std::size_t(len));
}

void appendPosition(std::string& Out, double LatitudeMinutes, char NorthSouth, double LongitudeMinutes,
                    char EastWest) {
    Out += NorthSouth;
    appendCoordinate(Out, LatitudeMinutes, 8);
    Out += ' ';
    Out += EastWest;
    appendCoordinate(Out, LongitudeMinutes, 9);
}

void appendIdentity(std::string& Out, const std::optional<int>& id) {
    // A missing identity and an identity of 0 look the same in the output.
    if (id && *id != 0) {
        char digits[16];
        Out.append(digits, std::size_t(std::to_chars(digits, digits + sizeof digits, *id).ptr - digits));
    } else {
        Out += "----";
    }
}

// The code in format Tmode, as GpsFormatText gives it.
void appendFormatText(std::string& Out, const TGpsCode& Code, const TGpsCodeFormat& Format, int Tmode) {
    const char ns = Format.NS == 1 ? 'N' : 'S';
    const char ew = Format.EW == 1 ? 'E' : 'W';
    switch (Tmode) {
    case 0:
        // The 13-bit range spans 5400 minutes (90 degrees) of latitude and 10800 (180 degrees) of
        // longitude. A latitude word of 4096 is 2700 minutes and prints as 4500.000. The top bits
        // of the first and third byte choose the hemispheres.
        appendPosition(Out, GpsLatitude13(Code) * 5400.0 / 8192, (Code.D[0] & 0x80) ? 'N' : 'S',
                       GpsLongitude13(Code) * 10800.0 / 8192, (Code.D[2] & 0x80) ? 'E' : 'W');
        break;
    case 1:
        appendPosition(Out, GpsLatitude14(Code) * 5400.0 / 16384, ns, GpsLongitude14(Code) * 10800.0 / 16384, ew);
        break;
    case 2:
        // The word covers only 600 minutes, counted from a base in whole degrees. With BK 50 and a
        // word of 8192 this is 300 + 3000 = 3300 minutes, printed as 5500.000.
        appendPosition(Out, GpsLatitude14(Code) * 600.0 / 16384 + Format.BK * 60.0, ns,
                       GpsLongitude14(Code) * 600.0 / 16384 + Format.LK * 60.0, ew);
        break;
    default:
        // Mode 3 arrives here, as does a mode outside 0 to 2.
        appendIdentity(Out, GpsIdentity(Code));
        break;
    }
}

QString latin1(const std::string& Text) {
    return QString::fromLatin1(Text.data(), qsizetype(Text.size()));
}

} // namespace

QString GpsPositionText(double LatitudeMinutes, QChar NorthSouth, double LongitudeMinutes, QChar EastWest) {
    std::string out;
    appendPosition(out, LatitudeMinutes, NorthSouth.toLatin1(), LongitudeMinutes, EastWest.toLatin1());
    return latin1(out);
}

QString GpsFormatText(const TGpsCode& Code, const TGpsCodeFormat& Format, int Tmode) {
    std::string out;
    appendFormatText(out, Code, Format, Tmode);
    return latin1(out);
}

// --- Voting ---------------------------------------------------------------------------------------

namespace {

// How many of the two payload words (all bits 1..7 of d1..d4) two codes share.
int sameWords(const TGpsCode& a, const TGpsCode& b) {
    // Returns 0, 1 or 2. The 14-bit words leave out bit 0 of each byte, so codes differing only in
    // sync or parity bits count as equal.
    return (GpsLatitude14(a) == GpsLatitude14(b) ? 1 : 0) + (GpsLongitude14(a) == GpsLongitude14(b) ? 1 : 0);
}

TGpsCode bitwiseMajority(const TGpsCode& a, const TGpsCode& b, const TGpsCode& c) {
    // Only the four data bytes are voted on; the other fields stay those of the first code. A bit
    // is set when at least two codes have it: 0x0C, 0x0A and 0x06 give 0x0E.
    TGpsCode m = a;
    for (std::size_t i = 0; i < 4; ++i)
        m.D[i] = static_cast<uint8_t>((a.D[i] & b.D[i]) | (a.D[i] & c.D[i]) | (b.D[i] & c.D[i]));
    return m;
}

TGpsVote voteIdentities(const std::vector<TGpsCode>& codes, const std::vector<bool>& valid, int v) {
    TGpsVote r;
    r.Codes = int(codes.size());
    r.Valid = v;
    std::vector<int> ids;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // Invalid codes take part only when none is valid. As a code without an identity counts as
        // 0, the list is never empty for a non-empty part, which the access to ids[0] below needs.
        if (v == 0 || valid[i])
            ids.push_back(GpsIdentity(codes[i]).value_or(0));
    }
    if (codes.size() == 1) {
        if (ids[0] != 0)
            r.Identity = ids[0];
        return r;
    }
    if (ids.size() == 3 && ids[0] != 0 && ids[0] == ids[1] && ids[1] == ids[2]) {
        r.Identity = ids[0];
        r.Agreement = 3;
        return r;
    }
    // Takes the first pair with the same nonzero identity, in the order the codes were received.
    // Identities 5, 9, 9 give 9 with an agreement of 2.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        for (std::size_t j = i + 1; j < ids.size(); ++j) {
            if (ids[i] != 0 && ids[i] == ids[j]) {
                r.Identity = ids[i];
                r.Agreement = 2;
                return r;
            }
        }
    }
    // No two codes agree, so the earliest nonzero identity is taken.
    for (const int id : ids) {
        if (id != 0) {
            r.Identity = id;
            break;
        }
    }
    // Marks the case of two or more valid codes that share no nonzero identity; with fewer valid
    // codes the agreement keeps its default.
    if (v >= 2)
        r.Agreement = 1;
    return r;
}

} // namespace

TGpsVote VoteGpsPart(const std::vector<TGpsCode>& Codes, uint8_t DigitalFilter, bool IdMode) {
    std::vector<bool> valid;
    int v = 0;
    for (const TGpsCode& c : Codes) {
        valid.push_back(GpsCodeValid(c, DigitalFilter));
        v += valid.back() ? 1 : 0;
    }
    // Returns a default vote for an empty part, which also protects the accesses to Codes[0]
    // below.
    if (Codes.empty())
        return {};
    if (IdMode)
        return voteIdentities(Codes, valid, v);

    TGpsVote r;
    r.Codes = int(Codes.size());
    r.Valid = v;
    const auto firstValid = [&]() -> const TGpsCode& {
        for (std::size_t i = 0; i < Codes.size(); ++i)
            if (valid[i])
                return Codes[i];
        return Codes[0];
    };
    if (Codes.size() == 1) {
        r.Position = Codes[0];
    } else if (Codes.size() == 2) {
        if (v == 2) {
            r.Position = Codes[0];
            // With both codes valid, a single matching word counts as agreement 1. When neither is
            // valid, only a match of both words counts, and anything less gives 0.
            r.Agreement = sameWords(Codes[0], Codes[1]);
        } else if (v == 1) {
            r.Position = firstValid();
        } else {
            r.Position = Codes[0];
            r.Agreement = sameWords(Codes[0], Codes[1]) == 2 ? 2 : 0;
        }
    } else {
        // Only the first three codes are compared here, while the valid count covers the whole
        // list. ReadGpsAcquisition collects at most three codes per part.
        const TGpsCode& a = Codes[0];
        const TGpsCode& b = Codes[1];
        const TGpsCode& c = Codes[2];
        if (v == 1) {
            r.Position = firstValid();
        } else if (v == 2) {
            // The invalid code is left out altogether, so the two good ones must match in both
            // words to count as agreement.
            std::vector<TGpsCode> good;
            for (std::size_t i = 0; i < 3; ++i)
                if (valid[i])
                    good.push_back(Codes[i]);
            r.Position = good[0];
            r.Agreement = sameWords(good[0], good[1]) == 2 ? 2 : 0;
        } else if (v == 3) {
            // From here on the order matters: full agreement first, then a pair containing the
            // first code, then the other pair. Only when no two codes match completely are the
            // words looked at one by one.
            if (sameWords(a, b) == 2 && sameWords(a, c) == 2) {
                r.Position = a;
                r.Agreement = 3;
            } else if (sameWords(a, b) == 2 || sameWords(a, c) == 2) {
                r.Position = a;
                r.Agreement = 2;
            } else if (sameWords(b, c) == 2) {
                r.Position = b;
                r.Agreement = 2;
            } else {
                // Per word: do some two of the three share it? Both words: written as 4.
                const bool lat = GpsLatitude14(a) == GpsLatitude14(b) ||
                                 GpsLatitude14(a) == GpsLatitude14(c) || GpsLatitude14(b) == GpsLatitude14(c);
                const bool lon = GpsLongitude14(a) == GpsLongitude14(b) ||
                                 GpsLongitude14(a) == GpsLongitude14(c) ||
                                 GpsLongitude14(b) == GpsLongitude14(c);
                const int words = (lat ? 1 : 0) + (lon ? 1 : 0);
                // If two codes share the latitude and another pair shares the longitude, the
                // result is 4, which keeps it apart from 2, a pair matching in both words. One
                // shared word gives 1, none gives 0.
                r.Agreement = words == 2 ? 4 : words;
                // Whole bytes, hemisphere bits included: a fix keeps its hemisphere.
                r.Position = bitwiseMajority(a, b, c);
            }
        } else {
            r.Position = TGpsCode{}; // no position: zero words
        }
    }
    return r;
}

// --- Reading an acquisition -----------------------------------------------------------------------

namespace {

QString dateTimeHeader(const TGpsLayout& l) {
    return l.Joined ? QStringLiteral("  Date    Time  ")
                    : QStringLiteral("  Date  ") + l.Separator + QStringLiteral("  Time  ");
}

// Value right-aligned in Width characters (longer when it does not fit), as Int64ToStrWidth.
void appendWidth(std::string& Out, int Width, int64_t Value) {
    char digits[24];
    const int n = int(std::to_chars(digits, digits + sizeof digits, Value).ptr - digits);
    if (n < Width)
        Out.append(std::size_t(Width - n), ' ');
    Out.append(digits, std::size_t(n));
}

void appendHex(std::string& Out, uint8_t Value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    Out += hex[Value >> 4];
    Out += hex[Value & 0x0F];
}

// The lines of one acquisition, built as bytes.
class TAcquisitionWriter {
public:
    // Builds both line prefixes once. The blank one repeats the column widths of the full one,
    // with 8 characters each for date and time, so later lines stay aligned. The layout is held by
    // reference and must outlive the writer.
    TAcquisitionWriter(const TGpsLayout& Layout, uint32_t MesNr, uint32_t GpsNr, const QString& Date,
                       const QString& Time, TextWriter* Gps, TextWriter* Agf)
        : layout_(Layout), sep_(char(Cp1252::fromUnicodeChar(Layout.Separator.unicode()))), gps_(Gps),
          agf_(Agf) {
        appendWidth(fullPrefix_, 5, MesNr);
        fullPrefix_ += sep_;
        appendWidth(fullPrefix_, 5, GpsNr);
        fullPrefix_ += sep_;
        AppendDataText(fullPrefix_, Date);
        fullPrefix_ += Layout.Joined ? ' ' : sep_;
        AppendDataText(fullPrefix_, Time);
        blankPrefix_.assign(5, ' ');
        blankPrefix_ += sep_;
        blankPrefix_.append(5, ' ');
        blankPrefix_ += sep_;
        if (Layout.Joined) {
            blankPrefix_.append(17, ' ');
        } else {
            blankPrefix_.append(8, ' ');
            blankPrefix_ += sep_;
            blankPrefix_.append(8, ' ');
        }
    }

    const std::string& FullPrefix() const { return fullPrefix_; }
    char Separator() const { return sep_; }

    // A start or end marker: one .GPS line.
    void Marker(uint8_t marker) {
        // The head is built even without a .GPS file, so the full prefix is used up by the
        // acquisition's first marker whichever files are written.
        head(marker);
        if (gps_)
            gps_->writeEncodedLine(line_);
    }
    // An accepted end marker; one of 100 or more is flagged.
    void EndMarker(uint8_t marker, bool& flagged) {
        Marker(marker);
        // The flag is only ever set here, never cleared: 105 ends a part as 5 does but leaves the
        // flag raised.
        if (marker >= 100)
            flagged = true;
    }

    void Code(uint8_t marker, const TGpsCode& c) {
        head(marker);
        // Remembers where prefix and marker end, so the .AGF line can reuse them after the .GPS
        // columns are cut off. Calling head twice would give the second file the blank prefix.
        const std::size_t headSize = line_.size();
        if (gps_) {
            line_ += sep_;
            appendWidth(line_, 4, c.SApl);
            line_ += sep_;
            appendWidth(line_, 3, c.HR1);
            line_ += sep_;
            appendWidth(line_, 3, c.HRS);
            line_ += sep_;
            for (std::size_t i = 0; i < 4; ++i) {
                if (i > 0)
                    line_ += ' ';
                appendWidth(line_, 3, c.D[i]);
            }
            line_ += sep_;
            for (std::size_t i = 0; i < 4; ++i) {
                if (i > 0)
                    line_ += ' ';
                appendHex(line_, c.D[i]);
            }
            line_ += sep_;
            appendFormatText(line_, c, layout_.Format, layout_.Format.Tmode);
            line_ += sep_;
            // Comparing the length before and after shows whether a check failed; if nothing was
            // added, "0" is written.
            const std::size_t ec = line_.size();
            if (!GpsSyncOk(c))
                line_ += '1';
            if (c.HRS < layout_.DigitalFilter)
                line_ += '2';
            if (!GpsParityOk(c))
                line_ += '3';
            if (line_.size() == ec)
                line_ += '0';
            gps_->writeEncodedLine(line_);
        }
        if (agf_) {
            line_.resize(headSize);
            // GLOBAL, FPS1 and FPS2 with latitude and longitude two blanks apart, then the ID.
            for (int tmode = 0; tmode < 3; ++tmode) {
                line_ += sep_;
                // The search starts after the separator, so it finds the blank between latitude
                // and longitude and doubles that one.
                const std::size_t at = line_.size();
                appendFormatText(line_, c, layout_.Format, tmode);
                const std::size_t blank = line_.find(' ', at);
                if (blank != std::string::npos)
                    line_.insert(blank, 1, ' ');
            }
            line_ += sep_;
            // Mode 3 is passed explicitly, so the identity is written whatever mode the layout
            // has.
            appendFormatText(line_, c, layout_.Format, 3);
            agf_->writeEncodedLine(line_);
        }
    }

    void WrongMarker(uint8_t marker, const char* expected) {
        head(marker);
        if (!gps_)
            return;
        line_ += sep_;
        appendWidth(line_, 3, marker);
        line_ += sep_;
        line_ += "Wrong LC, expected ";
        line_ += expected;
        gps_->writeEncodedLine(line_);
    }

private:
    // The prefix (the full one on the acquisition's first line) and the marker.
    void head(uint8_t marker) {
        // The first call takes the full prefix, later ones the blank one. Each call overwrites the
        // shared line buffer.
        line_ = first_ ? fullPrefix_ : blankPrefix_;
        first_ = false;
        line_ += sep_;
        appendWidth(line_, 3, marker);
    }

    const TGpsLayout& layout_;
    char sep_;
    TextWriter* gps_;
    TextWriter* agf_;
    std::string fullPrefix_;
    std::string blankPrefix_;
    std::string line_;
    bool first_ = true;
};

std::optional<TGpsCode> readCode(const TGpsByteReader& next) {
    // A code is eight bytes, and a stream that ends inside one gives no code at all. The last two
    // bytes are a 16-bit number with the high byte first: 1 and 44 give 300.
    std::array<uint8_t, 8> b{};
    for (uint8_t& x : b) {
        const std::optional<uint8_t> v = next();
        if (!v)
            return std::nullopt;
        x = *v;
    }
    TGpsCode c;
    c.HRS = b[0];
    c.HR1 = b[1];
    c.D = {b[2], b[3], b[4], b[5]};
    c.SApl = static_cast<uint16_t>(b[6] << 8 | b[7]);
    return c;
}

void appendPart(std::string& Out, char Sep, const TGpsVote& v, const TGpsLayout& layout) {
    const bool id = layout.Format.Tmode == 3;
    appendWidth(Out, 2, v.Codes);
    Out += Sep;
    appendWidth(Out, 2, v.Valid);
    Out += Sep;
    appendWidth(Out, 2, v.Agreement);
    Out += Sep;
    // An empty part still fills its column. The 20 blanks match a position: hemisphere and 8
    // digits, a blank, hemisphere and 9 digits, counting the decimal points.
    if (v.Codes == 0) {
        if (id)
            Out += "----";
        else
            Out.append(20, ' ');
    } else if (id) {
        appendIdentity(Out, v.Identity);
    } else {
        appendFormatText(Out, v.Position.value_or(TGpsCode{}), layout.Format, layout.Format.Tmode);
    }
}

} // namespace

TGpsAcquisitionResult ReadGpsAcquisition(uint8_t StartMarker, const TGpsByteReader& Next,
                                         const TGpsLayout& Layout, uint32_t MesNr, uint32_t GpsNr,
                                         const QString& Date, const QString& Time, TextWriter* Gps,
                                         TextWriter* Agf, TextWriter* Pos) {
    // Walks the marker sequence of one acquisition. The start marker has already been read by the
    // caller; this function takes the bytes after it from Next. An unexpected marker or the end of
    // the data stops the walk, yet the codes collected until then are still voted on.
    TGpsAcquisitionResult r;
    TAcquisitionWriter w(Layout, MesNr, GpsNr, Date, Time, Gps, Agf);
    std::vector<TGpsCode> primary, secondary;

    // A code after its marker; false at the end of the stream (nothing written for it).
    const auto code = [&](uint8_t marker, std::vector<TGpsCode>& part) {
        const std::optional<TGpsCode> c = readCode(Next);
        if (!c) {
            r.EndOfData = true;
            return false;
        }
        w.Code(marker, *c);
        part.push_back(*c);
        ++r.CodeRecords;
        if (GpsCodeValid(*c, Layout.DigitalFilter))
            ++r.GoodCodes;
        return true;
    };
    const auto marker = [&]() -> std::optional<uint8_t> {
        const std::optional<uint8_t> m = Next();
        if (!m)
            r.EndOfData = true;
        return m;
    };

    // Set by the primary part when its last marker or code announces a secondary part.
    bool secondaryFollows = false;
    switch (StartMarker) {
    case 0:
    case 1:
    case 3:
        w.Marker(StartMarker);
        break;
    case 2:
    case 4:
        w.Marker(StartMarker);
        secondaryFollows = true;
        break;
    case 21: {
        // A break leaves the switch with EndOfData set, so the secondary part is not tried.
        if (!code(21, primary))
            break;
        const auto m1 = marker();
        if (!m1)
            break;
        if (*m1 == 5 || *m1 == 105) {
            w.EndMarker(*m1, r.Flagged);
        } else if (*m1 == 6) {
            w.Marker(*m1);
            secondaryFollows = true;
        } else if (*m1 == 22) {
            if (!code(22, primary))
                break;
            const auto m2 = marker();
            if (!m2)
                break;
            if (*m2 == 7 || *m2 == 107) {
                w.EndMarker(*m2, r.Flagged);
            } else if (*m2 == 8) {
                w.Marker(*m2);
                secondaryFollows = true;
            } else if (*m2 == 23) {
                // The third code has no end marker of its own; the secondary part's first marker
                // follows directly.
                if (code(23, primary))
                    secondaryFollows = true;
            } else {
                w.WrongMarker(*m2, "7,8 or 23");
            }
        } else {
            w.WrongMarker(*m1, "5,105,6 or 22");
        }
        break;
    }
    default:
        w.WrongMarker(StartMarker, "0,1,2,3,4 or 21");
        break;
    }

    if (secondaryFollows && !r.EndOfData) {
        r.SecondaryRan = true;
        // Same pattern as the primary part: an end marker, or a code followed by the next marker,
        // up to three codes. After the third code no further marker is read.
        const auto s0 = marker();
        if (s0) {
            const uint8_t m = *s0;
            if ((m >= 10 && m <= 14) || (m >= 110 && m <= 114)) {
                w.EndMarker(m, r.Flagged);
            } else if (m == 31) {
                if (code(31, secondary)) {
                    const auto s1 = marker();
                    if (s1) {
                        if (*s1 == 15 || *s1 == 16 || *s1 == 115 || *s1 == 116) {
                            w.EndMarker(*s1, r.Flagged);
                        } else if (*s1 == 32) {
                            if (code(32, secondary)) {
                                const auto s2 = marker();
                                if (s2) {
                                    if (*s2 == 17 || *s2 == 18 || *s2 == 117 || *s2 == 118) {
                                        w.EndMarker(*s2, r.Flagged);
                                    } else if (*s2 == 33 || *s2 == 133) {
                                        // 133 arms the after-good rule once its code is read.
                                        if (code(*s2, secondary) && *s2 == 133)
                                            r.Flagged = true;
                                    } else {
                                        w.WrongMarker(*s2, "17,117,18,118 or 33");
                                    }
                                }
                            }
                        } else {
                            w.WrongMarker(*s1, "15,115,16,116 or 32");
                        }
                    }
                }
            } else {
                w.WrongMarker(m, "10,110,11,111,12,112,13,113,14,114 or 31");
            }
        }
    }

    r.PrimaryCodes = !primary.empty();
    r.SecondaryCodes = !secondary.empty();
    r.HadCodes = r.PrimaryCodes || r.SecondaryCodes;
    // One line is written per acquisition with at least one code, even if none of them is valid.
    // It always starts with the full prefix, as each position line stands alone.
    if (r.HadCodes && Pos) {
        const bool id = Layout.Format.Tmode == 3;
        const char sep = w.Separator();
        std::string line = w.FullPrefix();
        line += sep;
        appendPart(line, sep, VoteGpsPart(primary, Layout.DigitalFilter, id), Layout);
        line += sep;
        appendPart(line, sep, VoteGpsPart(secondary, Layout.DigitalFilter, id), Layout);
        Pos->writeEncodedLine(line);
    }
    return r;
}

// Titles are padded to the width of their columns: "GPS-dec" to 15 for four numbers of three
// digits with blanks between, and the position to 20.
QString GpsFileHeader(const TGpsLayout& l) {
    return QStringList{QStringLiteral("MesNr"),
                       QStringLiteral("GPSNr"),
                       dateTimeHeader(l),
                       QStringLiteral("LC "),
                       QStringLiteral("SApl"),
                       QStringLiteral("HR1"),
                       QStringLiteral("HRS"),
                       QStringLiteral("    GPS-dec    "),
                       QStringLiteral("  GPS-hex  "),
                       QStringLiteral("      POSITION      "),
                       QStringLiteral("EC")}
        .join(l.Separator);
}

// The three short columns before each position are the number of codes, the valid ones and the
// agreement, in the order appendPart writes them: first for the primary part, then for the
// secondary.
QString PosFileHeader(const TGpsLayout& l) {
    return QStringList{QStringLiteral("MesNr"),
                       QStringLiteral("GPSNr"),
                       dateTimeHeader(l),
                       QStringLiteral("HT"),
                       QStringLiteral("HP"),
                       QStringLiteral("HE"),
                       QStringLiteral("    HG-POSITION     "),
                       QStringLiteral("LT"),
                       QStringLiteral("LP"),
                       QStringLiteral("LE"),
                       QStringLiteral("    LG-POSITION     ")}
        .join(l.Separator);
}

// The last four columns follow the format modes 0 to 3 in the order Code writes them.
QString AgfFileHeader(const TGpsLayout& l) {
    return QStringList{QStringLiteral("MesNr"),
                       QStringLiteral("GPSNr"),
                       dateTimeHeader(l),
                       QStringLiteral("LC "),
                       QStringLiteral("-Lati-GLOBAL-Long-"),
                       QStringLiteral("-Lati- FPS1 -Long-"),
                       QStringLiteral("-Lati- FPS2 -Long-"),
                       QStringLiteral("-- ID --")}
        .join(l.Separator);
}
