/*
 * Moves the program-wide communication settings into plain dialog records and back, so that a
 * dialog can edit a copy and store it on OK. The copy-in functions read the shared variables, such
 * as Form2.Timings and the Rid, Data and cable flags, and fit them to what the controls can show.
 * The copy-back functions check or clamp again before they store. Storing the connection options
 * can also switch the port's power off and on. The recorder-type functions build the selection
 * list and find the current model in it.
 */
#include "link/ComSettings.h"

#include "core/ConnectionOptions.h"
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/ProductionMode.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "core/RecorderBase.h"

#include <QFileInfo>
#include <QSerialPortInfo>
#include <algorithm>
#include <span>

// --- Serial ports ------------------------------------------------------------------------------

std::vector<TSerialPortName> ListSerialPorts() {
    std::vector<TSerialPortName> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.push_back({info.portName(), info.description()});
    return ports;
}

namespace {

QString portText(const QString& name, const QString& description) {
    return description.isEmpty() ? name : name + QStringLiteral(" (") + description + QStringLiteral(")");
}

// A bare number shows as the device it stands for; a name or a path as it is.
QString currentPortText(const QString& value, const QString& device) {
    bool isNumber = false;
    value.toInt(&isNumber);
    return isNumber ? QFileInfo(device).fileName() : value;
}

} // namespace

// Ports are matched by device name, not by text, so a stored number and a listed name that resolve
// to the same device count as one port. With "0" or an empty PortNumber nothing is selected and
// Selected stays -1.
TComDefState ComDefCopyIn(bool PowerOn, const QString& PortNumber,
                          const std::vector<TSerialPortName>& Available, const TPortProbe& Probe) {
    TComDefState state;
    state.PowerOn = PowerOn;
    const QString current = PortNumber.trimmed();
    const QString currentDevice = ComPortDeviceName(current);
    bool currentListed = currentDevice.isEmpty(); // "0" or nothing: no current port to show

    for (const TSerialPortName& port : Available) {
        const QString device = ComPortDeviceName(port.PortName);
        if (device.isEmpty())
            continue;
        // The current port is taken before the probe is asked, so it stays in the list even when
        // it cannot be opened.
        if (!currentListed && device == currentDevice) {
            // The current port keeps its stored form, so OK without a change stores nothing new.
            state.Selected = static_cast<int>(state.Ports.size());
            state.Ports.push_back({current, portText(port.PortName, port.DeviceName)});
            currentListed = true;
        } else if (Probe && Probe(device)) {
            state.Ports.push_back({port.PortName, portText(port.PortName, port.DeviceName)});
        }
    }
    // The system does not list the current port, for instance a typed path: it goes in last and is
    // selected, so that OK keeps it.
    if (!currentListed) {
        state.Selected = static_cast<int>(state.Ports.size());
        state.Ports.push_back({current, currentPortText(current, currentDevice)});
    }
    return state;
}

TComDefState ComDefCopyIn(bool PowerOn, const QString& PortNumber) {
    return ComDefCopyIn(PowerOn, PortNumber, ListSerialPorts(),
                        [](const QString& device) { return ProbeComPort(device, 9600); });
}

void ComDefCopyBack(const TComDefState& State, bool& PowerOn, QString& PortNumber) {
    PowerOn = State.PowerOn;
    // A path of blanks counts as not typed. The index is tested against -1 and the list size
    // before it is used.
    const QString typed = State.TypedPath.trimmed();
    if (!typed.isEmpty())
        PortNumber = typed;
    else if (State.Selected >= 0 && static_cast<std::size_t>(State.Selected) < State.Ports.size())
        PortNumber = State.Ports[static_cast<std::size_t>(State.Selected)].Value;
    // Nothing chosen: the port stays as it was.
}

// --- Communication parameters ------------------------------------------------------------------

int TControlRange::Clamp(long long Value) const {
    // Clamped while still a long long, so the cast to int cannot overflow. Min must not exceed
    // Max.
    return static_cast<int>(std::clamp<long long>(Value, Min, Max));
}

