#pragma once
// The measurement-sequence definition every sequence dialog edits, the start builds into the
// settings image and the application settings file keeps, as one value (TNmsDefinition,
// NmsDefinition()); its template copy `NmsTemplate`; and the template files written from it.
//
// One program-wide value, no lock: the GUI thread writes the fields in the dialogs; the start
// worker reads them while the modal start window keeps the dialogs closed.
#include "core/SequenceServices.h"
#include "platform/DateTime.h"

#include <QString>
#include <array>
#include <cstdint>

// One interval type of the multiple-interval mode. (The conversion has its own TNmsInterval, the
// option bits it reads from a measurement image; one name for two layouts would clash.)
struct TNmsIntervalType {
    uint16_t Hours = 0;
    uint16_t Minutes = 0;
    uint16_t Seconds = 0;
    uint16_t Count = 0;
    uint16_t Secondary = 0; // secondary counter, or the GPS model's secondary interval
    bool SaveBuffer = false;
    bool Rf = false;
    bool Blink = false;
    bool UnfilteredAcc = false;
    bool Burst10 = false;
    bool Burst15 = false;
    bool Burst5 = false;
};

struct TNmsSingleInterval {
    uint16_t Hours = 0;
    uint16_t Minutes = 0;
    uint16_t Seconds = 10;
    uint16_t Secondary = 0;
    uint16_t Count = 65535; // 65535: until memory or battery ends
    uint16_t Primary = 0;   // 0 normal, 1 temperature primary, 2 depth primary
};

// The two intervals of the two-interval (Moorlin layout) models.
struct TNmsTwoIntervals {
    uint16_t H1 = 0;
    uint16_t M1 = 0;
    uint16_t S1 = 10;
    uint16_t N1 = 1000;
    uint16_t H2 = 0;
    uint16_t M2 = 0;
    uint16_t S2 = 10;
    uint16_t N2 = 1000;
};

// Per-model options of the single-interval dialogs.
struct TNmsOptionFlags {
    bool LogicLevelOn = false;
    uint16_t LogicLevel = 0;
    int32_t LogicLevelDivisor = 0;
    uint16_t LogicLevelOffset = 0;
    uint8_t RfSlot = 0;
    bool RfBlink = false;
    bool RfMinuteShift = false;
    uint16_t RfCycleMinutes = 0;
    bool HeartSaveBuffer = false;
    bool HeartRf = false;
    bool HeartBlink = false;
    uint8_t HeartSampling = 0;
    bool ExtraMeasurements = false;
    bool TiltOptionA = false;
    bool TiltOptionB = false;
    bool Burst5 = false;
    bool Burst10 = false;
    bool Burst15 = false;
    bool BurstBlink = false;
    bool VriskBlink = false;
    uint8_t SonicSetting = 0;
};

// The GPS model's (7) options.
struct TNmsGpsOptions {
    uint16_t GoodRule = 0;  // 0 sync bits and parity, 1 two equal codes, 2 three equal codes
    uint16_t AfterGood = 0; // 0 continue, 1 swap primary and secondary, 2 cancel further GPS
    uint16_t DoStdi = 0;    // special interval: 0 never, 1 once, 2 always
    bool GpsPrimary = false;
    uint16_t DigitalFilter = 10;
    TGpsReceiveCodes ReceiveCode;
    TIntervalDefinition Stdi; // h, m, s and count of the special temperature-depth interval
    std::array<uint8_t, 7> MgpsPrimary{};
    std::array<uint8_t, 7> MgpsStdi{};
    std::array<uint8_t, 7> MgpsAfterGood{};
    std::array<TGpsReceiveCodes, 7> MgpsReceiveCode{};
    TGpsCodeFormat GpsCodeFormat; // NS, EW, BK, LK and the code format (Tmode)
};

