#pragma once
// Names of the ID-memory and RAM registers, as the register dumps print them. A table is
// indexed by register number; index 0 stands for no register and stays empty, and a register
// no rule names keeps an empty name.
//
// Fixed names carry trailing blanks to a common width (9 for the ID memory, 10 for the RAM),
// so the dump columns line up; names made by rule (constant families, numbered and range
// names) carry none.
//
// The builders are pure: MakeIdRegisterNames / MakeRamRegisterNames take everything they
// depend on as arguments. The no-argument forms read the current recorder, store the table in
// the program-wide RegisterNames (whichever ran last defines it) and return it, so a caller
// can keep its own copy instead of sharing the program-wide one.
#include "core/LoggerType.h"

#include <QString>
#include <cstdint>
#include <vector>

using TRegisterNames = std::vector<QString>;

// The last table built; empty until a builder runs.
extern TRegisterNames RegisterNames;

// Firmware-derived facts of the connected recorder that change the ID-memory map.
struct TRegisterNameFlags {
    bool Type0BurstFirmware = false;   // model 0 with firmware 22 or more
    bool MagBinTempCorrection = false; // model 19: magnetic bin-temperature constants present
    bool AccBinTempCorrection = false; // model 19: acceleration bin-temperature constants present
};

// The flags for a recorder: burst firmware for model 0 from level 22; both bin-temperature
// flags from level 5, the magnetic one alone at level 4 from serial number 535.
TRegisterNameFlags RegisterNameFlagsFor(TLoggerType model, uint8_t firmware, uint32_t serialNumber);

// RidLength + 1 names for the model (a model of length 0 gives index 0 only).
TRegisterNames MakeIdRegisterNames(TLoggerType model, uint8_t firmware, const TRegisterNameFlags& flags);
// RamLength + 1 names for the model.
TRegisterNames MakeRamRegisterNames(TLoggerType model, uint8_t firmware);

// For CurrentLogger (model, Firmware, serial number; burst flag from the connect sequence).
// AppError when CurrentLogger does not exist.
TRegisterNames BuildIdRegisterNames();
TRegisterNames BuildRamRegisterNames();
// Empties RegisterNames (the main window does this when it closes).
void ClearRegisterNames();

// Name generators writing consecutive registers from FirstReg; a register beyond the table
// is skipped. Numbers are decimal without padding.
// Prefix_C<i>_<j>, i = FirstConst..5, j = 0..9.
void AddConstRegNames(TRegisterNames& Names, const QString& Prefix, int FirstReg, int FirstConst);
// The same for i = FirstConst..LastConst; nothing when LastConst < FirstConst.
void AddConstRegNamesRange(TRegisterNames& Names, const QString& Prefix, int FirstReg, int FirstConst,
                           int LastConst);
// The same with j = 0..LastByte.
void AddConstRegNamesSized(TRegisterNames& Names, const QString& Prefix, int FirstReg, int FirstConst,
                           int LastConst, int LastByte);
// Prefix0 .. Prefix<Count-1>.
void AddNumberedRegNames(TRegisterNames& Names, const QString& Prefix, int FirstReg, int Count);
// Prefix_min_L, Prefix_min_H, Prefix_max_L, Prefix_max_H.
void AddRangeRegNames(TRegisterNames& Names, const QString& Prefix, int FirstReg);
