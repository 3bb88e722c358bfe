#pragma once
// The recorder as one value: what the connect learns of the recorder and derives from it, the
// memory images, the measurement count, the clock as read at the connection and what the image
// loaders found, for the modules that read it afterwards. The one value of the program is
// CurrentRecorder(); the core and the link reach its base part (core/RecorderBase.h) through
// RecorderBase(). The functions that fill and read it stay in their modules (MemoryImages,
// ClockFiles, ImageLoad, RegisterDumps, the connect).
//
// No lock: one recorder operation runs at a time, and its caller joins the worker before it
// reads what the worker left here.
#include "core/RecorderBase.h"
#include "platform/DateTime.h"
#include "recorder/MidSchedule.h"
#include "recorder/CalibrationData.h"

#include <QChar>
#include <QString>
#include <array>
#include <cstdint>

// ID header texts (MemoryImages: BuildRidHeaderTexts).
struct TRidHeaderTexts {
    QString PsnText;             // 2 characters
    QString FirmwareVersionText; // 3
    QString ProductionYearText;  // 2
    QString ProductionMonthText; // 2
    QString ProductionDayText;   // 2
    QString CalibrationYearText; // 2
    QString CalibrationMonthText;
    QString CalibrationDayText;
    QString CalibrationNumberText; // 1
};

// Retrieval-time switches of the tilt, compass, density and light conversions, which the
// recorder's settings file sets at a connect (read by their conversions).
struct TRetrieveSwitches {
    bool Adjust3D = false;
    bool Adjust2D = false;
    bool TiltNewOrigin = false;
    bool NewOrigin = false;
    bool LightLinearEstimation = false;
    bool DensityAdjust = true;
    double XAdjust3D = 0;
    double YAdjust3D = 0;
    double ZAdjust3D = 0;
    double MagneticAdjust = 0;
};

// The recorder's clock as read at a connection (ClockFiles: the .CLK record).
struct TClkRecord {
    uint8_t Year = 0;   // two-digit year, decoded from BCD
    uint8_t Month = 0;  // 1..12
    uint8_t Day = 0;    // 1..31
    uint8_t Second = 0; // 0..59
    uint8_t Minute = 0; // 0..59
    uint8_t Hour = 0;   // 0..23
    uint8_t Control1 = 0;
    uint8_t Control2 = 0;
    uint8_t Trim = 0;
    uint8_t ReadOk = 0;   // 1 when all three clock reads of the connection succeeded
    TDateTime PcTime = 0; // the PC's local time when the clock was read

    bool operator==(const TClkRecord&) const = default;
};

struct TRecorder : TRecorderBase {
    // --- Base names and the sequence number (MemoryImages) ----------------------------------

    // Data path + recorder name: base of the recorder's files (.RID, .CLK, .CCT, ...).
    QString RidBase;
    // Data path + MidSequenceText + recorder name: base of the sequence's files (.MID, .MED, ...).
    QString MidBase;
    uint16_t MidSequenceNumber = 0; // ID registers 43 (low) and 44 (high)
    QString MidSequenceText;        // its decimal text

    // --- Measurement count results ----------------------------------------------------------

    int32_t MemoryUsedBytes = 0;
    int32_t MeasurementCount = 0;
    // The used bytes as the banked calculation left them; no other calculation sets it.
    int32_t ConversionByteCount = 0;
    // Decimal text of MeasurementCount, set by the banked, model-15 and 32-bit calculations only.
    QString MeasurementCountText;
    // The data address as captured by the last calculation, in the order of ID registers 48..51:
    // banked models E, P, A; models 25 and 31 the 32-bit address from its low byte up, so the
    // last entry is its top byte.
    std::array<uint8_t, 4> ActAdrCapture{};
    int32_t MesPackageCount = 0; // model 33: MES packages in the memory
    int32_t MesByteCount = 0;    // their bytes, 6 per package

    // --- Pending values: a measurement the recorder still holds in RAM ----------------------