// What a template file holds.
struct TNmsTemplate {
    uint16_t IntervalMode = 0; // 0 single interval, 1 multiple intervals
    QString TypeName;
    int32_t TypeNr = 0; // model ordinal (the file holds it + 1)
    uint16_t Hours = 0;
    uint16_t Minutes = 0;
    uint16_t Seconds = 0;
    uint16_t Primary = 0;
    uint16_t Secondary = 0;
    uint16_t H1 = 0, M1 = 0, S1 = 0, N1 = 0, H2 = 0, M2 = 0, S2 = 0, N2 = 0;
    std::array<TNmsIntervalType, 7> Intervals{};
    std::array<uint16_t, 7> IntervalPrimary{};
    std::array<uint8_t, 14> Sequence{};
    uint16_t GoodRule = 0;
    uint16_t AfterGood = 0;
    uint16_t DoStdi = 0;
    bool GpsPrimary = false;
    TGpsReceiveCodes ReceiveCode;
    TIntervalDefinition Stdi;
    std::array<uint8_t, 7> MgpsPrimary{};
    std::array<uint8_t, 7> MgpsStdi{};
    std::array<uint8_t, 7> MgpsAfterGood{};
    TGpsCodeFormat CodeFormat;
};

// One interval type as the sequence dialogs report it to the estimates.
struct TNmsReportInterval {
    uint8_t Primary = 0;       // 0 normal, 1 first channel primary, 2 second channel primary
    uint32_t Count = 0;        // measurements of one step
    uint8_t Secondary = 0;     // secondary counter (low byte)
    uint16_t HmsSum = 0;       // hours + minutes + seconds: timer wake-ups; 0 marks an unset interval
    uint32_t LengthSeconds = 0;
    uint8_t SaveBuffer = 0;
    uint8_t Rf = 0;
    uint8_t Blink = 0;
    uint8_t UnfilteredAcc = 0;
    uint8_t Burst10 = 0;
    uint8_t Burst15 = 0;
    uint8_t Burst5 = 0;
};

// The acoustic transmitter's (model 33) settings of its sequence dialog.
struct TVriskTxSettings {
    uint16_t Pulse = 0;
    uint16_t PulseInterval = 0;
    uint8_t PackageInterval = 0;
    uint8_t TestTp = 0;
    TDateTime TransmissionTime = 0;
};

// The satellite recorder's (model 32) settings of its sequence dialog.
struct TFumaroOptions {
    uint8_t RunMode = 0; // 0 normal, 1 calibration, 2 simulation
    uint16_t ReleaseYear = 0;
    uint16_t ReleaseMonth = 0;
    uint16_t ReleaseDay = 0;
    uint8_t ReleaseHour = 0;
    uint8_t ReleaseMinute = 0;
    uint8_t TransmitMode = 0;
    uint8_t TimeSlot = 1; // 1, 2, 4 or 8
    uint16_t BulkCount = 1;
    float Latitude = 0;
    float Longitude = 0;
    std::array<uint16_t, 6> TiltLimits{2, 2, 2, 2, 2, 2};
    uint8_t Blink = 0;
};

// The sequence being defined and started (interval type k and order entry k at index k - 1).
struct TNmsDefinition {
    // What the dialogs stored for the estimate report and the start report.
    std::array<TNmsReportInterval, 7> NmsReportIntervals{};
    std::array<uint8_t, 14> NmsReportSequence{};

    // --- The active definition ---
    TDateTime NmsStartDate = 0; // whole days
    TDateTime NmsStartTime = 0; // fraction of a day
    TDateTime NmsLastStartDate = 0;
    TDateTime NmsLastStartTime = 0;
    TNmsSingleInterval NmsSingleInterval;
    QString NmsIntervalText = QStringLiteral("00:00:10"); // "hh:mm:ss" of the single interval
    TNmsTwoIntervals NmsTwoIntervals;
    std::array<TNmsIntervalType, 7> NmsIntervals{};
    std::array<uint16_t, 7> NmsIntervalPrimary{};
    std::array<uint8_t, 14> NmsIntervalSequence{};
    bool NmsMultiInterval = false;
    bool MultiStartMode = false;
    uint16_t NmsInitialGpsSecondary = 0;
    QString NmsTemplateName = QStringLiteral("MST121005M1430SI");
    QString NmsTemplateDesc;
    TNmsOptionFlags NmsOptionFlags;
    TNmsGpsOptions NmsGpsOptions;
    TNmsTemplate NmsTemplate;
    TVriskTxSettings VriskTxSettings;
    TFumaroOptions FumaroOptions;
    // Transmission start of the acoustic transmitter (model 33), kept in the recorder's settings.
    TDateTime TransmissionDateTime = 0;