// The two tables differ only in the lowest prompt delay, 100 against 0. They are static, so the
// returned reference stays valid.
const TComParRanges& ComParRanges(TComParKind Kind) {
    static const TComParRanges standard{
        {1, 5, 1},      {100, 4000, 100}, {10, 40, 5},    {0, 1000, 50},
        {10, 2000, 50}, {10, 2000, 50},   {10, 2000, 50},
    };
    static const TComParRanges mrl{
        {1, 5, 1}, {0, 4000, 100}, {10, 40, 5}, {0, 1000, 50}, {10, 2000, 50}, {10, 2000, 50}, {10, 2000, 50},
    };
    return Kind == TComParKind::Mrl ? mrl : standard;
}

TComParValues ComParCopyIn(TComParKind Kind) {
    const TComParRanges& r = ComParRanges(Kind);
    TComParValues v;
    v.NCP = r.NCP.Clamp(Form2.Timings.ConnectPrompts);
    v.CPD = r.CPD.Clamp(Form2.Timings.PromptDelayMs);
    // Whole hundreds only: 2550 ms shows as 25 and is stored as 2500 on OK, and 450 ms gives 4, is
    // raised to 10 and comes back as 1000.
    v.CPTout = r.CPTout.Clamp(Form2.Timings.ReadTimeoutMs / 100);
    v.F0D = r.F0D.Clamp(Form2.Timings.CommandDelayMs);
    v.POD = r.POD.Clamp(Form2.Timings.PowerOnDelayMs);
    v.IPL = r.IPL.Clamp(Form2.Timings.InterruptPulseMs);
    v.IWT = r.IWT.Clamp(Form2.Timings.InterruptWakeupMs);
    return v;
}

// Values is changed in place. For the standard kind POD, IPL and IWT keep what the caller put
// there, so pass a record that is already filled.
void ComParDefaults(TComParKind Kind, TComParValues& Values) {
    Values.NCP = 3;
    Values.CPD = 100;
    Values.CPTout = 20;
    Values.F0D = 100;
    if (Kind == TComParKind::Mrl) {
        Values.POD = 500;
        Values.IPL = 500;
        Values.IWT = 50;
    }
}

void ComParCopyBack(TComParKind Kind, const TComParValues& Values) {
    // Clamped again: every value below then fits its variable.
    const TComParRanges& r = ComParRanges(Kind);
    Form2.Timings.ConnectPrompts = static_cast<uint8_t>(r.NCP.Clamp(Values.NCP));
    int promptDelay = r.CPD.Clamp(Values.CPD);
    // Tested after the clamp, so a negative entry, which clamps to 0, is stored as 50 too.
    if (Kind == TComParKind::Mrl && promptDelay == 0)
        promptDelay = 50;
    Form2.Timings.PromptDelayMs = static_cast<uint16_t>(promptDelay);
    // At most 40 x 100 = 4000, which fits 16 bits.
    Form2.Timings.ReadTimeoutMs = static_cast<uint16_t>(r.CPTout.Clamp(Values.CPTout) * 100);
    Form2.Timings.CommandDelayMs = static_cast<uint16_t>(r.F0D.Clamp(Values.F0D));
    Form2.Timings.PowerOnDelayMs = static_cast<uint16_t>(r.POD.Clamp(Values.POD));
    // The standard kind leaves both interrupt times as they were, although ComParCopyIn filled
    // them in.
    if (Kind == TComParKind::Mrl) {
        Form2.Timings.InterruptPulseMs = static_cast<uint16_t>(r.IPL.Clamp(Values.IPL));
        Form2.Timings.InterruptWakeupMs = static_cast<uint16_t>(r.IWT.Clamp(Values.IWT));
    }
}

// --- Connection options ------------------------------------------------------------------------

bool CableOptionOffered(TLoggerType Model) {
    return LoggerBoxFamily[Model] && !RecorderBase().RecorderOnline &&
           (ProductionMode || Model == KvoPelorNr || Model == KvoCTDNr || Model == KvoOrsoltNr);
}

