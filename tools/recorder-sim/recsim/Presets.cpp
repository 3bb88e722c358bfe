/*
 * Turns a preset and its options into the starting state of a simulated recorder: ID registers,
 * RAM, measurement memory and clock. MakeRecorder writes the identity first, then for a measuring
 * recorder the memory with its calibration, schedule and data address, and closes the ID memory
 * with its CRC. Calibrated memory comes from generators fed with the options and a seed, so
 * CalibratedValues can run them again and return the physical values that belong to it. The GPS
 * recorder differs: a scenario, not a byte count, decides how long its memory is.
 */
#include "recsim/Presets.h"

#include "recsim/Checks.h"
#include "recsim/Ctd.h"
#include "recsim/FumaroMemory.h"
#include "recsim/HeartMemory.h"
#include "recsim/InnerTemp.h"
#include "recsim/LightMemory.h"
#include "recsim/LoadMemory.h"
#include "recsim/SoundMemory.h"
#include "recsim/Memory.h"
#include "recsim/TdMemory.h"
#include "recsim/ThreeAxis.h"
#include "recsim/TiltCompass.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace recsim {

namespace {

// The firmware of a preset recorder.
uint8_t FirmwareOf(const PresetOptions& options) {
    // The default 14 meets the firmware limits of both model-2 variants checked below, 11 for
    // temperature-only and 13 for interval pairs.
    return options.firmware.value_or(14);
}

bool IsHeartModel(int model) { return model == 23 || model == 26 || model == 29; }

// The heart-rate recorders' channel byte N: bursts every N measurements (0: heart records only).
int HeartBurstN(const PresetOptions& options) { return options.pairChannel.value_or(3); }

// Shared by CalibratedValues and MakeRecorder, so the expected values and the memory bytes come
// from one set of arguments.
HeartMemory HeartMemoryOf(const PresetOptions& options, uint32_t bytes) {
    return GenerateHeartMemory(HeartFormatOf(options.model, FirmwareOf(options)), HeartBurstN(options), bytes,
                               options.seed);
}

// Rejects option combinations the generators have no memory for, by throwing
// std::invalid_argument. Each group of models returns once its own rules are met, so a check
// further down applies only to the models that got that far, and the order of the blocks matters.
void CheckCalibrated(const PresetOptions& options) {
    if (!options.gpsProgram.empty() && options.model != 7)
        throw std::invalid_argument("a GPS program is made for model 7 only");
    // Models 6 and 10 leave here, so the checks below do not see them.
    if (options.model == 6 || options.model == 10) {
        if (options.pairChannel || options.temperatureOnly)
            throw std::invalid_argument("the CTD keeps no temperature-only records");
        return;
    }
    if (options.conductivityVariant && options.model != 6 && options.model != 25)
        throw std::invalid_argument("the temperature-and-conductivity variant is made for models 6 and 25");
    if (options.model == 13 || options.model == 21 || options.model == 25) {
        if (options.pairChannel || options.temperatureOnly)
            throw std::invalid_argument("the sound recorders' calibrated memory holds full records only");
        return;
    }
    if (IsHeartModel(options.model)) {
        if (options.temperatureOnly)
            throw std::invalid_argument("the heart-rate recorders keep no temperature-only variant");
        return;
    }
    // No return here: model 7 without a byte count goes on to the next block, which also refuses
    // pairs and the temperature-only variant.
    if (options.model == 7 && options.memoryBytes)
        throw std::invalid_argument("the GPS recorder's calibrated memory is as long as its scenario");
    if (IsThreeAxisModel(options.model) || IsTiltCompassModel(options.model) || IsInnerTempModel(options.model) ||
        options.model == 31 || options.model == 22 || options.model == 32 || options.model == 35 || options.model == 7) {
        if (options.pairChannel || options.temperatureOnly)
            throw std::invalid_argument(
                "the tilt, compass and 3-axis recorders' calibrated memory holds full records only");
        return;
    }
    // The groups above have returned by now, so the rules after this one are for model 2 alone.
    if (options.model != 2)
        throw std::invalid_argument(
            "calibrated memory is made for models 1, 2, 6, 7, 8, 10 to 14, 17 to 23, 25, 26, 29, 30, 31, 32 and 35, not model " +
            std::to_string(options.model));
    if (options.pairChannel && FirmwareOf(options) < 13)
        throw std::invalid_argument("temperature-only pairs need firmware 13 or later");
    if (options.temperatureOnly && options.pairChannel)
        throw std::invalid_argument("the temperature-only variant keeps no interval pairs");
    if (options.temperatureOnly && FirmwareOf(options) < 11)
        throw std::invalid_argument("the temperature-only variant needs firmware 11 or later");
}

} // namespace

