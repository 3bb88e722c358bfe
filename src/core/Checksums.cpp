/*
 * Computes the CRCs of download blocks and ID memory, encodes dates as BCD and unpacks measurement
 * packets. The block CRC uses tables built at compile time, while the ID-memory CRC first selects
 * register ranges from the recorder model and then folds them in sequence. Overloads without an
 * explicit state or image take theirs from the current recorder or RecorderBase and pass it on.
 */
#include "core/Checksums.h"

#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "core/RecorderBase.h"
#include "platform/DateTime.h"

#include <QString>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace {

// Slicing by eight: Slices[k][i] is the CRC of byte i followed by k zero
// bytes, so eight message bytes fold into the register with eight lookups.
constexpr std::array<std::array<uint16_t, 256>, 8> makeSlices()
{
    std::array<std::array<uint16_t, 256>, 8> s{};
    s[0] = ChecksumsDetail::Crc8005;
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t i = 0; i < 256; ++i) {
            // Shifting the previous entry through one more zero byte gives the next table, so the
            // tables must be built in ascending k.
            const uint16_t prev = s[k - 1][i];
            s[k][i] = static_cast<uint16_t>((prev << 8) ^ s[0][prev >> 8]);
        }
    return s;
}

constexpr auto Slices = makeSlices();

bool isOneOf(int value, std::initializer_list<int> set)
{
    for (int v : set)
        if (v == value)
            return true;
    return false;
}

// Both ends are inclusive, so {1, 15} covers fifteen registers.
struct RegisterRange {
    std::size_t first;
    std::size_t last;
};

} // namespace

std::optional<uint16_t> CalcCrc16Block(std::span<const uint8_t> Buffer, std::size_t Count, std::size_t Offset)
{
    // Comparing Count with the remaining space avoids computing Offset + Count, which could wrap.
    // An Offset equal to the size is accepted with a Count of 0 and yields CRC 0.
    if (Offset > Buffer.size() || Count > Buffer.size() - Offset)
        return std::nullopt;
    const uint8_t* p = Buffer.data() + Offset;
    std::size_t n = Count;
    uint16_t crc = 0;
    while (n >= 8) {
        // The 16-bit register overlaps just the first two message bytes, so only p[0] and p[1] are
        // combined with it. p[0] has seven bytes after it and therefore uses Slices[7]; p[7] has
        // none and uses Slices[0].
        crc = static_cast<uint16_t>(Slices[7][p[0] ^ (crc >> 8)] ^ Slices[6][p[1] ^ (crc & 0xFF)] ^ Slices[5][p[2]]
                                    ^ Slices[4][p[3]] ^ Slices[3][p[4]] ^ Slices[2][p[5]] ^ Slices[1][p[6]]
                                    ^ Slices[0][p[7]]);
        p += 8;
        n -= 8;
    }
    // The remaining zero to seven bytes go through the ordinary one-byte step, which continues
    // from the same register value.
    while (n-- > 0)
        crc = static_cast<uint16_t>((crc << 8) ^ Slices[0][((crc >> 8) ^ *p++) & 0xFF]);
    return crc;
}

std::optional<RidCrcModelState> CurrentRidCrcModelState()
{
    if (!CurrentLogger)
        return std::nullopt;
    RidCrcModelState s;
    s.CurrentModel = CurrentLogger->GetLoggerType();
    s.Firmware = CurrentLogger->Firmware;
    s.OldLayoutModel6 = RecorderBase().OldRidLayoutFlags[0];
    s.OldLayoutModel19 = RecorderBase().OldRidLayoutFlags[1];
    return s;
}

std::optional<uint16_t> CalcRidCrc(std::span<const uint8_t> Image, TLoggerType LoggerType)
{
    const auto state = CurrentRidCrcModelState();
    if (!state)
        return std::nullopt;
    return CalcRidCrc(Image, LoggerType, *state);
}