    uint16_t PendingValue1 = 0;
    uint16_t PendingValue2 = 0;
    uint16_t PendingValue3 = 0;
    bool PendingValid1 = false;
    bool PendingValid2 = false;
    bool PendingValid3 = false;

    // --- Flags the connect sequence sets and the calculations read --------------------------

    bool PowerDownRegistered = false; // the recorder registered a power-down
    bool Type0BurstFirmware = false;  // model 0 with firmware 22 or more
    uint8_t Type3MemoryWrapped = 0;   // register 32 for model 3 (memory recycles), else 0
    bool RbdLoaded = false;           // RbdImage holds the recorder's backup image

    TRidHeaderTexts RidHeaderTexts;

    // --- What the connect sequence (operations/Connect) learns and derives ------------------

    QString FirmwareText;              // decimal text of CurrentLogger's Firmware
    QString ConnectionTimeText;        // PC time of the identity read, "ddddd tt"
    bool RestartConnect = false;       // the user accepted a change of recorder type
    bool Type2LegacyWrite = false;     // model 2, serial below 1000, firmware below 8: echoed writes
    bool Type0FirmwareBand12 = false;  // model 0 firmware 12..14
    bool Type0FirmwareBand15 = false;  // model 0 firmware 15..17
    bool Type0Firmware13 = false;      // model 0 firmware 13 or more
    bool Type2NewBoard = false;        // model 2 with firmware 9 or more in the identity, or model 3
    bool MagBinTempCorrection = false; // model 19: magnetic bin-temperature correction available
    bool AccBinTempCorrection = false; // model 19: acceleration bin-temperature correction available
    bool CrcFailButReadsEqual = false; // both CRC tests failed, the two reads were identical
    bool MddFileFound = false;         // a <MidBase>.MDD exists for the sequence
    bool DataInRecorder = false;       // MemoryUsedBytes > 0 after the measurement count
    bool RecorderWasMeasuring = false; // register 45 was 0
    bool DataAlreadyRetrieved = false; // data and register 45 = 2
    bool NoDataToRetrieve = false;     // not (data and register 45 is 0 or 3)
    bool RciWritten = false;           // result of the calibration report writer
    // The last settings read-back differed from what was written.
    bool ReadBackCompareFailed = false;
    // The retrieval uses the user's retrieve definition; cleared when there is nothing new to get.
    bool RetrieveUserDefined = false;
    // The connection wizard opened the port and chose the line settings itself.
    bool WizardPortChosen = false;
    // Line break of message and sequence texts.
    QChar LineBreakChar = QChar(13);
    TRetrieveSwitches RetrieveSwitches;

    // --- The clock (ClockFiles) ---------------------------------------------------------------

    TClkRecord CurrentClk;  // the present connection (PcTime is the connection time)
    TClkRecord PreviousClk; // an earlier connection, for the .CCD's last-connection block
    bool PrevRidClkRead = false;
    bool PrevMidClkRead = false;
    // The drift result the reports print; the drift computation sets them.
    bool ClockDriftValid = false;
    QString ClockDriftSecondsText;
    QString ClockDriftPpmText;

    // --- What the image loaders found (ImageLoad) --------------------------------------------

    // Date of the last loaded .RID file, and the same as "ddddd tt" (the recorder report reads it).
    TDateTime RidFileDate = 0;
    QString RidFileDateText;
    // RAM-state values of the last loaded RAM image.
    bool PorFault = false;                       // byte 57 (381 for models 25 and 31) shows a power-on reset
    std::array<uint8_t, 24> FumaroRamSettings{}; // model 32: RAM bytes 100..123
    // Registers 1..n of the last successful LoadRegisterImage (RidLength or the group's old length).
    int RegisterImageLength = 0;
    // Bytes the last successful LoadRamImage put into IoBuffer from index 1.
    int RamImageLength = 0;

    // --- Register dumps (RegisterDumps) -------------------------------------------------------

