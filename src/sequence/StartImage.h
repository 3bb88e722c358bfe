#pragma once
// The settings image of a start: the sequence definition (NmsDefinition) translated into the
// register bytes the recorder's firmware reads, by model and firmware level of CurrentLogger.
//
// Every builder writes into the image it is given (register n at index n), so the estimate
// report can build on a copy; bytes it does not name keep their value, and a register beyond
// the image is never written. The builders read the program-wide definition without a lock:
// one recorder operation at a time, the dialogs closed.
#include "core/LoggerType.h"
#include "platform/DateTime.h"
#include "recorder/families/SettingsImageRules.h"
#include "recorder/Recorder.h"

#include <QString>
#include <array>
#include <cstdint>
#include <span>

struct TRecorder;

// The firmware levels of the encodings for a model and firmware.
struct TFirmwareLevels {
    bool A = false; // minute-form intervals and delay
    bool B = false; // absolute start time
    bool C = false; // newest interval layout
};
TFirmwareLevels FirmwareLevels(TLoggerType Model, uint8_t Firmware);
// For CurrentLogger (all false without one).
TFirmwareLevels CurrentFirmwareLevels();

// The settings-image rules of CurrentLogger's model and firmware (of model 0 at level 1 without one).
TSettingsImageLayout CurrentSettingsImageLayout();

// The current recorder takes no start delay with seconds and is started on a whole minute.
bool UsesSynchronizedStart();

// General bytes, then the interval or two-interval records and the model's extra block, by
// Recorder's layout flags and board.
// ArgosOrbital: the satellite recorder's 82 bytes of orbit records (registers 195-276); empty,
// the recorder's own stay.
void BuildSettingsImage(const TRecorder& Recorder, std::span<uint8_t> Image, uint16_t NewSequenceNumber,
                        std::span<const uint8_t> ArgosOrbital = {});
void BuildIntervalSettings(const TRecorder& Recorder, std::span<uint8_t> Image);
void BuildTwoIntervalSettings(std::span<uint8_t> Image);
void BuildVriskTxSettings(std::span<uint8_t> Image);
// The satellite recorder (model 32) from FumaroOptions: run mode (37), transmit mode, time slot,
// bulk count and BCD release time (133-142), 143-174 cleared, the tilt limits in production
// mode (175-186), latitude and longitude as IEEE singles (187-194), all little-endian; the
// orbit records at 195-276 when ArgosOrbital holds their 82 bytes, else the recorder's kept.
void BuildArgosSettings(std::span<uint8_t> Image, std::span<const uint8_t> ArgosOrbital);

// The orbit records do not ship with the program: the user puts their 82 bytes, as they are
// to be written, in this file of the program's data folder (AppPaths).
inline constexpr int ArgosOrbitalSize = 82;
inline constexpr const char* ArgosOrbitalFileName = "ArgosOrbital.bin";
struct TArgosOrbital {
    enum TStatus { Loaded, Missing, Unusable } Status = Missing;
    std::array<uint8_t, ArgosOrbitalSize> Bytes{};
    QString Path;
    QString Error; // Unusable: the file and the reason
};
TArgosOrbital LoadArgosOrbital();

// The 29 bytes of heart-rate sampling row Row (1..10) of the newer or the older table.
const std::array<uint8_t, 29>& HeartSamplingRow(bool Newer, int Row);

// Results of the delay encoders.
inline constexpr uint8_t StartDelayOk = 0;
inline constexpr uint8_t StartDelayTooEarly = 1;   // less than 2 minutes ahead, or no whole delay
inline constexpr uint8_t StartDelayBeyond45 = 2;   // "The maximum start delay for this recorder is 45 days"
inline constexpr uint8_t StartDelayOverflow = 3;   // the delay does not fit registers 62-63

struct TStartDelayResult {
    uint8_t Code = StartDelayOk;
    // Synchronised start only: the moment the start procedure waits for before it writes, as
    // an absolute time (it may lie after midnight).
    TDateTime SyncTarget = 0;
};

// Synchronised delay in whole minutes (models with UsesSynchronizedStart): registers 18-23 and
// 61-65 from Start, Now and the start margin in seconds. Registers 18-23 all come from the
// reference time R = Now + margin + the seconds that the delay leaves over.
TStartDelayResult SetStartDelayMinutes(std::span<uint8_t> Image, TDateTime Start, TDateTime Now,
                                       uint8_t MarginSeconds);
// Delay with seconds (all other models), or the absolute start for firmware of level B.
TStartDelayResult SetStartDelay(std::span<uint8_t> Image, TDateTime Start, TDateTime Now,
                                uint8_t MarginSeconds);
// A radio recorder's slot in a group start: registers 24-28 and 61-65; returns its start.
TDateTime SetGroupSlotStartTime(std::span<uint8_t> Image, uint16_t SlotMinutes, TDateTime GroupStart);
