#pragma once
// How a recorder cuts its measurement memory into download blocks (command 7), and the two
// block checks. The block lengths frame the stream: block 1 carries the map's first-block
// length, each listed bank-end block of a bank map 255 bytes, every other block 256; memory
// past its end reads as 0xFF.
#include "recsim/ModelFacts.h"

#include <cstdint>
#include <span>
#include <vector>

namespace recsim {

enum class BlockMap { Type15, HeartRate, Linear, Bank32K, Bank64K };

struct BlockInfo {
    int64_t offset = 0;  // stream offset of the block's first data byte
    int length = 0;      // data bytes
    uint8_t number = 0;  // the number byte sent after the data
    bool bankEnd = false;
    bool header = false; // heart-rate map: the first data byte is the bank header the recorder
                         // keeps in memory (the PC drops it)
};

struct BlockLayout {
    BlockMap map = BlockMap::Bank32K;
    int firstLength = 0;     // data bytes of block 1
    uint8_t startNumber = 0; // number byte of block 1
    int bankEndFirst = 0;    // index (from 1) of the first bank-end block; 0: none
    int bankEndSpacing = 1;  // blocks from one bank end to the next
    int bankEndCount = 0;    // bank-end blocks in all
    int bankEndLength = 256; // data bytes of a bank-end block
    bool numberRestarts = false; // the number byte restarts at bankEndNumber on a bank end
    uint8_t bankEndNumber = 0;
    bool crc = false;        // CRC-16 trailer (2 bytes) instead of the check byte

    int TrailerLength() const { return crc ? 3 : 2; } // number byte + check
    bool IsBankEnd(int index) const;
    BlockInfo Block(int index) const; // index >= 1
};

// The layout a recorder of this model uses at this firmware.
BlockLayout LayoutFor(const ModelFacts& facts, int firmware);

// The shorter ID memory of older firmware (models 1, 6, 19); 0 when the recorder has none.
uint16_t OldRidLength(int model, int firmware);

// CRC-8 table entry, polynomial 0x07, not reflected, from 0.
uint8_t Crc8TableEntry(uint8_t byte);
// Check byte of a block: the first data byte, then each further byte's table entry xored in.
uint8_t BlockCheckByte(std::span<const uint8_t> data);
// CRC-16, polynomial 0x8005, initial 0, not reflected, no final xor.
uint16_t BlockCrc16(std::span<const uint8_t> data);

// Block index of the download as it goes on the wire: data, number byte, check byte or CRC
// (high byte first).
std::vector<uint8_t> BlockBytes(const BlockLayout& layout, int index, std::span<const uint8_t> memory);

} // namespace recsim