// Chooses the sequence settings for calibrated memory. CalibratedValues and MakeRecorder both take
// them from here, which keeps the generated records and the registers describing them in step.
CalibratedSequence CalibratedSequenceFor(const PresetOptions& options) {
    CalibratedSequence s;
    const int fw = FirmwareOf(options);
    s.temperatureOnly = options.temperatureOnly;
    // The 3-axis memory holds full records only: no channel flags.
    if (options.temperatureOnly || IsThreeAxisModel(options.model) || IsTiltCompassModel(options.model) ||
        IsInnerTempModel(options.model) || options.model == 22 || options.model == 31 || options.model == 32 ||
        options.model == 35 || IsHeartModel(options.model))
        return s;
    // A channel byte given by the caller wins. Otherwise model 2 gets 3 at firmware 13 to 15 and 1
    // from 16 on; at the default firmware 14 that is 3. Below 13, and for other models, the byte
    // stays unset.
    if (options.pairChannel)
        s.channelByte = options.pairChannel;
    else if (fw >= 13 && options.model == 2)
        s.channelByte = fw < 16 ? 3 : 1;
    return s;
}

// Builds the acquisition scenario for model 7. The settings before the program test are the
// complete default scenario; a named program then replaces the measurement count, the interval
// types and the list of fixes.
GpsScenario CalibratedGpsScenario(const PresetOptions& options) {
    if (options.model != 7)
        throw std::invalid_argument("a GPS scenario is made for model 7 only");
    // Also refuses a byte count, since the scenario fixes the length.
    CheckCalibrated(options);
    GpsScenario sc;
    sc.firmware = FirmwareOf(options);
    // 240 measurements 30 minutes apart span 7200 minutes, five days.
    sc.measurements = 240;
    sc.intervalMinutes = 30;
    sc.everyNth = 3;
    auto fix = [](double lat, bool north, double lon, bool east) {
        GpsFix f;
        f.latitudeMinutes = lat;
        f.north = north;
        f.longitudeMinutes = lon;
        f.east = east;
        return f;
    };
    GpsFix none;
    none.codes = false;
    // The copies are taken before any fault is set, so sync, parity and weak each differ from the
    // good fix in one respect only.
    GpsFix sync = fix(600, true, 1200, true), parity = sync, weak = sync;
    sync.syncFault = true;
    parity.parityFault = true;
    weak.hrs = 50;
    sc.fixes = {fix(2000, true, 3000, true), none, fix(1234.5, false, 4321, true), sync,
                fix(100, true, 5000, false), parity, fix(2500, false, 100, false), weak};
    const std::string& program = options.gpsProgram;
    // Returns with no interval types set, so the default scenario rests on intervalMinutes and
    // everyNth alone.
    if (program.empty() || program == "secondary")
        return sc;
    // Takes the fix by value: a, b and c stay unflagged and can be used again in the same list.
    auto flagged = [](GpsFix f) {
        f.flagged = true;
        return f;
    };
    auto withSecondary = [](GpsFix f) {
        f.secondary = true;
        return f;
    };
    const GpsFix a = fix(2000, true, 3000, true), b = fix(1234.5, false, 4321, true), c = fix(100, true, 5000, false);
    GpsIntervalType t;
    // Longer than the 120 measurements of a program, so a type that keeps this count never
    // finishes its run. Only primary keeps it; the other programs set a short one.
    t.count = 60000;
    if (program == "primary") {
        // GPS first in every slot, every 3rd slot with codes adds the half-minute triple.
        sc.measurements = 120;
        t.seconds = 1800;
        t.gpsPrimary = true;
        t.everyNth = 3;
        sc.types = {t};
        sc.fixes = {a, none, b, sync, c, none, none, a, parity, b, none, c, weak, a};
    } else if (program == "swap") {
        // Runs of 8; a flagged acquisition swaps GPS primary and secondary once a run, and the
        // type keeps the swapped role into its next run.
        sc.measurements = 120;
        t.seconds = 1800;
        t.count = 8;
        t.everyNth = 2;
        t.afterGood = 1;
        sc.types = {t};
        sc.fixes = {a, flagged(b), flagged(c), none, flagged(a), b, flagged(c), none, a, flagged(b), c};
    } else if (program == "sixty") {
        // One-minute types: GPS secondary every 2nd slot, then GPS primary; secondary windows take a
        // minute more.
        sc.measurements = 120;
        t.seconds = 60;
        t.count = 10;
        t.everyNth = 2;
        // Copied after t is filled in, so p inherits the 60 seconds and the count of 10 and
        // changes only its role and everyNth.
        GpsIntervalType p = t;
        p.gpsPrimary = true;
        p.everyNth = 0;
        sc.types = {t, p};
        // Type numbers count from 1 in the order of sc.types. Fourteen runs of 10 make 140 slots,
        // enough for the 120 measurements.
        sc.cycle = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2};
        // A secondary acquisition that brings no codes, unlike none, which is not marked as
        // secondary.
        GpsFix second = withSecondary(b);
        second.codes = false;
        sc.fixes = {withSecondary(a), a, second, none, withSecondary(c), b, withSecondary(a), none,
                    withSecondary(b), c, withSecondary(a)};
    } else if (program == "stdi") {
        // The special interval after a flagged acquisition: always in type 1 (10 minutes, GPS
        // secondary every 2nd, runs of 6), once a run in type 2 (an hour, GPS primary, runs of 4,
        // its STDI time correction 0:30 and count 1); three measurements 20 s apart.
        sc.measurements = 120;
        t.seconds = 600;
        t.count = 6;
        t.everyNth = 2;
        t.stdi = true;
        // Starts from the defaults and not from t, so nothing carries over from type 1 and the
        // fields type 2 needs are set one by one.
        GpsIntervalType p;
        p.seconds = 3600;
        p.count = 4;
        p.everyNth = 0;
        p.gpsPrimary = true;
        p.stdi = true;
        p.stdiOnce = true;
        p.corrMinutes = 30;
        p.corrCount = 1;
        sc.types = {t, p};
        sc.cycle = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2};
        sc.stdiSeconds = 20;
        sc.stdiCount = 3;
        sc.fixes = {flagged(a), b, none, flagged(c), flagged(a), flagged(b), none, flagged(c), a, flagged(b)};
    } else {
        // Names are matched exactly, so a different spelling or case ends here and not in the
        // default scenario.
        throw std::invalid_argument("no GPS program \"" + program + "\" (secondary, primary, swap, sixty, stdi)");
    }
    return sc;
}

