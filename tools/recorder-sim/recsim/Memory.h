#pragma once
// Measurement memory made from known counts, laid into the recorder's memory banks with the
// bytes each bank ends with, and the data address that tells the PC how much of it is used.
#include "recsim/ModelFacts.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace recsim {

// One 3-byte record: two 12-bit counts (the first is the temperature count of a model-2
// recorder, the second its pressure count).
struct CountPair {
    uint16_t first = 0;
    uint16_t second = 0;
    bool operator==(const CountPair&) const = default;
};

// b0 = first low byte, b1 = second low byte, b2 = first high nibble | second high nibble << 4.
std::array<uint8_t, 3> PackCountPair(CountPair pair);

// Where a recorder's memory banks end and how many bytes close each: a bank holds whole
// records up to its bank-end bytes, and the next bank's records start at the boundary. The
// conversion skips these bytes bank by bank, so a memory laid out this way stays aligned
// however far a download reads. By model and memory map (the bank steps of the raw data
// reader); the boundaries are where the download's bank-end blocks start (LayoutFor).
struct BankLayout {
    // Stream offsets at which each bank ends and the next begins, ascending; empty: the memory
    // is one stream. Past the last one the memory runs on as one stream.
    std::vector<int64_t> boundaries;
    int firstEndBytes = 0; // bytes closing bank 1
    int laterEndBytes = 0; // bytes closing every later bank
    // The reader skips as many bytes as the records leave before each boundary (the logic and
    // sound recorders, model 18); the two counts above are then the most.
    bool endBytesByRecords = false;
    int EndBytes(std::size_t bank) const { return bank == 0 ? firstEndBytes : laterEndBytes; }
};

// Every bank's record space is a whole number of recordSize-byte records.
bool HoldsWholeRecords(const BankLayout& layout, int recordSize);

// The value of a bank-end byte as a recorder leaves it: flash never written.
inline constexpr uint8_t kBankEndValue = 0xFF;

// The banks of a model at a firmware (type0Burst: model 0 running its burst firmware).
BankLayout BankLayoutFor(const ModelFacts& facts, int firmware, bool type0Burst = false);

// Memory as the recorder writes it: each record into the current bank, a full bank closed by
// its bank-end bytes before the next record.
class MemoryWriter {
public:
    explicit MemoryWriter(BankLayout layout, uint8_t bankEndValue = kBankEndValue);
    // Appends one record and returns its offset; a full bank is closed first. Throws
    // std::logic_error when the record would cross the bank's end (a bank holds whole records).
    int64_t AddRecord(std::span<const uint8_t> record);
    // Record bytes that still fit in the current bank (INT64_MAX past the last boundary).
    int64_t SpaceLeft() const;
    // Closes the current bank: its bank-end bytes follow.
    void CloseBank();
    // Raw bytes, no bank bookkeeping (a cut record at the end).
    void Append(std::span<const uint8_t> bytes);

    std::vector<uint8_t>& Bytes() { return bytes_; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::size_t Bank() const { return bank_; }

private:
    BankLayout layout_;
    uint8_t endValue_;
    std::vector<uint8_t> bytes_;
    std::size_t bank_ = 0;
};

// Lays 3-byte records from nextRecord into a memory of exactly byteCount bytes: banks closed
// by their bank-end bytes, the last record (or bank end) cut where the memory ends. Returns
// the bytes; recordsWhole receives the number of whole records in them.
std::vector<uint8_t> LayRecords(const BankLayout& layout, uint32_t byteCount,
                                const std::function<std::array<uint8_t, 3>()>& nextRecord,
                                std::size_t& recordsWhole);

struct GeneratedMemory {
    std::vector<uint8_t> bytes;    // byteCount bytes of memory
    std::vector<CountPair> counts; // the whole records in it, in order; a byteCount that ends
                                   // inside a record ends with the first bytes of one more
};

// Records of two slowly wandering 12-bit counts (1..4094), the same for the same seed on
// every platform, one after the other with no bank ends.
GeneratedMemory GenerateMeasurements(uint32_t byteCount, uint64_t seed);
// The same counts as the recorder holds them: laid into the banks of the model at the
// firmware (BankLayoutFor). What the measuring preset's memory is. A model whose banks do not
// hold whole 3-byte records (its records have another size) gets them as one stream.
GeneratedMemory GenerateMeasurements(const ModelFacts& facts, int firmware, uint32_t byteCount, uint64_t seed);

// Data address (E, P, A) of a banked-memory recorder (RAM and ID registers 48-50) at which the
// PC's banked measurement count gives byteCount used bytes. Nullopt for the models that count
// their memory another way (15, 23, 25, 26, 29, 31, 32, 33) and for counts beyond 32 banks.
std::optional<std::array<uint8_t, 3>> DataAddressFor(const ModelFacts& facts, int firmware, uint32_t byteCount);

} // namespace recsim
