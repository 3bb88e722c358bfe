#pragma once
// What the recorder logic asks of the measurement-sequence dialogs and the start procedure.
// The sequence subsystem registers its implementation at start; tests register a fake.
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class ILoggerSource;

struct TIntervalDefinition {
    uint16_t Hours = 0;
    uint16_t Minutes = 0;
    uint16_t Seconds = 0;
    uint16_t Count = 0;
};

// The two intervals of the two-interval sequence dialogs.
struct TTwoIntervalDefinitions {
    std::array<TIntervalDefinition, 2> Interval{};
};

// One interval type of the multi-interval definition.
struct TSequenceIntervalDefinition {
    uint16_t Hours = 0;
    uint16_t Minutes = 0;
    uint16_t Seconds = 0;
    uint16_t Count = 0;
    uint8_t Primary = 0; // 0 normal, 1 first channel primary, 2 second channel primary
    uint8_t Channel = 0; // secondary counter
};

// The GPS recorder's choices for an interval (or the single interval): GPS as the primary
// measurement, the special interval (0 never, 1 only once, else always) and the action after
// a good acquisition (1 swap primary and secondary, 2 cancel, else continue).
struct TSequenceGpsOptions {
    bool Primary = false;
    uint8_t Stdi = 0;
    uint8_t AfterGood = 0;
};

// The sequence being defined: the single interval, the seven interval types (type k at
// index k - 1) and the 14-entry interval order.
struct TSequenceDefinition {
    bool MultiInterval = false;
    TIntervalDefinition SingleInterval;
    // Primary/secondary choice and secondary counter of the single interval (as in
    // TSequenceIntervalDefinition).
    uint8_t SinglePrimary = 0;
    uint8_t SingleChannel = 0;
    std::array<TSequenceIntervalDefinition, 7> Intervals{};
    std::array<uint8_t, 14> Order{};
    // The GPS recorder's options of the single interval and of each interval type.
    TSequenceGpsOptions SingleGps;
    std::array<TSequenceGpsOptions, 7> IntervalGps{};
};

// The five bytes of settings registers 25..29: the GPS receive-code format, which the radio
// models use for their radio settings.
struct TGpsCodeFormat {
    uint8_t NS = 1;
    uint8_t EW = 0;
    uint8_t BK = 60;
    uint8_t LK = 20;
    uint8_t Tmode = 0;
};

// The four receive codes of a GPS interval (settings keys "Cor-H", "Cor-M", "Cor-N0", "Cor-N1").
struct TGpsReceiveCodes {
    uint16_t CorH = 0;
    uint16_t CorM = 0;
    uint16_t CorN0 = 0;
    uint16_t CorN1 = 0;
};

// What a start of a new measurement sequence ended with.
struct TStartSequenceResult {
    bool Ok = false;
    bool Cancelled = false;        // the user stopped it
    bool StartTimeInvalid = false; // the start time lay too early
};

// The battery and memory estimate's parameters, as the last estimate loaded them.
struct TNmsEstimateParams {
    int32_t MemoryCapacity = 0;  // bytes of data memory
    int32_t MemoryUsed = 0;      // bytes the recorder has filled; the replay stops there
    double EnergyAtStart = 0;    // battery capacity x battery register / 65535
    double BatteryCapacity = 0;
    double InitiationTime = 0;   // programming time (registers 18-23)
    double MeasurementStart = 0; // first measurement
    uint16_t ReferencePeriod = 0; // a reference charge at every N-th measurement
    uint8_t Variant = 0;          // temperature-only variant index, else 0
    int32_t RecordCount = 80;
    int32_t LogicBytesLeft = 10;
    int32_t GpsCount = 10;
    int32_t GpsCodeCount = 1;
    uint8_t SecondaryInUse = 0;
    // ChannelKind: 1 one kind of measurement, 2 primary and secondary, 3 GPS, 4 sonic.
    uint8_t GroupKind = 1;
    uint8_t StopCycle = 0; // where the recorder reports its sequence stopped
    uint8_t StopStep = 0;
    int32_t StopCount = 1;
};

