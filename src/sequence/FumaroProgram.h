#pragma once
// The satellite recorder's chip program, written before a start in its normal run mode. The
// device operations that build and store it register themselves; without them such a start is
// refused before any command.
#include <array>
#include <cstdint>
#include <vector>

class IFumaroProgram {
public:
    virtual ~IFumaroProgram() = default;
    // The 6-byte program header and the program image; false when they cannot be built.
    virtual bool BuildArticProgramImage(std::array<uint8_t, 6>& Header, std::vector<uint8_t>& Program) = 0;
    // Writes the program and reads it back; true only when both agree.
    virtual bool StoreArticProgram(const std::vector<uint8_t>& Program) = 0;
};

// Null: none registered.
void SetFumaroProgram(IFumaroProgram* Program);
IFumaroProgram* FumaroProgram();