// Swaps 0 and 1 and keeps 2, as does RetrieveSettingFromItem, so 0 to 2 survive a round trip. A
// setting of 7 shows as item 2 and is saved as 2.
int RetrieveItemFromSetting(int AutoDataRetrieveValue) {
    switch (AutoDataRetrieveValue) {
    case 1:
        return 0;
    case 0:
        return 1;
    default:
        return 2;
    }
}

uint8_t RetrieveSettingFromItem(int Item) {
    switch (Item) {
    case 0:
        return 1;
    case 1:
        return 0;
    default:
        return 2;
    }
}

TConnectionOptionsState ConnectionOptionsCopyIn(TLoggerType Model) {
    TConnectionOptionsState s;
    s.CrcBox = RidCrcTest;
    s.CompareBox = RidCompareTest;
    s.EchoVisible = LoggerBoxFamily[Model];
    // One box stands for two flags: it is checked when either is set, and OK then gives both the
    // same value.
    s.EchoChecked = s.EchoVisible && (DataEchoCheck || DataEchoReadBack);
    s.RetrieveItem = RetrieveItemFromSetting(AutoDataRetrieve);
    s.CableVisible = CableOptionOffered(Model);
    s.CableChecked = s.CableVisible && VornComCable;
    return s;
}

void ConnectionOptionsCopyBack(const TConnectionOptionsState& State, TLoggerType Model) {
    RidCrcTest = State.CrcBox;
    RidCompareTest = State.CompareBox;
    // Outside the box family the echo box is hidden, so both echo flags keep their values.
    const bool boxFamily = LoggerBoxFamily[Model];
    if (boxFamily) {
        DataEchoCheck = State.EchoChecked;
        DataEchoReadBack = State.EchoChecked;
    }
    AutoDataRetrieve = RetrieveSettingFromItem(State.RetrieveItem);

    const bool oldCable = VornComCable;
    // The conditions are tested again on OK. If one fails, the cable flag is cleared rather than
    // left as it was.
    VornComCable = boxFamily && !RecorderBase().RecorderOnline && State.CableVisible && State.CableChecked;
    // The new flag is already stored here, so it is in place when the port is powered again. The
    // pause is an unforced wait: it ends at once while Delay is signalled or a USB device is in
    // use.
    if (VornComCable != oldCable && Form2.PortPowered) {
        PowerOffPort();
        Delay.Wait(1000);
        PowerOnPort(Model);
    }
}

// --- Recorder type -----------------------------------------------------------------------------

std::vector<TRecorderTypeEntry> RecorderTypeEntries(std::span<const TLoggerType> Types) {
    std::vector<TRecorderTypeEntry> entries;
    entries.reserve(Types.size());
    for (TLoggerType model : Types) {
        QString text = TCurrentLogger::TypeDisplayName(model, true);
        if (model == KvoCTDNr)
            text += QStringLiteral(" & Kvo CT");
        entries.push_back({model, text});
    }
    return entries;
}

// Pass the same list as to RecorderTypeEntries, which keeps its order, so that the index points at
// the matching entry. A Current that is not in the list selects the first one.
int RecorderTypeIndex(std::span<const TLoggerType> Types, TLoggerType Current) {
    if (Types.empty())
        return -1;
    const auto it = std::find(Types.begin(), Types.end(), Current);
    return it == Types.end() ? 0 : static_cast<int>(it - Types.begin());
}

RArrayOfLoggerType AllowedRecorderTypes() {
    RArrayOfLoggerType types;
    if (!CurrentLogger)
        return types;
    for (int i = 0; i < CurrentLogger->AllowedTypeCount(); ++i)
        types.push_back(CurrentLogger->GetAllowedType(i));
    return types;
}

QString SelectRecorderTypeCaption() {
    return EditionName(EditionIndex) + QStringLiteral(" - Select Recorder Type");
}