    // The time between writing the settings and the start command that the last start measured,
    // in seconds (added to "now" in every delay computation) and in ms (0: none measured in this
    // run).
    uint8_t StartMarginSeconds = 10;
    int32_t LastStartMs = 0;

    // --- What the start leaves (sequence/NMS) ---
    // The sequence number of the sequence being started (the recorder's + 1; 65535 is followed
    // by 1).
    uint16_t NewSequenceNumber = 0;
    // The start time was refused (the clock test's and the read-back's difference is
    // ReadBackCompareFailed of operations/Connect).
    bool StartTimeInvalid = false;
    // The satellite recorder's start kept the recorder's own orbit records (no orbit file).
    bool ArgosOrbitalKept = false;

    // --- The template list (sequence/TemplateList) ---
    // Number of list entries and the entry selected last, as the list file last gave them.
    uint16_t NmsTemplateCount = 0;
    uint16_t NmsTemplateIndex = 0;
};

// The program's one definition; it starts as the main window's creation leaves it.
TNmsDefinition& NmsDefinition();

// Intervals 1..6 := 1 s with count 600 x k, 7 := 24 h with count 700, every option off; order
// 1..6, 1..6, 7, 7; the GPS special interval := 1 s, 60 measurements.
void SetDefaultMultiIntervals();
// The same intervals and order (options untouched), digital filter 10, the per-interval GPS
// choices 0.
void SetDefaultGpsMultiIntervals();
// The main window's single- and fixed-interval defaults: 10 s until full, two intervals of
// 10 s x 1000, intervals 1 h x 5400, 10 min x 5328, 24 h x 102 and 24 h x 10500, order
// 1, 2, 3 four times then 7, 7, GPS filter 10 s, the GPS choices and receive codes cleared.
void SetDefaultNmsSettings();

// The start margin a stored measurement gives (ms, as the settings files keep it): 1000..50000
// gives ms div 1000; 0 the model's default; anything else 5 for a legacy model-0 recorder, 1 for
// model 0 above firmware 12, else the model's default.
uint8_t StartMarginFromMs(int32_t Ms);

// The NMS folder below the program folder, without trailing "/".
QString NmsDir();

// Template kinds of WriteNmsIni.
inline constexpr uint16_t NmsKindNamed = 0;  // NmsTemplateName + ".INI"
inline constexpr uint16_t NmsKindRid = 1;    // "MS-RID.INI"
inline constexpr uint16_t NmsKindMid = 2;    // "MS-MID.INI"
inline constexpr uint16_t NmsKindOnline = 3; // "MS-ONL.INI"

// The template file of a kind (empty for an unknown kind).
QString NmsTemplateFileName(uint16_t Kind);

// Writes NmsTemplate, NmsTemplateDesc (kinds 1..3 set it first) and the start into the
// template file of Kind, keeping keys other writers put there. False with Error (file and
// reason) when the file cannot be written or there is no current recorder; the earlier file
// then stays as it was.
bool WriteNmsIni(uint16_t Kind, TDateTime StartDateTime, QString* Error = nullptr);

// Reads the template file named NmsTemplateName into NmsTemplate and NmsTemplateDesc and
// returns the start it holds in StartDateTime. A missing key, and a value beyond its field,
// takes the key's default (the latter with a log line naming file and key); a missing file
// reads as all defaults and is left behind empty. The sections of the current model's layout
// are read as WriteNmsIni writes them. False with Error when the file cannot be saved back;
// what was read stays valid.
bool ReadNmsIni(TDateTime& StartDateTime, QString* Error = nullptr);

// The whole definition back to what the main window's creation leaves (the start's flags and the
// template list's counters included). For tests.
void ResetNmsDefinition();