// The erase counters of a start: the page and sector being erased, the last ones, and whether
// each phase is done. The error report of a failed page or sector erase reads them.
struct TEraseCounters {
    uint16_t ErasePage = 0;
    uint16_t EraseLastPage = 255;
    bool ErasePagesDone = false;
    uint16_t EraseSector = 0;
    uint16_t EraseLastSector = 15;
    bool EraseSectorsDone = false;
};

class ISequenceServices {
public:
    virtual ~ISequenceServices() = default;
    virtual const TTwoIntervalDefinitions& TwoIntervalDefinitions() const = 0;
    // Simulates the sequence until battery or memory runs out; leaves its totals in TMBC_RES.
    // Source: 0 the connected recorder, 1 the ID-memory image, 2 the measurement image.
    virtual void EstimateNmsDuration(uint8_t Source) = 0;
    // Asks for a template description; true on OK.
    virtual bool AskTemplateDescription() = 0;

    // Members below have defaults (an empty definition, a record kept here, nothing stored)
    // until the sequence subsystem overrides them.
    virtual const TSequenceDefinition& CurrentSequenceDefinition() const;
    // The programmed receive-code format.
    virtual TGpsCodeFormat& GpsCodeFormat();
    // The GPS recorder's secondary interval (settings section "GPS-SI").
    virtual TIntervalDefinition& GpsSiInterval();
    // Receive codes of the single-interval GPS sequence (section "GPS").
    virtual TGpsReceiveCodes& GpsReceiveCodes();
    // Receive codes per interval of the multi-interval GPS sequence, interval k at index k - 1.
    virtual std::array<TGpsReceiveCodes, 7>& MgpsReceiveCodes();
    // The six tilt limits of the model-32 sequence settings.
    virtual std::array<uint16_t, 6>& FumaroTiltLimits();
    // Names the template about to be saved: its identifier, interval mode (true: multiple
    // intervals) and recorder-model name.
    virtual void SetTemplateIdentity(const QString& NmsTemplateName, bool MultiInterval,
                                     const QString& TypeName);
    // The parameters of the last estimate (one channel group by default).
    virtual const TNmsEstimateParams& NmsEstimateParams() const;
    // The logic-level sequence option: a pressure count step in hundredths of a decimetre
    // (33 by default).
    virtual int32_t LogicLevelFactor() const;
    // Runs the sequence dialog of Kind (the dialog-class kind of the model) in single or
    // multiple-interval form; true on OK. Default: no dialog, false.
    virtual bool ExecuteNmsForm(int Kind, bool Multi, bool FromMenu);
    // "Measurement intervals ": single or multiple; true on OK with the choice stored. Default:
    // nothing asked, false.
    virtual bool AskIntervalMode();
    // The data source of an on-line recorder of RecorderType (28, 29), else none. Default: none.
    virtual std::unique_ptr<ILoggerSource> CreateOnline(uint8_t RecorderType);
    // Writes the battery and memory estimate report of the defined sequence. Default: nothing.
    virtual void CalcNmsBatteryUsage();
    // Programs and starts the connected recorder behind the start window. Default: failed.
    virtual TStartSequenceResult StartNewMeasurementSequence();
    // The erase counters (default: a record kept here) and their reset for the current
    // recorder: last page 255, last sector 31 for model 15 from firmware 14, else 15.
    virtual TEraseCounters& EraseCounters();
    virtual void ResetEraseCounters();
    // The stand-alone flash erase's error report for Code (19 pages, 20 sectors) with the line
    // of what the recorder holds, written as a failed start's would be: under the sequence
    // number after the connected recorder's current measurement.
    // Default: nothing written.
    virtual void WriteSnmsErrorReport(int Code, const QString& StateLine);
};

// The registered implementation, or one with empty definitions that estimates nothing.
ISequenceServices& SequenceServices();
void SetSequenceServices(ISequenceServices* services);
// Back to the null implementation, and the values the default members keep back to their start.
void ResetSequenceServices();