GpsMemory CalibratedGpsMemory(const PresetOptions& options) { return GenerateGpsMemory(CalibratedGpsScenario(options)); }

// Returns the physical values behind a calibrated memory by generating it again with the same
// options and dropping the bytes. The model branches, default length and seed have to match those
// in MakeRecorder; change a generator's arguments in one place only and the values no longer
// belong to the recorder's memory.
std::vector<PhysicalValue> CalibratedValues(const PresetOptions& options) {
    CheckCalibrated(options);
    std::vector<PhysicalValue> values;
    // The GPS generator reports its own value type, so the number, temperature and pressure are
    // copied over and the other fields keep their defaults.
    if (options.model == 7) {
        for (const GpsKnownValue& v : CalibratedGpsMemory(options).values)
            values.push_back({.number = v.number, .celsius = v.celsius, .bar = v.bar});
        return values;
    }
    if (options.model == 25) {
        GenerateMoorlinCtdMemory(options.memoryBytes.value_or(kMeasuringBytes), options.seed, &values,
                                 FirmwareOf(options), options.conductivityVariant);
        return values;
    }
    if (options.model == 13 || options.model == 21)
        return GenerateSoundMemory(options.model, FirmwareOf(options), options.memoryBytes.value_or(kMeasuringBytes),
                                   options.seed)
            .values;
    // From here on the length falls back to kMeasuringBytes, the same default MakeRecorder uses.
    if (IsHeartModel(options.model))
        return HeartMemoryOf(options, options.memoryBytes.value_or(kMeasuringBytes)).values;
    if (options.model == 10)
        GenerateLogicCtdMemory(FirmwareOf(options), options.memoryBytes.value_or(kMeasuringBytes), options.seed,
                               &values);
    else if (options.model == 6)
        GenerateCtdMemory(FirmwareOf(options), options.memoryBytes.value_or(kMeasuringBytes), options.seed,
                          &values, options.pendingConductivity, options.conductivityVariant);
    else if (IsThreeAxisModel(options.model))
        GenerateThreeAxisMemory(options.model, FirmwareOf(options),
                                options.memoryBytes.value_or(kMeasuringBytes), options.seed, &values);
    else if (IsTiltCompassModel(options.model))
        GenerateTiltMemory(options.model, FirmwareOf(options), options.memoryBytes.value_or(kMeasuringBytes),
                           options.seed, &values);
    else if (IsInnerTempModel(options.model))
        GenerateInnerTempMemory(options.model, FirmwareOf(options), options.serial.value_or(1234),
                                options.memoryBytes.value_or(kMeasuringBytes), options.seed, &values);
    else if (options.model == 31)
        GenerateTdMemory(options.memoryBytes.value_or(kMeasuringBytes), options.seed, &values);
    else if (options.model == 22)
        GenerateLightMemory(FirmwareOf(options), options.memoryBytes.value_or(kMeasuringBytes), options.seed, &values);
    else if (options.model == 32)
        GenerateFumaroMemory(options.memoryBytes.value_or(kMeasuringBytes), options.seed, &values);
    else if (options.model == 35)
        GenerateLoadMemory(FirmwareOf(options), options.memoryBytes.value_or(kMeasuringBytes), options.seed, &values);
    else
        GenerateCalibratedMemory(FirmwareOf(options), options.memoryBytes.value_or(kMeasuringBytes),
                                 options.seed, CalibratedSequenceFor(options), &values);
    return values;
}

