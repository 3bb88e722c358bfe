#pragma once
// What the communication settings dialogs show and store, without widgets: each dialog copies
// the program-wide values in (clamped to its controls), offers its defaults, and copies the
// values back on OK. The dialogs in link/ui are thin views over these records.
#include "core/LoggerType.h"

#include <QString>
#include <functional>
#include <span>
#include <vector>

// --- Serial ports ------------------------------------------------------------------------------

// One serial port the system knows: its name ("ttyUSB0") and the device's description.
struct TSerialPortName {
    QString PortName;
    QString DeviceName;
};

// The serial ports the system lists (pseudo-terminals are not among them).
std::vector<TSerialPortName> ListSerialPorts();

// One entry of the port list: the text stored in ComPortNumber and the text shown.
struct TComPortChoice {
    QString Value;
    QString Text;
};

// "Communication Definition".
struct TComDefState {
    bool PowerOn = false;
    std::vector<TComPortChoice> Ports;
    int Selected = -1; // index into Ports, -1 for none
    QString TypedPath; // a device path typed by the user; wins over the list when not blank
};

// True when the port at this device path can be opened.
using TPortProbe = std::function<bool(const QString& DevicePath)>;

// The listed ports are those of Available that Probe accepts, plus the current port
// (PortNumber, unless "0" or empty) even when it cannot be opened; the current port is selected.
TComDefState ComDefCopyIn(bool PowerOn, const QString& PortNumber,
                          const std::vector<TSerialPortName>& Available, const TPortProbe& Probe);
// The same over ListSerialPorts and ProbeComPort at 9600 baud.
TComDefState ComDefCopyIn(bool PowerOn, const QString& PortNumber);
// PowerOn from the dialog; PortNumber from the typed path, else the selected entry, else unchanged.
void ComDefCopyBack(const TComDefState& State, bool& PowerOn, QString& PortNumber);

// --- Communication parameters ------------------------------------------------------------------

// A control's range; Step is a track bar's tick interval or a spin edit's increment.
struct TControlRange {
    int Min = 0;
    int Max = 0;
    int Step = 1;
    int Clamp(long long Value) const;
};

// The standard dialog has the first five controls; the one for the power-cycle models all seven.
enum class TComParKind { Standard, Mrl };

struct TComParRanges {
    TControlRange NCP;    // connection prompts
    TControlRange CPD;    // prompt delay, ms
    TControlRange CPTout; // read time-out, hundreds of ms
    TControlRange F0D;    // command delay, ms
    TControlRange POD;    // power-on delay, ms
    TControlRange IPL;    // interrupt pulse, ms
    TControlRange IWT;    // interrupt wake-up delay, ms
};
const TComParRanges& ComParRanges(TComParKind Kind);

// Control positions.
struct TComParValues {
    int NCP = 0;
    int CPD = 0;
    int CPTout = 0;
    int F0D = 0;
    int POD = 0;
    int IPL = 0;
    int IWT = 0;
};

// The command-layer variables, each clamped into its control's range.
TComParValues ComParCopyIn(TComParKind Kind);
// "Default": NCP 3, CPD 100, CPTout 20, F0D 100; the power-cycle dialog also POD 500, IPL 500,
// IWT 50 (the standard one leaves the power-on delay).
void ComParDefaults(TComParKind Kind, TComParValues& Values);
// Back into the variables: ReadTimeoutMs := CPTout x 100 (the link reads it at every read);
// the power-cycle dialog stores a prompt delay of 0 as 50.
void ComParCopyBack(TComParKind Kind, const TComParValues& Values);

// --- Connection options ------------------------------------------------------------------------

struct TConnectionOptionsState {
    bool CrcBox = false;
    bool CompareBox = false;
    bool EchoVisible = false;
    bool EchoChecked = false;
    int RetrieveItem = 2; // 0 do not retrieve, 1 retrieve at once, 2 ask
    bool CableVisible = false;
    bool CableChecked = false;
};

// The cable option is offered for a box-family model with no recorder on line, in production
// mode or for models 5, 6 and 20.
bool CableOptionOffered(TLoggerType Model);

TConnectionOptionsState ConnectionOptionsCopyIn(TLoggerType Model);
// Stores the options for Model; when the cable setting changed while the port is powered, turns
// the lines off, waits 1000 ms on Delay and powers the port again so the new DTR state holds.
void ConnectionOptionsCopyBack(const TConnectionOptionsState& State, TLoggerType Model);

// AutoDataRetrieve <-> the item of "If data is in the recorder then:" (items in the order
// 1, 0, 2). A value outside 0..2 shows as "ask".
int RetrieveItemFromSetting(int AutoDataRetrieveValue);
uint8_t RetrieveSettingFromItem(int Item);

// --- Recorder type -----------------------------------------------------------------------------

struct TRecorderTypeEntry {
    TLoggerType Model;
    QString Text;
};

// One entry per model in the given order: TypeDisplayName with variant, " & Kvo CT" added for
// model 6.
std::vector<TRecorderTypeEntry> RecorderTypeEntries(std::span<const TLoggerType> Types);
// The index of Current in Types, else 0; -1 for an empty list.
int RecorderTypeIndex(std::span<const TLoggerType> Types, TLoggerType Current);
// The allowed models of CurrentLogger (empty when there is none).
RArrayOfLoggerType AllowedRecorderTypes();
// The edition name + " - Select Recorder Type".
QString SelectRecorderTypeCaption();