std::optional<uint16_t> CalcRidCrc(std::span<const uint8_t> Image, TLoggerType LoggerType, const RidCrcModelState& state)
{
    // t is the model whose registers are protected and m the model the program works with. They
    // can differ, and both influence the ranges, so they must not be interchanged. Both are
    // validated before they index a model table.
    const int t = static_cast<int>(LoggerType);
    const int m = static_cast<int>(state.CurrentModel);
    if (!IsValidLoggerType(t) || !IsValidLoggerType(m))
        return std::nullopt;

    // Five slots are enough: two ranges are conditional and three are added in every case.
    std::array<RegisterRange, 5> ranges{};
    std::size_t count = 0;
    ranges[count++] = {1, 15};
    if (LoggerMoorlinLayout[t])
        ranges[count++] = {54, 56};

    // The order of these tests matters: the box-family test comes first and can settle on 80
    // before a model-specific end is considered. With t = 33 and m = 33 that test fails because m
    // is listed, and the chain ends at 143, giving the range 61 to 143.
    std::size_t d = 132;
    if (!LoggerBoxFamily[t] && !isOneOf(m, {22, 25, 31, 33}))
        d = 80;
    else if (isOneOf(t, {13, 21, 25, 31}))
        d = 139;
    else if (t == 7)
        d = 160;
    else if (isOneOf(t, {23, 26, 29}))
        d = 128;
    else if (t == 33)
        d = 143;
    ranges[count++] = {61, d};

    if (t == 7)
        ranges[count++] = {165, 171};

    // These ends hold unless a branch below replaces them. For t = 6 only the end changes, to 475
    // with the old layout or 731 without it, and the start stays at 140.
    std::size_t f = 140;
    std::size_t e = 319;
    if (isOneOf(t, {0, 8, 28, 32, 34})) {
        f = 90;
        e = 149;
    } else if (isOneOf(t, {1, 30, 35})) {
        f = 90;
        e = (m == 1 && state.Firmware == 1) ? 397 : 475;
    } else if (t == 6) {
        e = state.OldLayoutModel6 ? 475 : 731;
    } else if (t == 10) {
        e = 731;
    } else if (t == 7) {
        f = 194;
        e = 399;
    } else if (isOneOf(t, {9, 14})) {
        e = 349;
    } else if (t == 19) {
        e = state.OldLayoutModel19 ? 575 : 831;
    } else if (isOneOf(t, {11, 12, 17, 18})) {
        e = 575;
    } else if (t == 20) {
        e = 1022;
    } else if (isOneOf(t, {25, 31})) {
        e = 1156;
    } else if (t == 33) {
        f = 161;
        e = 352;
    } else if (isOneOf(m, {23, 26, 29})) {
        // Reached only when no test on t matched; here the connected model m, not t, determines
        // the last register.
        e = LoggerTypeTable[m].RidLength;
    }
    ranges[count++] = {f, e};

    // All ranges are checked before a byte is read. Registers are indexed directly, so a range
    // ending at 731 needs an image of at least 732 bytes.
    for (std::size_t i = 0; i < count; ++i)
        if (ranges[i].last >= Image.size())
            return std::nullopt;

    // One CRC runs on through all ranges without restarting, so their order affects the result and
    // the registers between them are skipped.
    uint16_t crc = 0;
    for (std::size_t i = 0; i < count; ++i)
        for (std::size_t r = ranges[i].first; r <= ranges[i].last; ++r)
            crc = Crc16CcittStep(Image[r], crc);
    return crc;
}

bool StoreWordLE(std::span<uint8_t> Image, uint16_t Value, std::size_t Pos)
{
    // The size test comes first because Image.size() - 2 would wrap for an image of fewer than two
    // bytes.
    if (Image.size() < 2 || Pos > Image.size() - 2)
        return false;
    Image[Pos] = static_cast<uint8_t>(Value & 0xFF);
    Image[Pos + 1] = static_cast<uint8_t>(Value >> 8);
    return true;
}

bool StoreWordInRidReadImage(uint16_t Value, std::size_t Pos)
{
    return StoreWordLE(RecorderBase().RidReadImage, Value, Pos);
}

