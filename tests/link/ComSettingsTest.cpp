// The settings dialogs' logic, without windows: clamping, defaults, copy back, visibility, the
// cable power cycle, the port list and the recorder-type entries.
#include "core/ConnectionOptions.h"
#include "link/ComSettings.h"

#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/ProductionMode.h"
#include "link/Com4.h"
#include "support/FakeShell.h"
#include "support/LinkStateTest.h"
#include "support/VirtualClock.h"
#include "recorder/Recorder.h"

#include <gtest/gtest.h>
#include <span>

#include <memory>
#include <mutex>
#include <vector>

namespace {

// The tests set program-wide state such as Form2, VornComCable, AutoDataRetrieve and EditionIndex
// directly. Some also count on starting values they do not set themselves, for example an
// InterruptPulseMs of 500 in the copy-back test.
class ComSettingsTest : public LinkStateTest {};

// --- Communication parameters ------------------------------------------------------------------

TEST_F(ComSettingsTest, CopyInClampsEveryValueIntoItsControl) {
    // The saved settings are in milliseconds. "shown" holds what the controls must display, where
    // CPTout is a track bar position in steps of 100 ms.
    struct Case {
        TComParKind kind;
        uint8_t prompts;
        uint16_t promptDelay, readTimeout, commandDelay, powerOn, pulse, wakeup;
        TComParValues shown;
    };
    // Together the rows pin both ends of each range: prompts 1 to 5, prompt delay 100 (or 0) to
    // 4000, time-out position 10 to 40, command delay 0 to 1000, and the last three times 10 to
    // 2000. 65535 is the largest value a uint16_t setting can hold.
    const Case cases[] = {
        // Defaults pass unchanged (2000 ms is position 20).
        {TComParKind::Standard, 3, 100, 2000, 100, 500, 500, 50, {3, 100, 20, 100, 500, 500, 50}},
        // Too high: 5000 ms is position 50, the track bar tops at 40.
        {TComParKind::Standard,
         9,
         9000,
         5000,
         5000,
         65535,
         65535,
         65535,
         {5, 4000, 40, 1000, 2000, 2000, 2000}},
        // Too low: 999 ms is position 9; the standard prompt delay starts at 100.
        {TComParKind::Standard, 0, 0, 999, 0, 0, 0, 0, {1, 100, 10, 0, 10, 10, 10}},
        // The power-cycle dialog lets the prompt delay go down to 0.
        {TComParKind::Mrl, 0, 0, 999, 0, 0, 0, 0, {1, 0, 10, 0, 10, 10, 10}},
    };
    // Each pass writes all seven settings, so nothing carries over from the case before.
    for (const Case& c : cases) {
        Form2.Timings.ConnectPrompts = c.prompts;
        Form2.Timings.PromptDelayMs = c.promptDelay;
        Form2.Timings.ReadTimeoutMs = c.readTimeout;
        Form2.Timings.CommandDelayMs = c.commandDelay;
        Form2.Timings.PowerOnDelayMs = c.powerOn;
        Form2.Timings.InterruptPulseMs = c.pulse;
        Form2.Timings.InterruptWakeupMs = c.wakeup;
        const TComParValues v = ComParCopyIn(c.kind);
        SCOPED_TRACE(testing::Message() << "read time-out " << c.readTimeout);
        EXPECT_EQ(v.NCP, c.shown.NCP);
        EXPECT_EQ(v.CPD, c.shown.CPD);
        EXPECT_EQ(v.CPTout, c.shown.CPTout);
        EXPECT_EQ(v.F0D, c.shown.F0D);
        EXPECT_EQ(v.POD, c.shown.POD);
        EXPECT_EQ(v.IPL, c.shown.IPL);
        EXPECT_EQ(v.IWT, c.shown.IWT);
    }
}

// Accepting the dialog without touching it can change a saved setting, because the copy back sees
// just the clamped position: 5000 ms becomes position 50, is cut to 40, and is stored as 4000.
TEST_F(ComSettingsTest, SavedTimeoutBeyondTheRangeIsStoredAsTheTopOfTheRange) {
    Form2.Timings.ReadTimeoutMs = 5000;
    ComParCopyBack(TComParKind::Standard, ComParCopyIn(TComParKind::Standard));
    EXPECT_EQ(Form2.Timings.ReadTimeoutMs, 4000); // position 40 x 100
}

TEST_F(ComSettingsTest, DefaultsOfBothDialogs) {
    // Each field differs from its default, so a field that ComParDefaults skips keeps a
    // recognisable value. That is how the 1250 below shows the power-on delay was not touched.
    const TComParValues odd{5, 3000, 35, 750, 1250, 1500, 1750};

    TComParValues standard = odd;
    ComParDefaults(TComParKind::Standard, standard);
    EXPECT_EQ(standard.NCP, 3);
    EXPECT_EQ(standard.CPD, 100);
    EXPECT_EQ(standard.CPTout, 20);
    EXPECT_EQ(standard.F0D, 100);
    EXPECT_EQ(standard.POD, 1250); // the power-on delay is left

    TComParValues mrl = odd;
    ComParDefaults(TComParKind::Mrl, mrl);
    EXPECT_EQ(mrl.NCP, 3);
    EXPECT_EQ(mrl.CPD, 100);
    EXPECT_EQ(mrl.CPTout, 20);
    EXPECT_EQ(mrl.F0D, 100);
    EXPECT_EQ(mrl.POD, 500);
    EXPECT_EQ(mrl.IPL, 500);
    EXPECT_EQ(mrl.IWT, 50);
}

TEST_F(ComSettingsTest, CopyBackStoresEachValueAndOnlyThePowerCycleDialogTheInterruptTimes) {
    // The two 1999s are bait: if the standard dialog wrote the interrupt times, they would replace
    // the 500 and 50 expected below. The time-out is scaled back from its position, 35 x 100 =
    // 3500.
    ComParCopyBack(TComParKind::Standard, {4, 1500, 35, 250, 800, 1999, 1999});
    EXPECT_EQ(Form2.Timings.ConnectPrompts, 4);
    EXPECT_EQ(Form2.Timings.PromptDelayMs, 1500);
    EXPECT_EQ(Form2.Timings.ReadTimeoutMs, 3500);
    EXPECT_EQ(Form2.Timings.CommandDelayMs, 250);
    EXPECT_EQ(Form2.Timings.PowerOnDelayMs, 800);
    EXPECT_EQ(Form2.Timings.InterruptPulseMs, 500); // not on the standard dialog
    EXPECT_EQ(Form2.Timings.InterruptWakeupMs, 50);

    // The same seven fields now go through the power-cycle dialog, which does store the last two.
    // Position 12 gives a time-out of 1200 ms.
    ComParCopyBack(TComParKind::Mrl, {2, 0, 12, 0, 60, 1200, 10});
    EXPECT_EQ(Form2.Timings.PromptDelayMs, 50); // a prompt delay of 0 is stored as 50
    EXPECT_EQ(Form2.Timings.ReadTimeoutMs, 1200);
    EXPECT_EQ(Form2.Timings.InterruptPulseMs, 1200);
    EXPECT_EQ(Form2.Timings.InterruptWakeupMs, 10);
}

// --- Connection options ------------------------------------------------------------------------

TEST_F(ComSettingsTest, CableOptionOnlyForBoxFamilyOffLineInProductionOrForModels5_6_20) {
    struct Case {
        TLoggerType model;
        bool online, production, offered;
    };
    // KvoBrivoNr needs production mode, the Pelor, CTD and Orsolt models are offered the option
    // without it, and the Moorlin models are refused even with it. Being on line withdraws the
    // offer in either group.
    const Case cases[] = {
        {KvoBrivoNr, false, false, false}, {KvoBrivoNr, false, true, true},
        {KvoBrivoNr, true, true, false},   {KvoPelorNr, false, false, true},
        {KvoCTDNr, false, false, true},    {KvoOrsoltNr, false, false, true},
        {KvoOrsoltNr, true, false, false}, {MoorlinMiniNr, false, true, false},
        {MoorlinTDNr, false, true, false},
    };
    for (const Case& c : cases) {
        CurrentRecorder().RecorderOnline = c.online;
        ProductionMode = c.production;
        // The setting is on in each case, so an unchecked box can only come from the option not
        // being offered, not from the stored value.
        VornComCable = true;
        SCOPED_TRACE(testing::Message()
                     << "model " << c.model << " online " << c.online << " production " << c.production);
        EXPECT_EQ(CableOptionOffered(c.model), c.offered);
        const TConnectionOptionsState s = ConnectionOptionsCopyIn(c.model);
        EXPECT_EQ(s.CableVisible, c.offered);
        EXPECT_EQ(s.CableChecked, c.offered); // hidden: unchecked
    }
}

TEST_F(ComSettingsTest, RetrieveItemsMapToTheSetting) {
    // Items in the order "don't", "automatic", "ask" stand for 1, 0, 2.
    const std::pair<int, int> settingToItem[] = {{1, 0}, {0, 1}, {2, 2}, {7, 2}};
    // An unknown setting such as 7 falls back to "ask", item 2.
    for (auto [setting, item] : settingToItem) {
        AutoDataRetrieve = static_cast<uint8_t>(setting);
        EXPECT_EQ(ConnectionOptionsCopyIn(KvoBrivoNr).RetrieveItem, item) << setting;
    }
    // The reverse mapping undoes the one above for items 0 to 2. With nothing selected, item -1,
    // the setting becomes 2, so a missing choice leads to a question and not to an automatic
    // retrieve.
    const std::pair<int, int> itemToSetting[] = {{0, 1}, {1, 0}, {2, 2}, {-1, 2}};
    for (auto [item, setting] : itemToSetting)
        EXPECT_EQ(RetrieveSettingFromItem(item), setting) << item;
}

TEST_F(ComSettingsTest, EchoBoxIsTheBoxFamilysAndSetsBothEchoOptions) {
    // Just one of the two options is on, to show that the box is ticked by either of them. The
    // copy back then writes both from the single box, so a mixed pair does not survive accepting
    // the dialog.
    DataEchoCheck = false;
    DataEchoReadBack = true;
    TConnectionOptionsState s = ConnectionOptionsCopyIn(KvoBrivoNr);
    EXPECT_TRUE(s.EchoVisible);
    EXPECT_TRUE(s.EchoChecked); // either option ticks it

    s.EchoChecked = false;
    s.CrcBox = false;
    s.CompareBox = false;
    // Item 1 is "automatic", which is stored as setting 0.
    s.RetrieveItem = 1;
    ConnectionOptionsCopyBack(s, KvoBrivoNr);
    EXPECT_FALSE(DataEchoCheck);
    EXPECT_FALSE(DataEchoReadBack);
    EXPECT_FALSE(RidCrcTest);
    EXPECT_FALSE(RidCompareTest);
    EXPECT_EQ(AutoDataRetrieve, 0);

    // Outside the box family the box is hidden and the options stay as they are.
    s = ConnectionOptionsCopyIn(MoorlinTDNr);
    EXPECT_FALSE(s.EchoVisible);
    // Ticking the hidden box must have no effect: both options are still false from the copy back
    // above and would turn true if the model were not checked.
    s.EchoChecked = true;
    ConnectionOptionsCopyBack(s, MoorlinTDNr);
    EXPECT_FALSE(DataEchoCheck);
    EXPECT_FALSE(DataEchoReadBack);
}

TEST_F(ComSettingsTest, CableIsClearedOutsideTheBoxFamilyAndWhileOnLine) {
    // The state is filled by hand, not by ConnectionOptionsCopyIn, to show that the copy back
    // checks the model and the on-line flag itself and does not rely on CableVisible.
    TConnectionOptionsState s;
    s.CableVisible = true; // as if the form had offered it
    s.CableChecked = true;

    ConnectionOptionsCopyBack(s, KvoPelorNr);
    EXPECT_TRUE(VornComCable);

    // A model that cannot have the cable clears the setting instead of leaving the old true in
    // place.
    ConnectionOptionsCopyBack(s, MoorlinMiniNr);
    EXPECT_FALSE(VornComCable);

    // Set again because the previous call cleared it; otherwise the last check would pass without
    // the on-line rule doing anything.
    VornComCable = true;
    CurrentRecorder().RecorderOnline = true;
    ConnectionOptionsCopyBack(s, KvoPelorNr);
    EXPECT_FALSE(VornComCable);
}

// Records the line changes with their virtual time.
class LineRecorder final : public ILink {
public:
    // The defaulted comparison lets a whole log be checked against an expected vector, so a
    // missing, extra, reordered or mistimed change fails.
    struct Change {
        int64_t timeMs;
        char line; // 'D' or 'R'
        bool on;
        bool operator==(const Change&) const = default;
    };
    // The log belongs to the test and is held by reference, so it can be read after the link
    // itself has been handed over. It must outlive the link.
    explicit LineRecorder(std::vector<Change>& log) : log_(log) {}
    bool Open(uint32_t) override { return open_ = true; }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    bool SetBaud(uint32_t) override { return true; }
    bool SetDtr(bool On) override { return record('D', On); }
    bool SetRts(bool On) override { return record('R', On); }
    void Purge() override {}
    // Writes succeed and reads return no bytes, so the link acts like an open port with a silent
    // device behind it.
    bool Write(std::span<const uint8_t>) override { return true; }
    std::size_t Read(std::span<uint8_t>, int, int) override { return 0; }
    void Abort() override {}
    QString ErrorText() const override { return {}; }

private:
    // Returns true so that SetDtr and SetRts report success to the caller.
    bool record(char line, bool on) {
        log_.push_back({Clock().NowMs(), line, on});
        return true;
    }
    std::vector<Change>& log_;
    bool open_ = false;
};

TEST_F(ComSettingsTest, CableChangeWhilePoweredCyclesTheLinesSoTheNewDtrHolds) {
    FakeShell shell;
    // With virtual time the one-second pause of the power cycle can be checked to the millisecond.
    VirtualClockScope clock(10'000);
    std::vector<LineRecorder::Change> log;
    // The factory must be in place before OpenComPort, which gets its link from it.
    Form2.SetSerialLinkFactory([&log](const QString&) { return std::make_unique<LineRecorder>(log); });
    Form2.ComPortNumber = QStringLiteral("/dev/fake0");
    ASSERT_TRUE(OpenComPort(KvoPelorNr)); // box family, no cable: DTR off, RTS on
    ASSERT_TRUE(Form2.PortPowered);

    TConnectionOptionsState s = ConnectionOptionsCopyIn(KvoPelorNr);
    ASSERT_TRUE(s.CableVisible);

    // The same cable setting again: the lines are left alone.
    log.clear();
    ConnectionOptionsCopyBack(s, KvoPelorNr);
    EXPECT_TRUE(log.empty());

    // Read here and not assumed to be 10000, so the expected times do not depend on any time spent
    // while opening the port.
    const int64_t t0 = clock.NowMs();
    s.CableChecked = true;
    ConnectionOptionsCopyBack(s, KvoPelorNr);
    // Both lines drop together, stay off for 1000 ms and rise together. DTR was off without the
    // cable and ends on with it, while RTS returns to on.
    const std::vector<LineRecorder::Change> expected{
        {t0, 'D', false}, {t0, 'R', false}, {t0 + 1000, 'D', true}, {t0 + 1000, 'R', true}};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(Form2.PortPowered);

    // Unpowered: the change is stored, the lines stay off.
    PowerOffPort();
    // Cleared after PowerOffPort, so that line changes made by the power-off itself are not
    // counted against the copy back.
    log.clear();
    s.CableChecked = false;
    ConnectionOptionsCopyBack(s, KvoPelorNr);
    EXPECT_FALSE(VornComCable);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(Form2.PortPowered);
}

// --- Port list ---------------------------------------------------------------------------------

TEST_F(ComSettingsTest, PortListHoldsTheOpenablePortsAndAlwaysTheCurrentOne) {
    const std::vector<TSerialPortName> available{
        {"ttyS0", ""}, {"ttyUSB0", "USB Serial"}, {"ttyUSB1", "Busy adapter"}};
    std::vector<QString> probed;
    // Notes each device it is asked about and refuses one port. It is given full device paths,
    // while the available list holds bare names.
    const TPortProbe probe = [&probed](const QString& device) {
        probed.push_back(device);
        return device != "/dev/ttyUSB1";
    };

    struct Case {
        QString current;
        std::vector<QString> values; // stored texts of the entries, in order
        int selected;
        QString selectedText;
    };
    const Case cases[] = {
        // A pseudo-terminal the system does not list, and which may not open now: still listed.
        {"/dev/pts/4", {"ttyS0", "ttyUSB0", "/dev/pts/4"}, 2, "/dev/pts/4"},
        // A listed port is the current one, shown once, with its description.
        {"ttyUSB0", {"ttyS0", "ttyUSB0"}, 1, "ttyUSB0 (USB Serial)"},
        // A bare number names ttyS(n-1) and keeps its stored form.
        {"1", {"1", "ttyUSB0"}, 0, "ttyS0"},
        {"3", {"ttyS0", "ttyUSB0", "3"}, 2, "ttyS2"},
        // The current port that cannot be opened stays on the list.
        {"ttyUSB1", {"ttyS0", "ttyUSB0", "ttyUSB1"}, 2, "ttyUSB1 (Busy adapter)"},
        // "0": no port yet, nothing selected.
        {"0", {"ttyS0", "ttyUSB0"}, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current.toStdString());
        // The probe lambda keeps adding to the same vector, so it is emptied before each case.
        probed.clear();
        const TComDefState s = ComDefCopyIn(true, c.current, available, probe);
        std::vector<QString> values;
        for (const TComPortChoice& p : s.Ports)
            values.push_back(p.Value);
        EXPECT_EQ(values, c.values);
        // An assertion that stops the test, since the value is used as an index just below. -1
        // means no selection and skips that lookup.
        ASSERT_EQ(s.Selected, c.selected);
        if (c.selected >= 0) {
            EXPECT_EQ(s.Ports[static_cast<std::size_t>(c.selected)].Text, c.selectedText);
        }
        // The current port is never probed: it may be open here already.
        for (const QString& device : probed)
            EXPECT_NE(device, ComPortDeviceName(c.current));
        EXPECT_TRUE(s.PowerOn);
    }
}

TEST_F(ComSettingsTest, PortChoiceComesFromTheTypedPathElseTheSelectionElseStays) {
    TComDefState s;
    s.Ports = {{"ttyS0", "ttyS0"}, {"ttyUSB0", "ttyUSB0"}};
    s.Selected = 1;
    s.PowerOn = false;
    bool powerOn = true;
    // A value found neither in the list nor in the typed path, so it is clear whether the port was
    // replaced or kept.
    QString port = "7";

    ComDefCopyBack(s, powerOn, port);
    EXPECT_EQ(port, "ttyUSB0");
    EXPECT_FALSE(powerOn);

    // The selection is still 1, so this shows that a typed path wins over it, and that surrounding
    // blanks are trimmed.
    s.TypedPath = "  /dev/pts/9 ";
    ComDefCopyBack(s, powerOn, port);
    EXPECT_EQ(port, "/dev/pts/9");

    // A path of blanks counts as not typed. With no selection either, the port keeps the 7 set
    // again below.
    s.TypedPath = "   ";
    s.Selected = -1;
    port = "7";
    ComDefCopyBack(s, powerOn, port);
    EXPECT_EQ(port, "7");
}

// --- Recorder type -----------------------------------------------------------------------------

TEST_F(ComSettingsTest, RecorderTypeEntriesAndSelection) {
    const std::vector<TLoggerType> types{KvoBrivoNr, KvoCTDNr, MoorlinTDNr};
    EditionIndex = 1;
    const auto entries = RecorderTypeEntries(types);
    // Stops the test on a wrong size, because the entries are indexed directly afterwards.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Text, "Kvo Brivo");
    EXPECT_EQ(entries[1].Text, "Kvo CTD & Kvo CT");
    EXPECT_EQ(entries[1].Model, KvoCTDNr);
    EXPECT_EQ(entries[2].Model, MoorlinTDNr);

    // Edition 3 names the variant models with "-T".
    EditionIndex = 3;
    EXPECT_EQ(RecorderTypeEntries(types)[1].Text, "Kvo CTD-T & Kvo CT");

    // The index is the position in the offered list, not the model number. An empty list gives -1,
    // as there is no first entry to fall back on.
    EXPECT_EQ(RecorderTypeIndex(types, MoorlinTDNr), 2);
    EXPECT_EQ(RecorderTypeIndex(types, KvoGPSNr), 0); // not offered: the first
    EXPECT_EQ(RecorderTypeIndex({}, KvoGPSNr), -1);

    EditionIndex = 2;
    EXPECT_EQ(SelectRecorderTypeCaption(), EditionName(2) + " - Select Recorder Type");
}

TEST_F(ComSettingsTest, EditionWithOneModelOffersOneRenamedEntry) {
    EditionIndex = 2;
    ApplyEditionModelOverrides(2);
    CreateCurrentLogger({KvoBrivoNr});
    // The types come from AllowedRecorderTypes here, not from a list written in the test, so the
    // single entry also depends on the set given to CreateCurrentLogger. The same model reads "Kvo
    // Brivo" under edition 1.
    const auto entries = RecorderTypeEntries(AllowedRecorderTypes());
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Text, "Kvo Brivo PU");
}

} // namespace
