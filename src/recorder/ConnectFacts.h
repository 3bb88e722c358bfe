#pragma once
// What the connect sequence (operations/Connect) learns of the recorder and derives from it,
// for the modules that read it afterwards; ResetConnect sets every one back.
#include <QChar>
#include <QString>

extern QString FirmwareText;       // decimal text of CurrentLogger's Firmware
extern QString ConnectionTimeText; // PC time of the identity read, "ddddd tt"
extern bool RestartConnect;        // the user accepted a change of recorder type
extern bool Type2LegacyWrite;      // model 2, serial below 1000, firmware below 8: echoed writes
extern bool Type0FirmwareBand12;   // model 0 firmware 12..14
extern bool Type0FirmwareBand15;   // model 0 firmware 15..17
extern bool Type0Firmware13;       // model 0 firmware 13 or more
extern bool Type2NewBoard;         // model 2 with firmware 9 or more in the identity, or model 3
extern bool MagBinTempCorrection;  // model 19: magnetic bin-temperature correction available
extern bool AccBinTempCorrection;  // model 19: acceleration bin-temperature correction available
extern bool CrcFailButReadsEqual;  // both CRC tests failed, the two reads were identical
extern bool MddFileFound;          // a <MidBase>.MDD exists for the sequence
extern bool DataInRecorder;        // MemoryUsedBytes > 0 after the measurement count
extern bool RecorderWasMeasuring;  // register 45 was 0
extern bool DataAlreadyRetrieved;  // data and register 45 = 2
extern bool NoDataToRetrieve;      // not (data and register 45 is 0 or 3)
extern bool RciWritten;            // result of the calibration report writer
// The last settings read-back differed from what was written.
extern bool ReadBackCompareFailed;
// The retrieval uses the user's retrieve definition; cleared when there is nothing new to get.
extern bool RetrieveUserDefined;
// The connection wizard opened the port and chose the line settings itself.
extern bool WizardPortChosen;
// Line break of message and sequence texts.
extern QChar LineBreakChar;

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
extern TRetrieveSwitches RetrieveSwitches;