// Exact, case-sensitive match; an unknown or empty name gives nullopt and leaves the error to the
// caller.
std::optional<Preset> ParsePreset(const std::string& name) {
    if (name == "idle")
        return Preset::Idle;
    if (name == "measuring")
        return Preset::Measuring;
    if (name == "wrong-model")
        return Preset::WrongModel;
    if (name == "silent")
        return Preset::Silent;
    return std::nullopt;
}

// Writes the registers a start leaves behind for one measurement every 60 seconds. How that minute
// is spelled depends on the model's layout and firmware, so the branches below write different
// registers for the same interval.
void WriteStartSchedule(std::span<uint8_t> rid, const ModelFacts& facts, int firmware) {
    // Registers past the end of a short ID memory are skipped silently, and a value keeps its low
    // byte only.
    auto put = [&](int reg, int value) {
        if (static_cast<std::size_t>(reg) < rid.size())
            rid[static_cast<std::size_t>(reg)] = static_cast<uint8_t>(value);
    };
    // The start's initiation time, day, month, two-digit year, second, minute, hour: midnight of
    // 1 January 2000, well before the preset's clock, so every measurement lies before it.
    for (const auto& [reg, value] :
         std::initializer_list<std::pair<int, int>>{{18, 1}, {19, 1}, {20, 0}, {21, 0}, {22, 0}, {23, 0}})
        put(reg, value);
    // Fits the low byte: 100 is written as 100 and 0.
    constexpr int count = 100;
    if (facts.moorlinLayout) {
        // Both records of the two-interval cycle alike: flag 2 (minutes), hours (low, high),
        // minutes, seconds, count (low, high).
        for (const int base : {66, 74}) {
            // The records start eight registers apart and fill seven each, 66 to 72 and 74 to 80.
            put(base, 2);
            put(base + 1, 0);
            put(base + 2, 0);
            put(base + 3, 1);
            put(base + 4, 0);
            put(base + 5, count & 0xFF);
            put(base + 6, count >> 8);
        }
        // The single-interval registers below overlap the first record, so this layout must not go
        // on.
        return;
    }
    put(66, 0);
    // The word of seconds is tested first, because a model can meet both levels. At firmware 14,
    // model 23 (levels 1 and 1) gets seconds, model 4 (11 and 255) gets minutes, and model 2 (255
    // and 255) gets the older form with hours.
    if (firmware >= facts.wordIntervalMinFirmware) {
        // A word of seconds.
        put(67, 60);
        put(68, 0);
    } else if (firmware >= facts.firmwareMinA) {
        // A word of minutes, then the seconds at 70 (69 is the channel byte).
        put(67, 1);
        put(68, 0);
        put(70, 0);
    } else {
        // Hours, the channel byte, minutes, seconds.
        put(67, 0);
        put(69, 1);
        put(70, 0);
    }
    // The count lies in the same two registers in the three single-interval forms.
    put(71, count & 0xFF);
    put(72, count >> 8);
}

