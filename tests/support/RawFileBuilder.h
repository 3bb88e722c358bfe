#pragma once
// Raw data files (.DAD) as a download leaves them: one decimal byte per line, CR LF, the
// recorder's memory in order.
//
// Records go into the memory banks the recorder simulator lays out for the model and firmware
// (recsim's `BankLayoutFor`: a bank ends where a bank-end block starts), and each bank closes
// with the bank-end bytes that model leaves there before the next bank's records. Only models the
// simulator plays can be built this way; for anything else write the lines directly.
//
//     RawFileBuilder b(KvoBrivoNr, 12);
//     const auto counts = b.AddGeneratedMeasurements(12000, 7); // 3-byte count pairs
//     b.Write(dir.filePath("3M0123.DAD"));
#include "core/LoggerType.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "recsim/Memory.h"

class RawFileBuilder {
public:
    // One bank end in the stream: Offset is the first bank-end byte, Count bytes follow (0: the
    // bank ends without any), and the next bank's records start at Offset + Count.
    struct BankEnd {
        int64_t Offset = 0;
        int Count = 0;
    };

    // std::invalid_argument for a model the simulator does not play.
    RawFileBuilder(TLoggerType Model, uint8_t Firmware, bool Type0BurstFirmware = false);

    // Values of the bank-end bytes: the first and the second of each bank end (255, 255 at start).
    void SetBankEndValues(uint8_t First, uint8_t Second);

    // Appends one record to the current bank; a full bank is closed with its bank-end bytes
    // first. std::logic_error when the record would cross the bank's end (a bank holds whole
    // records).
    void AddRecord(std::span<const uint8_t> Bytes);
    // RecordCount records of the simulator's generated measurements (two 12-bit counts in
    // 3 bytes each) for Seed; returns the counts in order.
    std::vector<recsim::CountPair> AddGeneratedMeasurements(int RecordCount, uint64_t Seed);
    // Raw bytes straight into the stream, no bank bookkeeping (a partial record at the end).
    void AddTail(std::span<const uint8_t> Bytes);

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    // Stream offset of each record added, in order.
    const std::vector<int64_t>& RecordOffsets() const { return recordOffsets_; }
    // The bank ends the records have passed so far.
    const std::vector<BankEnd>& BankEnds() const { return bankEnds_; }
    // Stream offsets at which the banks end (the next bank starts), as the layout gives them.
    const std::vector<int64_t>& BankBoundaries() const { return boundaries_; }

    // 16-bit words low byte first, and byte runs one after the other, as records are made of.
    static std::vector<uint8_t> Words(std::initializer_list<uint16_t> W) { return WordsOf(W); }
    template <class Range> static std::vector<uint8_t> WordsOf(const Range& W) {
        std::vector<uint8_t> b;
        for (const auto w : W) {
            b.push_back(static_cast<uint8_t>(w & 0xFF));
            b.push_back(static_cast<uint8_t>((w >> 8) & 0xFF));
        }
        return b;
    }
    static std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> Parts) {
        std::vector<uint8_t> b;
        for (const auto& p : Parts)
            b.insert(b.end(), p.begin(), p.end());
        return b;
    }

    // The file; false when it cannot be written.
    bool Write(const QString& Path) const;

    // Any bytes as decimal CR LF lines.
    static bool WriteBytes(const QString& Path, std::span<const uint8_t> Bytes);
    // Any line texts (Latin-1), each followed by LineEnd.
    static bool WriteLines(const QString& Path, const QStringList& Lines, const QByteArray& LineEnd = "\r\n");

private:
    // Space before the current bank's bank-end bytes, from its first record byte.
    int64_t recordSpaceLeft() const;
    void closeBank();

    std::vector<int64_t> boundaries_;
    int firstBankEndBytes_ = 0;
    int laterBankEndBytes_ = 0;
    std::vector<uint8_t> bytes_;
    std::vector<int64_t> recordOffsets_;
    std::vector<BankEnd> bankEnds_;
    std::size_t bank_ = 0; // index of the current bank
    uint8_t firstValue_ = 255;
    uint8_t secondValue_ = 255;
};
