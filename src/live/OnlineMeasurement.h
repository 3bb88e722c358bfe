#pragma once
// One run of an online measurement window: what it polls, how it converts and writes each
// answer, and what it shows. The exchange itself happens elsewhere (a poller thread); a run
// only sees its results, on the GUI thread, so it never waits on the link.
#include "conversion/ConversionState.h"
#include "core/Formatting.h"
#include "live/OnlineConversions.h"
#include "live/OnlineFile.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

// How a routine polls.
struct TOnlinePollSpec {
    uint8_t Command = 0;
    uint32_t AnswerBytes = 0;
    uint32_t PeriodMs = 0;     // waited before each poll; 0: back to back
    bool ForceWait = false;    // waited on a USB link too (the others skip it there)
    bool NoAck = false;        // ReadNoAck (the oldest temperature recorders)
    uint32_t DataDelayMs = 0;  // the recorder's time to measure before it answers
};

// The routine's poll for the current recorder (model, serial number and firmware).
TOnlinePollSpec OnlinePollSpec(TOnlineRoutine Routine, int Model, int Serial);

// Whether the routine clears the recorder's RAM (command 9) before polling, and whether it
// sends that command without the acknowledged form (model 2 with the legacy write).
bool OnlineClearsRam(TOnlineRoutine Routine, int Model);
bool OnlineRamClearUnacked(TOnlineRoutine Routine, int Model, int Serial, int Firmware);

// The window's column labels for the units (the Moorlin CTD's are fixed).
QStringList OnlineColumnLabels(TOnlineRoutine Routine, const TOnlineUnits& Units);

// What a run needs besides its routine: a copy of the units, the data-file format and the
// calibration taken at its start, and the recorder facts the conversions depend on.
struct TOnlineRunSetup {
    TOnlineRoutine Routine = TOnlineRoutine::Temp;
    TOnlineUnits Units;
    TDataFileFormat Format;
    TConversionState Calibration;
    TOnlinePressureSwitches Pressure; // unit taken from Units
    uint8_t Firmware = 0;
    bool FreezeVariant = false;
};

// The setup of a run from the program-wide settings and the current recorder (calibration
// not yet loaded).
TOnlineRunSetup CurrentOnlineRunSetup(TOnlineRoutine Routine);
// The sets a conversion pass of the current recorder loads from the image of CalibSource: the
// tic sets (model 30, model 1 from firmware 2), the load cell's (model 35; also into PressCoeffs,
// which the online load evaluates), else CheckCalibrationConstants'. False when a set failed or
// the source names no image.
bool LoadOnlinePassCalibration(TConversionState& State);
// The calibration as a conversion pass loads it (LoadOnlinePassCalibration), the freeze
// variant's three constants at image offset 150 into PressCoeffs, and the tilt range origins
// from firmware 4. False when a set could not be loaded.
bool LoadOnlineCalibration(TOnlineRunSetup& Setup);

class TOnlineRun {
public:
    explicit TOnlineRun(TOnlineRunSetup Setup);

    // Keeps earlier files, creates the run's files and writes the header (HeaderLines; empty:
    // the routine's header of the current recorder). False with ErrorText.
    bool Start(const TOnlineFileNames& Names, const QStringList& HeaderLines = {});
    // One answer (its bytes from the first, as many as the poll spec says) at PcTime: the data
    // line and raw bytes written; returns the memo line. False in Ok when a write failed (the
    // run should end; ErrorText names the file).
    QString AddSample(std::span<const uint8_t> Answer, TDateTime PcTime, bool& Ok);
    // A failed poll: the memo line; nothing written.
    QString AddFailure();
    // Closes the files. False when a write or close failed.
    bool Finish();

    bool LastPollGood() const { return lastGood_; }
    int Samples() const { return samples_; }
    int Failures() const { return failures_; }
    QString ErrorText() const { return files_.ErrorText(); }
    const TOnlineFileNames& FileNames() const { return files_.Names(); }
    // The texts of the last sample's values, in data-line order.
    const QStringList& LastValues() const { return values_; }
    const TOnlineRunSetup& Setup() const { return setup_; }

private:
    QString sampleTexts(std::span<const uint8_t> a, TDateTime pcTime, std::vector<uint8_t>& dad);

    TOnlineRunSetup setup_;
    TOnlineFiles files_;
    TDadPacker packer_;
    QStringList values_;
    int samples_ = 0;
    int failures_ = 0;
    bool lastGood_ = false;
    bool started_ = false;
};
