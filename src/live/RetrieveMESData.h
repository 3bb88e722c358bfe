#pragma once
// The MES packets the acoustic transmitter stored, read over the serial port with its pack
// protocol (start 0x2A, acknowledge 0x55, resend 0x33, end 0xCC; packs of 256 data bytes, a
// sequence number and a CRC-16 high byte first), split into 6-byte records and written as the
// ".DAM" (one decimal byte per line) and ".MES" (12 hexadecimal digits per line) files.
//
// Only what arrived is written: no pack leaves every file as it was; an incomplete transfer
// writes the whole records received and says so.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

inline constexpr int MesPackSize = 259;
inline constexpr int MesPackDataBytes = 256;
inline constexpr int MesMaxPacks = 341;
inline constexpr uint8_t MesStartByte = 0x2A;
inline constexpr uint8_t MesAckByte = 0x55;
inline constexpr uint8_t MesResendByte = 0x33;
inline constexpr uint8_t MesEndByte = 0xCC;
// Reads of one pack before the transfer is given up.
inline constexpr int MesPackReads = 5;

using TMesPack = std::array<uint8_t, MesPackSize>;
using TMesRecord = std::array<uint8_t, 6>;

// The serial port as the transfer uses it.
class IMesPort {
public:
    virtual ~IMesPort() = default;
    virtual void Purge() = 0;
    virtual bool Write(uint8_t Byte) = 0;
    // Up to Data.size() bytes within the port's time-outs; the count read.
    virtual std::size_t Read(std::span<uint8_t> Data) = 0;
};

// The command layer's serial port (Form2).
class TForm2MesPort final : public IMesPort {
public:
    void Purge() override;
    bool Write(uint8_t Byte) override;
    std::size_t Read(std::span<uint8_t> Data) override;
};

// Packs for ByteCount data bytes: ceiling(ByteCount / 256), at most 341.
int MesPacksFor(int32_t ByteCount);
// A pack read of BytesRead bytes is the pack PackCount: 259 bytes, sequence number
// (PackCount + 171) mod 256, CRC-16 of the data bytes matching.
bool CheckMesPack(std::span<const uint8_t, MesPackSize> Pack, int BytesRead, int PackCount);

struct TMesTransfer {
    bool Started = false; // the recorder echoed the start byte
    int PacksExpected = 0;
    int PacksReceived = 0;
    bool Cancelled = false;
    bool Complete() const { return Started && PacksReceived == PacksExpected; }
};

class TRetrieveMESData {
public:
    explicit TRetrieveMESData(IMesPort& Port);

    // Runs the transfer for ByteCount bytes. Progress (packs received, expected) after each
    // pack; Cancelled (checked between reads; the caller's Delay.Abort also ends a pending
    // read) ends it with 0xCC.
    TMesTransfer ReceivePacks(int32_t ByteCount, const std::function<void(int, int)>& Progress = {},
                              const std::function<bool()>& Cancelled = {});

    // The records of the packs received: at most MesCount, and only whole ones. The data
    // stream is the packs' data bytes in order, pack 85 without its first.
    std::vector<TMesRecord> Records(int32_t MesCount) const;
    const std::vector<TMesPack>& Packs() const { return packs_; }

private:
    IMesPort& port_;
    std::vector<TMesPack> packs_;
};

// The ".DAM" and ".MES" beside the measurement file (its extension replaced), each replaced
// only when written whole. False with Error (file and reason) otherwise.
bool WriteMesFiles(const std::vector<TMesRecord>& Records, const QString& MidFileName, QString& Error);

// The text the command ends with: "Done" when complete, else what went wrong.
QString MesTransferOutcome(const TMesTransfer& T);