    // Registers the last .MED/.MDD comparison found different; 0 when it could not compare.
    uint16_t MedMddMismatchCount = 0;

    // --- The programmed sequence as decoded (IdDecoding) --------------------------------------

    // Start, start delay and the two intervals of the two-interval layout (DecodeMidSchedule; a
    // conversion without the ID memory's schedule sets it from the definition or the data header).
    TMidSchedule MidSchedule;
    // Interval definition i at index i (1..7); index 0 is not used.
    std::array<TIntervalChannel, 8> IntervalChannels{};
    bool HeartBurstFirst = false; // interval 1 has its heart-burst bit
    // --- Calibration (conversion/CalibRanges, conversion/CalibrationConstants) ---------------

    // The coefficient slots (and range points, reference temperatures) of the recorder last
    // connected or opened from its ID file. The calibration reports read them; a conversion
    // pass loads its own.
    TCalibConstants CalibSlots;
    // Where ReadRangePoints found the conductivity reference range points: 1 the ID memory,
    // 2 the backup image, 3 defaults.
    uint8_t CondRangeSource = RangePointsDefaults;
    // Axis values of the tilt and compass conversion, index 0 X, 1 Y, 2 Z.
    std::array<uint16_t, 3> AxisMin{};
    std::array<uint16_t, 3> AxisMax{};
    std::array<uint16_t, 3> AxisOrigin{};
    std::array<uint16_t, 3> AxisSpan{};
    // Of the magnetic axes, index 0 U, 1 V, 2 W.
    std::array<uint16_t, 3> MagAxisMin{};
    std::array<uint16_t, 3> MagAxisMax{};
    std::array<uint16_t, 3> MagAxisOrigin{};
    std::array<uint16_t, 3> MagAxisSpan{};
    // The GPS decoder takes the hemispheres from the receive-code format only when this is set;
    // loading the format clears it.
    bool GpsHemisphereFromFormat = false;
    // The calibration range of each channel, from the ID memory or the backup image, else the
    // channel's (12-bit) default.
    TCalRange TempCalRange = TempCalRangeDefault;
    TCalRange TiCalRange = TiCalRangeDefault;
    TPressCalRange PressCalRange = PressCalRangeDefault;
    TCalRange CondCalRange = CondCalRangeDefault;
    TLightCalRange LightCalRange = LightCalRangeDefault;
    TCalRange TiltXCalRange = TiltXYCalRangeDefault;
    TCalRange TiltYCalRange = TiltXYCalRangeDefault;
    TCalRange TiltZCalRange = TiltZCalRangeDefault;
    TCalRange MagUCalRange = MagCalRangeDefault;
    TCalRange MagVCalRange = MagCalRangeDefault;
    TCalRange MagWCalRange = MagCalRangeDefault;
    // The channel's range (TRangeChannel) was found valid in RidImage / was taken from RbdImage.
    std::array<bool, RangeChannelCount> RangeInRid{};
    std::array<bool, RangeChannelCount> RangeInRbd{};

    // --- Retrieval, settings read-back and recorder report (operations) ----------------------

    // What the last retrieval asked for and got, for the retrieval report (Data2PC).
    int32_t RequestedByteCount = 0;
    int32_t RetrievedBytes = 0;
    QString RetrievedBytesText;
    int32_t RetrievedMeasurements = 0;
    QString RetrievedMeasurementsText;
    // The user's byte count (UplDef), restored from the recorder's settings file; the main window
    // sets it to the model's MemoryBytes at start-up and at every change of the recorder model.
    int32_t RetrieveUserByteCount = 0;
    // First register at which the last CompareSettingsWithReadBack found a difference; 0 for none.
    uint16_t CompareErrorPosition = 0;
    // Model 32's program text ("Artic program: " line of the reports); empty by default.
    QString ArticProgramText;
};

// The program's one recorder value.
TRecorder& CurrentRecorder();
// Every member back to its start value (images empty). For tests.
void ResetRecorder();
