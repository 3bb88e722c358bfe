/*
 * Computes the ID-memory CRC over register ranges picked by model and firmware, and converts
 * numbers to and from packed BCD and the recorder's hour code. RidCrc feeds its ranges one after
 * another into a single running CRC, so their order and limits are part of the result. StoreRidCrc
 * writes that result into the same image, so it has to run after a change to a covered register.
 */
#include "recsim/Checks.h"

#include "recsim/ModelFacts.h"

namespace recsim {

// The byte enters at the top of the CRC. From crc 0, byte 0x01 becomes 0x0100, seven shifts bring
// it to 0x8000, and the eighth folds in the polynomial and gives 0x1021.
uint16_t Crc16Xmodem(uint16_t crc, uint8_t byte) {
    crc = static_cast<uint16_t>(crc ^ (byte << 8));
    for (int i = 0; i < 8; ++i)
        crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    return crc;
}

namespace {

bool InBoxFamily(int t) {
    return (t >= 2 && t <= 7) || (t >= 9 && t <= 24) || t == 26 || t == 27 || t == 29;
}
bool MoorlinLayout(int t) { return t == 0 || t == 1 || t == 8 || t == 30 || t == 35; }

int RidLengthOf(int t) {
    const ModelFacts* f = FindModel(t);
    return f ? f->ridLength : 0;
}

} // namespace

uint16_t RidCrc(std::span<const uint8_t> image, int model, int firmware) {
    const int t = model; // the recorder's own model is also the current one
    uint16_t crc = 0;
    auto range = [&](int from, int to) {
        for (int r = from; r <= to && r < static_cast<int>(image.size()); ++r)
            crc = Crc16Xmodem(crc, image[static_cast<std::size_t>(r)]);
    };
    // No model's ranges touch registers 16..53, so those can change without a new CRC.
    range(1, 15);
    if (MoorlinLayout(t))
        range(54, 56);
    int d = 80;
    if (InBoxFamily(t) || t == 25 || t == 31 || t == 33) {
        if (t == 13 || t == 21 || t == 25 || t == 31)
            d = 139;
        else if (t == 7)
            d = 160;
        else if (t == 23 || t == 26 || t == 29)
            d = 128;
        else if (t == 33)
            d = 143;
        else
            d = 132;
    }
    range(61, d);
    if (t == 7)
        range(165, 171);
    int from = 140;
    int to = 319;
    switch (t) {
    case 0: case 8: case 28: case 32: case 34: from = 90; to = 149; break;
    case 1: case 30: case 35: from = 90; to = (t == 1 && firmware == 1) ? 397 : 475; break;
    case 6: to = firmware < 8 ? 475 : 731; break;
    case 10: to = 731; break;
    case 7: from = 194; to = 399; break;
    case 9: case 14: to = 349; break;
    case 19: to = firmware < 5 ? 575 : 831; break;
    case 11: case 12: case 17: case 18: to = 575; break;
    case 20: to = 1022; break;
    case 25: case 31: to = 1156; break;
    case 33: from = 161; to = 352; break;
    case 23: case 26: case 29: to = RidLengthOf(t); break;
    default: break;
    }
    range(from, to);
    return crc;
}

void StoreRidCrc(std::span<uint8_t> image, int model, int firmware) {
    const ModelFacts* f = FindModel(model);
    // Both CRC bytes must fit: for an unknown model, or an image without register crcPos + 1,
    // nothing is written.
    if (!f || static_cast<std::size_t>(f->crcPos) + 1 >= image.size())
        return;
    const uint16_t crc = RidCrc(image, model, firmware);
    image[f->crcPos] = static_cast<uint8_t>(crc & 0xFF);
    image[f->crcPos + 1u] = static_cast<uint8_t>(crc >> 8);
}

uint8_t ToBcd(int value) {
    if (value < 0)
        value = -value;
    // 2023 becomes 23 and then 0x23; a sign has been dropped before.
    value %= 100;
    return static_cast<uint8_t>(((value / 10) << 4) | (value % 10));
}

int FromBcd(uint8_t bcd) { return (bcd >> 4) * 10 + (bcd & 0x0F); }

uint8_t Hour24To12Code(int hour) {
    if (hour == 0)
        return 12;
    if (hour == 12)
        return 32;
    // Afternoon hours are the 12-hour number plus 20: 15 is 3 pm and gives 23.
    if (hour >= 13 && hour <= 23)
        return static_cast<uint8_t>(hour + 8);
    return static_cast<uint8_t>(hour);
}

int Hour12CodeTo24(int code) {
    if (code == 12)
        return 0;
    if (code == 32)
        return 12;
    if (code >= 21 && code <= 31)
        return code - 8;
    return code;
}

} // namespace recsim