// Where a recorder's clock stands until a caller sets it.
constexpr ClockValue kPresetClock{2024, 1, 1, 0, 0, 0};

// Gives the date 84 days, twelve weeks, before the clock's date. The time fields are not carried
// over.
ClockValue CalibrationDateBefore(const ClockValue& clock) {
    using namespace std::chrono;
    // Subtracting on sys_days carries across months and years: 1 January 2024 becomes 9 October
    // 2023.
    const year_month_day date{
        sys_days{year{clock.year} / month{unsigned(clock.month)} / day{unsigned(clock.day)}} - days{84}};
    return ClockValue{int(date.year()), int(unsigned(date.month())), int(unsigned(date.day()))};
}

// Builds the full state in an order that matters: later steps overwrite registers set earlier, and
// the CRC comes last. Throws std::invalid_argument for an unknown model or for options that cannot
// be honoured. Idle and Silent give the same state; MakeOptions makes the difference between them.
RecorderState MakeRecorder(Preset preset, const PresetOptions& options) {
    const ModelFacts* facts = FindModel(options.model);
    if (!facts)
        throw std::invalid_argument("recorder model not simulated: " + std::to_string(options.model));
    RecorderState s;
    s.model = options.model;
    s.idCode = facts->codeA;
    s.confirmCode = facts->codeA;
    // Only the reported codes change. s.model, the register lengths and the CRC still follow the
    // requested model.
    if (preset == Preset::WrongModel) {
        s.idCode = 63;
        s.confirmCode = 63;
    }
    s.firmware = FirmwareOf(options);
    s.serial = options.serial.value_or(1234);
    // One entry more than the length, so that a register's number is its index; registers count
    // from 1 and entry 0 is padding.
    s.rid.assign(static_cast<std::size_t>(facts->ridLength) + 1u, 0);
    s.ram.assign(static_cast<std::size_t>(facts->ramLength) + 1u, 0);
    auto& rid = s.rid;
    // Register lengths differ by model, so a write past the end is ignored.
    auto setReg = [&](std::size_t reg, uint8_t v) {
        if (reg < rid.size())
            rid[reg] = v;
    };
    setReg(2, s.idCode);
    // Low byte first: the default 1234 is 4 * 256 + 210, so register 4 holds 210 and register 5
    // holds 4.
    setReg(4, static_cast<uint8_t>(s.serial & 0xFF));
    setReg(5, static_cast<uint8_t>(s.serial >> 8));
    setReg(9, s.firmware);
    {
        const ClockValue calibrated = options.calibrationDate.value_or(CalibrationDateBefore(kPresetClock));
        // Day 0 stands for no calibration date, and the three registers are then zeroed together.
        // The year is kept as an offset from 2000, so 2023 is stored as 23.
        const bool none = calibrated.day == 0;
        setReg(12, none ? 0 : static_cast<uint8_t>(calibrated.day));
        setReg(13, none ? 0 : static_cast<uint8_t>(calibrated.month));
        setReg(14, none ? 0 : static_cast<uint8_t>(calibrated.year - 2000));
    }
    setReg(16, 1000 & 0xFF); // battery registers 16-17: 1000, little-endian
    setReg(17, 1000 >> 8);
    setReg(43, 0); // sequence number 0
    setReg(44, 0);
    setReg(45, 1); // sleeping
    if (options.twoFlashChips) {
        setReg(11, 2);
        setReg(55, 0x80);
    }
    if (options.flashBlocks) {
        const int b = std::clamp<int>(*options.flashBlocks, 1, 512);
        // Stores the block count less one as a low byte and a ninth bit: 256 gives 255 and 0, 257
        // gives 0 and 1, 300 gives 43 and 1.
        setReg(50, static_cast<uint8_t>(b > 256 ? b - 257 : b - 1));
        setReg(51, b > 256 ? 1 : 0);
    }
    if (preset == Preset::Measuring) {
        // State 0 (measuring), run state 7, and the data address of the memory's length; by
        // default 3000 bytes, E=0, P=12, A=248: with a 319-register ID memory at the start of
        // the first bank, 12*256 + 248 - 1 - 319 = 3000 bytes used.
        setReg(45, 0);
        setReg(47, 7);
        const uint32_t bytes = options.memoryBytes.value_or(kMeasuringBytes);
        // Stands when DataAddressFor has no answer and the caller asked for no particular length.
        // An explicit length without an address throws instead, since the recorder would report a
        // different amount than it holds.
        std::array<uint8_t, 3> address{0, 12, 248};
        if (const auto found = DataAddressFor(*facts, s.firmware, bytes))
            address = *found;
        else if (options.memoryBytes)
            throw std::invalid_argument("no data address of model " + std::to_string(s.model) + " holds " +
                                        std::to_string(bytes) + " bytes");
        if (options.calibrated) {
            // Runs before any generator, so a refused combination never reaches one.
            CheckCalibrated(options);
            const CalibratedSequence sequence = CalibratedSequenceFor(options);
            // One branch per kind of recorder, each pairing a memory generator with the constants
            // that turn its counts back into values. The bytes and the registers must come from
            // the same branch.
            if (options.model == 6 || options.model == 10) {
                s.memory = options.model == 10 ? GenerateLogicCtdMemory(s.firmware, bytes, options.seed).bytes
                                               : GenerateCtdMemory(s.firmware, bytes, options.seed, nullptr,
                                                                   std::nullopt, options.conductivityVariant)
                                                     .bytes;
                WriteCtdCalibration(rid);
            } else if (IsThreeAxisModel(s.model)) {
                s.memory = GenerateThreeAxisMemory(s.model, s.firmware, bytes, options.seed).bytes;
                WriteThreeAxisCalibration(rid, s.model);
            } else if (IsTiltCompassModel(s.model)) {
                s.memory = GenerateTiltMemory(s.model, s.firmware, bytes, options.seed).bytes;
                WriteTiltCalibration(rid, s.model, s.firmware);
            } else if (IsInnerTempModel(s.model)) {
                // The serial goes into both calls and must be the same in both, here and in
                // CalibratedValues.
                s.memory = GenerateInnerTempMemory(s.model, s.firmware, s.serial, bytes, options.seed).bytes;
                WriteInnerTempCalibration(rid, s.model, s.firmware, s.serial);
            } else if (s.model == 31) {
                s.memory = GenerateTdMemory(bytes, options.seed).bytes;
                WriteTdCalibration(rid);
            } else if (s.model == 22) {
                s.memory = GenerateLightMemory(s.firmware, bytes, options.seed).bytes;
                WriteLightCalibration(rid);
            } else if (s.model == 32) {
                // Its words are the values: no constants to write, only its start.
                s.memory = GenerateFumaroMemory(bytes, options.seed).bytes;
                WriteFumaroStart(rid);
            } else if (s.model == 25) {
                s.memory =
                    GenerateMoorlinCtdMemory(bytes, options.seed, nullptr, s.firmware, options.conductivityVariant)
                        .bytes;
                WriteMoorlinCtdCalibration(rid);
            } else if (s.model == 13 || s.model == 21) {
                s.memory = GenerateSoundMemory(s.model, s.firmware, bytes, options.seed).bytes;
                WriteCalibration(rid, BrivoCalibration());
            } else if (IsHeartModel(s.model)) {
                // Its own schedule: interval 1 with the burst bit and channel byte N.
                s.memory = HeartMemoryOf(options, bytes).bytes;
                WriteHeartCalibration(rid, HeartBurstN(options));
            } else if (s.model == 35) {
                s.memory = GenerateLoadMemory(s.firmware, bytes, options.seed).bytes;
                WriteLoadCalibration(rid);
            } else if (s.model == 7) {
                // The scenario fixes the memory's length; its image brings the sequence, code
                // format, filter and calibration (the identity registers stay the preset's).
                GpsMemory gps = CalibratedGpsMemory(options);
                // Starts after the identity, calibration date and battery registers, and leaves
                // out 43 to 57, where the sequence number, state, run state, data address and
                // flash settings are written by this function.
                for (std::size_t r = 18; r < gps.image.size() && r < rid.size(); ++r)
                    if (r < 43 || r > 57)
                        rid[r] = gps.image[r];
                // The running recorder keeps its counters in RAM: measurements at 324-326,
                // acquisitions and good ones at 231-234 (registers 191-193 and 161-164).
                for (std::size_t i = 0; i < 3 && 326 < s.ram.size(); ++i)
                    s.ram[324 + i] = gps.image[191 + i];
                // The bound tests the last index, 234, so the four bytes are copied together or
                // not at all.
                for (std::size_t i = 0; i < 4 && 234 < s.ram.size(); ++i)
                    s.ram[231 + i] = gps.image[161 + i];
                s.memory = std::move(gps.bytes);
                // The address found earlier was for the default length. The scenario has now fixed
                // the real one, so the address is worked out again from the finished memory.
                const auto gpsAddress = DataAddressFor(*facts, s.firmware, uint32_t(s.memory.size()));
                if (!gpsAddress)
                    throw std::invalid_argument("no data address of model 7 holds the GPS memory");
                address = *gpsAddress;
            } else {
                s.memory = GenerateCalibratedMemory(s.firmware, bytes, options.seed, sequence).bytes;
                WriteCalibration(rid, BrivoCalibration());
            }
            // The Moorlin layout keeps calibration sets (or its CRC) where the model-2 sequence
            // registers lie; the Fumaro has only its start; the GPS image brings its own.
            if (!facts->moorlinLayout && s.model != 35 && s.model != 32 && s.model != 7 && !IsHeartModel(s.model))
                WriteSequence(rid, sequence, s.model == 22 && s.firmware >= facts->firmwareMinA);
            // Has to follow WriteSequence, which runs for these two models as well; their interval
            // word then replaces whatever it left in registers 67 and 68.
            if (s.model == 31 || s.model == 25) {
                // The TD's (and Moorlin CTD's) interval is a word of seconds (its firmware has word intervals).
                setReg(67, static_cast<uint8_t>(sequence.intervalSeconds & 0xFF));
                setReg(68, static_cast<uint8_t>(sequence.intervalSeconds >> 8));
            }
            if (options.conductivityVariant)
                setReg(1, 64); // over the sequence's variant byte
            // Replaces the 0 written with the identity registers.
            setReg(43, 1); // sequence number 1
        } else {
            s.memory = GenerateMeasurements(*facts, s.firmware, bytes, options.seed).bytes;
        }
        // A running recorder always has its schedule: where no scenario wrote one, the one a
        // start of a 60 s single interval writes.
        if (!options.calibrated || facts->moorlinLayout || s.model == 32)
            WriteStartSchedule(rid, *facts, s.firmware);
        // Done after both branches, because the GPS branch may replace the address. ID registers
        // and RAM get the same three bytes, so both places tell the same length.
        for (std::size_t i = 0; i < 3; ++i) {
            setReg(48 + i, address[i]);
            if (48 + i < s.ram.size())
                s.ram[48 + i] = address[i];
        }
    }
    // Must stay after the last register write: a register changed later would no longer agree with
    // the stored CRC.
    StoreRidCrc(rid, s.model, s.firmware);
    s.clock = kPresetClock;
    s.clockSetMs = 0;
    s.awake = false;
    return s;
}

// Silence is a property of the engine and not of the recorder state, so callers need this as well
// as MakeRecorder for the silent preset.
EngineOptions MakeOptions(Preset preset) {
    EngineOptions o;
    o.silent = preset == Preset::Silent;
    return o;
}

} // namespace recsim