// The lower limit lies one day below the first valid day because a negative date-time keeps its
// time of day in the fraction: -693593.75 is still day -693593, at 18:00.
std::optional<std::array<uint8_t, 5>> DateTimeToBcd(TDateTime DateTime)
{
    // 0001-01-01 is day -693593; 10000-01-01 would be day 2958466.
    if (!std::isfinite(DateTime) || DateTime <= -693594.0 || DateTime >= 2958466.0)
        return std::nullopt;
    int y = 0, mo = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
    // One decode, so the millisecond rounding carries into minute, hour and date alike.
    DecodeDateTime(DateTime, y, mo, d, h, n, s, ms);
    // 2024-03-09 14:05 becomes the hex bytes 24 03 09 14 05; the century and the seconds are not
    // stored.
    return std::array<uint8_t, 5>{IntToBcd(static_cast<uint16_t>(y)), IntToBcd(static_cast<uint16_t>(mo)),
                                  IntToBcd(static_cast<uint16_t>(d)), IntToBcd(static_cast<uint16_t>(h)),
                                  IntToBcd(static_cast<uint16_t>(n))};
}

bool DateTimeToBcd(std::span<uint8_t> Dest, std::size_t Pos, TDateTime DateTime)
{
    if (Pos > Dest.size() || Dest.size() - Pos < 5)
        return false;
    const auto bcd = DateTimeToBcd(DateTime);
    if (!bcd)
        return false;
    std::copy(bcd->begin(), bcd->end(), Dest.begin() + static_cast<std::ptrdiff_t>(Pos));
    return true;
}

// The fields straddle byte borders, low bits first. Value1 has 14 bits; Value2 and Value3 have 11
// bits each and are doubled, so they are even and at most 4094. The hex bytes 35 02 11 01 03 01
// give Code 5, Value1 3 + 16 + 1024 = 1043, Value2 (1 + 8 + 1024) * 2 = 2066 and Value3 (1 + 64) *
// 2 = 130.
void DecodeMesPacket(TMesPacket& Packet, const std::array<uint8_t, 6>& Bytes)
{
    const unsigned b0 = Bytes[0], b1 = Bytes[1], b2 = Bytes[2], b3 = Bytes[3], b4 = Bytes[4], b5 = Bytes[5];
    std::copy(Bytes.begin(), Bytes.end(), Packet.Raw.begin());
    for (std::size_t i = 0; i < 5; ++i)
        Packet.Flags[i] = (Bytes[i] & 0x80) != 0;
    // The sixth flag is bit 5, not the top bit as in the other bytes; bits 6 and 7 of this byte
    // survive only in Raw.
    Packet.Flags[5] = (b5 & 0x20) != 0;
    Packet.Code = static_cast<uint8_t>(b0 & 0x0F);
    Packet.Value1 = static_cast<uint16_t>(((b0 >> 4) & 7) | ((b1 & 0x7F) << 3) | ((b2 & 0x0F) << 10));
    Packet.Value2 = static_cast<uint16_t>((((b2 >> 4) & 7) | ((b3 & 0x7F) << 3) | ((b4 & 1) << 10)) << 1);
    Packet.Value3 = static_cast<uint16_t>((((b4 >> 1) & 0x3F) | ((b5 & 0x1F) << 6)) << 1);
}

bool DecodeMesPacket(TMesPacket& Packet, std::span<const uint8_t> Bytes)
{
    if (Bytes.size() != 6)
        return false;
    // The copy into a std::array makes the call below choose the fixed-size overload instead of
    // this one.
    std::array<uint8_t, 6> b{};
    std::copy(Bytes.begin(), Bytes.end(), b.begin());
    DecodeMesPacket(Packet, b);
    return true;
}

void MesPacketRawToHex(const TMesPacket& Packet, QString& Text)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    Text.clear();
    Text.reserve(12);
    // The test decrements the unsigned index before use, so it runs from 5 to 0 without wrapping.
    // Raw bytes 01 to 06 give 060504030201.
    for (std::size_t i = Packet.Raw.size(); i-- > 0;) {
        Text.append(QLatin1Char(digits[Packet.Raw[i] >> 4]));
        Text.append(QLatin1Char(digits[Packet.Raw[i] & 0x0F]));
    }
}

QString MesPacketRawToHex(const TMesPacket& Packet)
{
    QString text;
    MesPacketRawToHex(Packet, text);
    return text;
}

int32_t LoadFumaroDefaultImage(std::vector<uint8_t>& Image)
{
    (void)Image;
    return 0;
}
