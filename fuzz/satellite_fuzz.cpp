// The satellite recorder's two readers of outside bytes: a downlink message from the chip's Rx
// buffer and a chip program image file.
//
// Input: one byte choosing the reader (bit 0), then the 27 buffer bytes or the file's bytes.
// Checks:
//   - a decoded downlink's payload is Length div 8 - 7 bytes and it and the two FCS bytes lie
//     inside the buffer; a length leaving no payload or running past it is refused;
//   - an image read whole holds one byte per two hexadecimal digits after column 8, never more
//     bytes than the file has characters; a refused image comes with a reason and no bytes.
#include "FuzzSupport.h"

#include "live/PtFumaro.h"

#include <QDir>

#include <algorithm>
#include <cstring>

int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzInit();
    FuzzInput in(Data, Size);
    if ((in.Byte() & 1) == 0) {
        TFumaroRxBuffer buffer{};
        const std::span<const uint8_t> got = in.Take(buffer.size());
        std::copy(got.begin(), got.end(), buffer.begin());
        TDownlinkMessage message;
        const int length = (buffer[0] << 16) | (buffer[1] << 8) | buffer[2];
        const int payload = length / 8 - 7;
        const bool fits = payload >= 0 && 8 + payload + 2 <= FumaroRxBufferSize;
        FUZZ_CHECK(DecodeDownlinkMessage(buffer, message) == fits, "a downlink decoded exactly when it fits");
        if (fits)
            FUZZ_CHECK(static_cast<int>(message.Payload.size()) == payload, "payload length");
        return 0;
    }
    ClearFuzzDir();
    const QString path = QDir(FuzzDir()).filePath(QStringLiteral("p1.c.x.PMEM"));
    const std::span<const uint8_t> file = in.Rest();
    if (!WriteFuzzFile(path, file))
        return 0;
    std::vector<uint8_t> bytes;
    QString error;
    if (ReadHexImage(path, bytes, &error)) {
        FUZZ_CHECK(bytes.size() * 2 <= file.size(), "no more bytes than hexadecimal digit pairs");
    } else {
        FUZZ_CHECK(!error.isEmpty(), "a refused image says why");
        FUZZ_CHECK(bytes.empty(), "a refused image gives no bytes");
    }
    return 0;
}

std::vector<FuzzSeed> MakeFuzzSeeds() {
    auto downlink = [](int Length, std::vector<uint8_t> Rest) {
        std::vector<uint8_t> s{0, static_cast<uint8_t>(Length >> 16), static_cast<uint8_t>(Length >> 8),
                               static_cast<uint8_t>(Length)};
        s.insert(s.end(), Rest.begin(), Rest.end());
        s.resize(1 + FumaroRxBufferSize);
        return s;
    };
    auto image = [](const char* Text) {
        std::vector<uint8_t> s{1};
        s.insert(s.end(), Text, Text + std::strlen(Text));
        return s;
    };
    std::vector<FuzzSeed> seeds;
    // 9 payload bytes: (9 + 7) * 8 bits; address 0x0000012, service 3, type 1.
    seeds.push_back({"downlink-type1", downlink(128, {0x00, 0x00, 0x01, 0x23, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xAB, 0xCD})});
    seeds.push_back({"downlink-no-payload", downlink(40, {})});
    seeds.push_back({"downlink-past-the-buffer", downlink(8 * 25, {})});
    seeds.push_back({"image-two-lines", image("@0000000 0A1B2C\r\n@0000003 FF00\r\n")});
    seeds.push_back({"image-odd-digit", image("@0000000 ABC\r\n")});
    seeds.push_back({"image-bad-character", image("@0000000 0G\r\n")});
    return seeds;
}
