// The run protocol of the sequence dialogs, the base operations, the start-time rule, the
// frames and the online factory, on a recording fake form.
#include "sequence/NmsBase.h"
#include "sequence/NMSUtil.h"
#include "sequence/NmsDefinition.h"
#include "sequence/OnlineFactory.h"
#include "sequence/SequenceServicesImpl.h"
#include "sequence/TemplateList.h"
#include "platform/DateTime.h"

#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "core/SequenceServices.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "support/RecordingPresenter.h"
#include "recorder/Recorder.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

// 2026-12-12 10:00:30.
TDateTime fixedNow() {
    // The clock stands half a minute past a full one, at minute 600.5 of the day. A start in whole
    // minutes therefore never equals now plus whole minutes, and truncation and rounding give
    // different results.
    return EncodeDateTime(2026, 12, 12, 10, 0, 30, 0);
}

// The base logic with every slot recorded; ShowModalOk plays the user's script: each entry is
// an OK press (true) that validates, or a Cancel (false) that ends the dialog.
class RecordingForm : public TNmsBase, public INmsForm {
public:
    // Slot names in the order of entry. The overrides below log before they call the base, so a
    // slot that the base calls from within another one follows its caller in the list.
    std::vector<std::string> calls;
    // One entry for each button press while the dialog is open. ShowModalOk walks the script
    // without consuming it.
    std::vector<bool> presses;
    // Validation answers, in order; once used up every validation passes.
    std::vector<bool> validations;

    void SaveControls() override {
        calls.push_back("SaveControls");
        TNmsBase::SaveControls();
    }
    void RestoreControls() override {
        calls.push_back("RestoreControls");
        TNmsBase::RestoreControls();
    }
    void LoadFromNms() override {
        calls.push_back("LoadFromNms");
        TNmsBase::LoadFromNms();
    }
    void StoreToNms(uint8_t Value, TDateTime& Start) override {
        calls.push_back("StoreToNms");
        TNmsBase::StoreToNms(Value, Start);
    }
    void LoadTemplate(bool FromTemplate) override {
        calls.push_back(FromTemplate ? "LoadTemplate(true)" : "LoadTemplate(false)");
        TNmsBase::LoadTemplate(FromTemplate);
    }
    // The base's own check runs first. A scripted answer is used up only when that check passes,
    // so a refusal by the base leaves the script where it was.
    bool ValidateOk() override {
        calls.push_back("ValidateOk");
        if (!TNmsBase::ValidateOk())
            return false;
        if (validations.empty())
            return true;
        const bool ok = validations.front();
        validations.erase(validations.begin());
        return ok;
    }
    // Records without calling the base, unlike the slots above. For these tests the call itself is
    // the proof that a run was given up.
    void CancelEdit() override { calls.push_back("CancelEdit"); }
    // A refused OK goes on to the next press, as a dialog does that stays open. Presses {true,
    // true} with validations {false} validate twice and return true. A script that runs out counts
    // as Cancel.
    bool ShowModalOk() override {
        calls.push_back("ShowModal");
        for (const bool ok : presses) {
            if (!ok)
                return false;
            if (ValidateOk())
                return true;
        }
        return false;
    }
    // Not recorded in the list. The unattended run shows the button by the LoadTemplate(false)
    // that follows from it.
    void DefaultBtnClick() override { TNmsBase::DefaultBtnClick(); }
    // The frame holds whole minutes, so seconds in the given start do not survive this call.
    void SetFrameStartDateTime(TDateTime Value) override { StartTimeConfigFrame.SetStartDateTime(Value); }
    bool SaveAsTemplateChecked() const override { return SaveAsTemplateChk; }
};

// Gives each test its own folder, a fixed clock, an emptied definition and template list, and a
// presenter that records notices. All of this but the folder is shared by the whole process, so a
// test that changes more of it must have it put back in TearDown.
class NmsBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here skips the test body, but TearDown still runs. The resets there
        // must therefore work after a partial set-up.
        ASSERT_TRUE(dir.isValid());
        // The sequence folder follows from this root, so templates and their list stay inside the
        // temporary folder.
        AppPaths::setRoot(dir.path());
        SetNowFunction(fixedNow);
        ResetNmsDefinition();
        ResetTemplateList();
        // Notices end up in the recorder instead of a message box. Tests read their number and
        // texts from it, also to prove that no notice came.
        presenter = RecordingPresenter::Install();
        CreateCurrentLogger({KvoBrivoNr});
        CurrentLogger->SetLoggerType(KvoBrivoNr);
        // The recorder state outlives a test, and being online changes which template source a
        // load picks.
        CurrentRecorder().RecorderOnline = false;
    }
    void TearDown() override {
        CurrentRecorder().RecorderOnline = false;
        ResetMessagePresenter();
        ResetTemplateList();
        ResetNmsDefinition();
        ResetSequenceServices();
        ResetCurrentLogger();
        // Tests replace the clock too, some with their own lambdas, so the real one is put back
        // here whatever a test left.
        ResetNowFunction();
        AppPaths::reset();
    }
    // A last start well in the future, so EnsureFutureStartTime leaves it.
    static void lastStart(int y, int m, int d, int h, int n) {
        // Date and time are stored apart: whole days in one, the fraction of a day in the other.
        // 08:15 is 8.25 / 24 = 0.34375.
        NmsDefinition().NmsLastStartDate = EncodeDate(y, m, d);
        NmsDefinition().NmsLastStartTime = EncodeTime(h, n, 0, 0);
    }

    // The folder is deleted with the fixture object, which is after TearDown, so it still exists
    // while the resets run.
    QTemporaryDir dir;
    std::shared_ptr<RecordingPresenter> presenter;
};

using CallList = std::vector<std::string>;

// Each case scripts the user and compares the complete call list, so an extra, missing or swapped
// slot fails. StoreToNms may appear only after an accepted validation, and CancelEdit takes its
// place otherwise.
TEST_F(NmsBaseTest, RunCallsTheSlotsInTheProtocolsOrder) {
    struct Case {
        const char* name;
        bool unattended;
        std::vector<bool> presses;
        std::vector<bool> validations;
        bool result;
        CallList calls;
    };
    const std::vector<Case> cases{
        {"OK",
         false,
         {true},
         {},
         true,
         {"LoadFromNms", "SaveControls", "ShowModal", "ValidateOk", "StoreToNms"}},
        {"refused then OK",
         false,
         {true, true},
         {false},
         true,
         {"LoadFromNms", "SaveControls", "ShowModal", "ValidateOk", "ValidateOk", "StoreToNms"}},
        {"Cancel", false, {false}, {}, false, {"LoadFromNms", "SaveControls", "ShowModal", "CancelEdit"}},
        {"refused then Cancel",
         false,
         {true, false},
         {false},
         false,
         {"LoadFromNms", "SaveControls", "ShowModal", "ValidateOk", "CancelEdit"}},
        // Unattended: the default button loads the source's template (which remembers the
        // controls first), then the run validates as an OK would.
        {"unattended",
         true,
         {},
         {},
         true,
         {"LoadFromNms", "LoadTemplate(false)", "SaveControls", "ValidateOk", "StoreToNms"}},
        {"unattended refused",
         true,
         {},
         {false},
         false,
         {"LoadFromNms", "LoadTemplate(false)", "SaveControls", "ValidateOk", "CancelEdit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, so that no case depends on what the run before it left in the
        // definition.
        lastStart(2026, 12, 20, 8, 15);
        // A new form for each case, because the recorded calls pile up in the object.
        RecordingForm form;
        form.presses = c.presses;
        form.validations = c.validations;
        // Read before each run, as the accepted cases ahead in the list have already stored a
        // start. Comparing with a fixed value would mix their result into the refused ones.
        const TDateTime before = NmsDefinition().NmsStartDate;
        EXPECT_EQ(TNmsBase::Run(form, 0, c.unattended, EncodeDateTime(2026, 12, 24, 6, 30, 0, 0)), c.result);
        EXPECT_EQ(form.calls, c.calls);
        if (!c.result) { // nothing stored
            EXPECT_EQ(NmsDefinition().NmsStartDate, before);
        }
    }
}

// An attended run stores what the frame shows, here the last start of 20 December 08:15. An
// unattended run stores the start it is given, 24 December 06:30, although a last start is there
// as well.
TEST_F(NmsBaseTest, StoredStartIsTheFramesOrTheUnattendedStart) {
    lastStart(2026, 12, 20, 8, 15);
    RecordingForm form;
    form.presses = {true};
    ASSERT_TRUE(TNmsBase::Run(form, 0, false, 0));
    EXPECT_EQ(NmsDefinition().NmsStartDate, EncodeDate(2026, 12, 20));
    // Times are fractions of a day in floating point, so they are compared with a tolerance. 1e-9
    // of a day is about 0.09 ms, far below the minute that matters here.
    EXPECT_NEAR(NmsDefinition().NmsStartTime, EncodeTime(8, 15, 0, 0), 1e-9);

    RecordingForm unattended;
    ASSERT_TRUE(TNmsBase::Run(unattended, 0, true, EncodeDateTime(2026, 12, 24, 6, 30, 0, 0)));
    EXPECT_EQ(NmsDefinition().NmsStartDate, EncodeDate(2026, 12, 24));
    EXPECT_NEAR(NmsDefinition().NmsStartTime, EncodeTime(6, 30, 0, 0), 1e-9);
    // Both starts lie days ahead of the fixed clock, so neither run has a reason to correct them
    // or to give a notice.
    EXPECT_EQ(presenter->CallCount(), 0u);
}

TEST_F(NmsBaseTest, OpeningProposesAStartThatOkStillAcceptsAMinuteLater) {
    // At 10:00:30 OK accepts 10:04:00 at the earliest (trunc(600.5 + 4) min) until 10:00:59 only;
    // a last start of 09:00 today becomes 10:05:00, which passes until 10:01:59.
    lastStart(2026, 12, 12, 9, 0);
    TNmsBase base;
    // Opening moves a last start that is too early both in the definition and in the frame. The
    // two are checked separately below, because OK later reads the frame.
    base.LoadFromNms();
    EXPECT_EQ(NmsDefinition().NmsLastStartDate, EncodeDate(2026, 12, 12));
    EXPECT_NEAR(NmsDefinition().NmsLastStartTime, EncodeTime(10, 5, 0, 0), 1e-9);
    EXPECT_EQ(base.StartTimeConfigFrame.Date, EncodeDate(2026, 12, 12));
    EXPECT_EQ(base.StartTimeConfigFrame.Hour, 10);
    EXPECT_EQ(base.StartTimeConfigFrame.Minute, 5);
    // The second moment is the last millisecond before 10:02. It is minute 601.99998, and
    // trunc(601.99998 + 4) = 605 is 10:05, just the proposed start; one millisecond later it would
    // be 606.
    for (const TDateTime okAt : {EncodeDateTime(2026, 12, 12, 10, 0, 30, 0), EncodeDateTime(2026, 12, 12, 10, 1, 59, 999)}) {
        // The moment is captured by value, because the clock keeps the function after this
        // statement.
        SetNowFunction([okAt] { return okAt; });
        // Fetched anew in each round, since CheckStartTime takes the start by reference and may
        // change it.
        TDateTime start = base.StartTimeConfigFrame.GetStartDateTime();
        EXPECT_FALSE(TNMSUtil::CheckStartTime(start)) << FormatDateTime(u"hh:nn:ss.zzz", okAt).toStdString();
    }
    EXPECT_EQ(presenter->CallCount(), 0u);
    // The steps below count on 10:00:30 again.
    SetNowFunction(fixedNow);

    // A last start the frame shows before 10:05 moves too (10:04:45 shows as 10:04); 10:05 stays.
    lastStart(2026, 12, 12, 10, 4);
    // A day has 86400 seconds, so this adds 45 seconds to 10:04.
    NmsDefinition().NmsLastStartTime += 45.0 / 86400;
    base.LoadFromNms();
    EXPECT_NEAR(NmsDefinition().NmsLastStartTime, EncodeTime(10, 5, 0, 0), 1e-9);
    lastStart(2026, 12, 12, 10, 5);
    base.LoadFromNms();
    EXPECT_NEAR(NmsDefinition().NmsLastStartTime, EncodeTime(10, 5, 0, 0), 1e-9);
    // Across midnight: at 23:58:00 OK accepts 00:02 the next day; proposed 00:03.
    SetNowFunction([] { return EncodeDateTime(2026, 12, 12, 23, 58, 0, 0); });
    lastStart(2026, 12, 12, 9, 0);
    base.LoadFromNms();
    // 23:58 is minute 1438. Five more make 1443, three past the 1440 of a day, so the date has to
    // move on together with the time.
    EXPECT_EQ(NmsDefinition().NmsLastStartDate, EncodeDate(2026, 12, 13));
    EXPECT_NEAR(NmsDefinition().NmsLastStartTime, EncodeTime(0, 3, 0, 0), 1e-9);
}

// The source follows from the state of the recorder. Being online wins over a sequence number: the
// last two cases both have sequence 3 and differ in the online flag alone.
TEST_F(NmsBaseTest, LoadSetsModeSourceCaptionAndUnticksTheSaveBox) {
    struct Case {
        bool online;
        bool noRecorder;
        int sequence;
        uint8_t source;
        const char* caption;
        const char* name;
    };
    const Case cases[]{
        {false, true, 0, 0, "Use Default", "--------"},
        {false, false, 0, 1, "Use Recorder", "MS-RID"},
        {false, false, 3, 2, "Use Sequence", "MS-MID"}, // a sequence number, not online
        {true, false, 3, 3, "Use On-Line", "MS-ONL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        CurrentRecorder().RecorderOnline = c.online;
        CurrentLogger->NoRecorder = c.noRecorder;
        CurrentLogger->SetSequenceNumber(c.sequence);
        // Set for one case only, so that the mode box is seen in both positions.
        NmsDefinition().MultiStartMode = c.source == 2;
        TNmsBase base;
        // Ticked before the load, as otherwise the check that loading unticks it could not fail.
        base.SaveAsTemplateChk = true;
        base.LoadFromNms();
        EXPECT_EQ(base.DefaultSource, c.source);
        EXPECT_EQ(base.DefaultBtnCaption, QString::fromLatin1(c.caption));
        EXPECT_EQ(DefaultTemplateName(c.source), QString::fromLatin1(c.name));
        EXPECT_FALSE(base.SaveAsTemplateChk);
        EXPECT_EQ(base.ModeBox, NmsDefinition().MultiStartMode ? 1 : 0);
        // The button loads the template of the source found by LoadFromNms, so it must come after
        // it. No template file was put there beforehand, and the name is set all the same.
        base.DefaultBtnClick();
        EXPECT_EQ(NmsDefinition().NmsTemplateName, QString::fromLatin1(c.name));
    }
}

TEST_F(NmsBaseTest, UnattendedRunOnlineLoadsTheOnlineTemplate) {
    // "MS-ONL" as the decoding of the online recorder writes it.
    QDir().mkpath(NmsDir());
    IniFile ini(NmsDir() + "/MS-ONL.INI");
    // Any value but the reading default of 1 minute would do. It proves that the minutes come from
    // this file.
    ini.WriteInteger("I", "m", 7);
    // Six days later than the start handed to the run, so the stored date tells which of the two
    // was taken.
    ini.WriteInteger("Start", "SDate", static_cast<int>(EncodeDate(2026, 12, 30)));
    ASSERT_TRUE(ini.UpdateFile());
    CurrentRecorder().RecorderOnline = true;
    // No presses are scripted: an unattended run does not open the dialog.
    RecordingForm form;
    ASSERT_TRUE(TNmsBase::Run(form, 0, true, EncodeDateTime(2026, 12, 24, 6, 30, 0, 0)));
    EXPECT_EQ(NmsDefinition().NmsTemplateName, QStringLiteral("MS-ONL"));
    EXPECT_EQ(NmsDefinition().NmsTemplate.Minutes, 7);
    EXPECT_EQ(NmsDefinition().NmsStartDate, EncodeDate(2026, 12, 24)); // the given start, not the template's
}

// The limit holds from level A up to, but not including, level B. The cases test both edges of
// that range and both sides of the 45 days.
TEST_F(NmsBaseTest, StartDelayOf45DaysIsRefusedBetweenLevelsAAndB) {
    // Model 4 has both levels (A from 11, B from 17).
    CreateCurrentLogger({KvoTarvoNr});
    CurrentLogger->SetLoggerType(KvoTarvoNr);
    const uint8_t a = LoggerFirmwareMinA[KvoTarvoNr];
    const uint8_t b = LoggerFirmwareMinB[KvoTarvoNr];
    // With a below b, firmware b - 1 still lies within the limited range. With a above 0, a - 1
    // does not wrap round to 255.
    ASSERT_LT(a, b);
    ASSERT_GT(a, 0);
    struct Case {
        uint8_t firmware;
        double daysAhead;
        bool ok;
    };
    // now 10:00:30; the frame holds whole minutes, so 10:01 + 45 days is 45 days and 30 s ahead.
    const Case cases[]{
        {a, 45.0 + 0.5 / 1440, false},
        {a, 45.0 - 0.5 / 1440, true}, // 10:00 + 45 days: 30 s short
        {static_cast<uint8_t>(b - 1), 60, false},
        {b, 60, true},
        {static_cast<uint8_t>(a - 1), 60, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "firmware " << int(c.firmware) << " days " << c.daysAhead);
        CurrentLogger->Firmware = c.firmware;
        TNmsBase base;
        // Half a minute is 0.5 / 1440 of a day. Added to 10:00:30 it gives 10:01:00, taken off it
        // gives 10:00:00, so both starts are whole minutes and the frame keeps them exactly.
        base.StartTimeConfigFrame.SetStartDateTime(fixedNow() + c.daysAhead);
        // Refused cases leave their notices in the presenter, so each case counts from its own
        // beginning.
        const size_t before = presenter->CallCount();
        EXPECT_EQ(base.ValidateOk(), c.ok);
        if (c.ok) {
            EXPECT_EQ(presenter->CallCount(), before);
        } else {
            ASSERT_EQ(presenter->CallCount(), before + 1);
            const auto call = presenter->Calls().back();
            EXPECT_EQ(call.Caption, QStringLiteral("Invalid Start Date"));
            EXPECT_EQ(call.Text, QStringLiteral("The maximum start delay for this recorder is 45 days"));
            // The flags also carry the buttons, so the icon part is masked out before comparing.
            EXPECT_EQ(call.Flags & MB_ICONMASK, MB_ICONERROR);
        }
    }
}

TEST_F(NmsBaseTest, CheckStartTimeCorrectsAnEarlyStartWithItsNotice) {
    // An interval of 00:01:05 has a different value in each part, so the last line of the notice
    // shows that hours, minutes and seconds stand in the right order.
    NmsDefinition().NmsSingleInterval.Hours = 0;
    NmsDefinition().NmsSingleInterval.Minutes = 1;
    NmsDefinition().NmsSingleInterval.Seconds = 5;
    // At 10:00:30 the earliest start is trunc(600.5 + 4) min = 10:04:00.
    TDateTime start = EncodeDateTime(2026, 12, 12, 10, 2, 0, 0);
    // The result says whether the start was changed, and the new start comes back through the
    // argument. Adding four minutes and truncating leaves more than three and at most four, here
    // 3.5 minutes.
    EXPECT_TRUE(TNMSUtil::CheckStartTime(start));
    EXPECT_NEAR(start, EncodeDateTime(2026, 12, 12, 10, 4, 0, 0), 1e-9);
    ASSERT_EQ(presenter->CallCount(), 1u);
    const auto call = presenter->Calls()[0];
    EXPECT_EQ(call.Caption, QStringLiteral("Start time correction"));
    EXPECT_EQ(call.Text, QStringLiteral("The Start time must be set to at least 3 minutes future value\r"
                                        "The start time was changed to current time + 3 minutes\r"
                                        "------------------------\r"
                                        "Start date: 2026-12-12\r"
                                        "Start time: 10:04:00\r"
                                        "Meas. interval: 00:01:05"));
    // The earliest start itself, and anything later, stays without a notice.
    start = EncodeDateTime(2026, 12, 12, 10, 4, 0, 0);
    EXPECT_FALSE(TNMSUtil::CheckStartTime(start));
    EXPECT_EQ(presenter->CallCount(), 1u);
}

// SaveControls remembers the frame as loaded, so it must run before the edits. Called after them,
// it would remember 17:42 and the button would have nothing to put back.
TEST_F(NmsBaseTest, PreviousPutsBackTheStartTimeRememberedAtOpening) {
    lastStart(2026, 12, 20, 8, 15);
    TNmsBase base;
    base.LoadFromNms();
    base.SaveControls();
    base.StartTimeConfigFrame.Hour = 17;
    base.StartTimeConfigFrame.Minute = 42;
    base.PreviousBtnClick();
    EXPECT_EQ(base.StartTimeConfigFrame.Hour, 8);
    EXPECT_EQ(base.StartTimeConfigFrame.Minute, 15);
}

TEST_F(NmsBaseTest, FrameArithmetic) {
    TDateTimeConfigValue f;
    // One second before midnight shows that seconds are cut off and not rounded. Rounding would
    // move both the time and the date to the next day.
    f.SetStartDateTime(EncodeDateTime(2026, 12, 12, 23, 59, 59, 0));
    EXPECT_EQ(f.GetStartDate(), EncodeDate(2026, 12, 12));
    EXPECT_EQ(f.Hour, 23);
    EXPECT_EQ(f.Minute, 59); // the seconds fall away
    EXPECT_NEAR(f.GetStartDateTime(), EncodeDateTime(2026, 12, 12, 23, 59, 0, 0), 1e-9);
    // The picker's earliest date is 3 July 2001.
    f.SetStartDate(EncodeDate(1999, 1, 1));
    EXPECT_EQ(f.GetStartDate(), EncodeDate(2001, 7, 3));
    // 0.75 is 18:00 on the earliest date itself. The time of day is dropped, so the frame compares
    // as a whole day.
    f.SetStartDate(EncodeDate(2001, 7, 3) + 0.75);
    EXPECT_EQ(f.GetStartDate(), EncodeDate(2001, 7, 3));

    // 120 deg 30 min = 120.5; 12 deg 15 min 36 s = 12 + 0.25 + 0.01 = 12.26.
    TLatLongValue ll;
    ll.DLonD = 120;
    ll.DLonM = 30;
    ll.DLatD = 12;
    ll.DLatM = 15;
    ll.DLatS = 36;
    ll.Clamp();
    EXPECT_DOUBLE_EQ(ll.GetLongitude(), 120.5);
    EXPECT_NEAR(ll.GetLatitude(), 12.26, 1e-12);
    // Values beyond their range go to the nearest limit: 200 degrees of longitude to 180, 95 of
    // latitude to 90, and -1 second to 0.
    ll.DLonD = 200;
    ll.DLatD = 95;
    ll.DLonS = -1;
    ll.Clamp();
    EXPECT_EQ(ll.DLonD, 180);
    EXPECT_EQ(ll.DLatD, 90);
    EXPECT_EQ(ll.DLonS, 0);
}

TEST_F(NmsBaseTest, OnlineFactoryServesOnlyModels28And29) {
    EXPECT_NE(TOnlineFactory::CreateOnline(28), nullptr);
    EXPECT_NE(TOnlineFactory::CreateOnline(29), nullptr);
    // The direct neighbours 27 and 30 and the ends 0 and 255 of the byte. An unsupported model
    // gives a null pointer, so a caller has to check the result.
    for (const uint8_t model : {0, 2, 27, 30, 255})
        EXPECT_EQ(TOnlineFactory::CreateOnline(model), nullptr) << int(model);
}

TEST_F(NmsBaseTest, AnUnwritableTemplateLeavesNoListEntryAndTheDefinitionStands) {
    // Answers for the user: it supplies a description and agrees to save, so the run gets as far
    // as writing the template.
    struct Dialogs : ITemplateDialogs {
        bool SelectTemplate() override { return false; }
        bool AskTemplateDescription() override {
            NmsDefinition().NmsTemplateDesc = "d";
            return true;
        }
    } dialogs;
    // Registers a pointer to a local object, so it must be taken back before the object goes out
    // of scope.
    SetTemplateDialogs(&dialogs);
    InstallSequenceServices();
    // The sequence folder is a file: the template cannot be written there.
    {
        // Opening for writing creates a plain file under the folder's name. The block closes it
        // again before the run starts.
        QFile blocker(NmsDir());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    lastStart(2026, 12, 20, 8, 15);
    // Loading unticks the save box, so the tick has to be set after the base's load, at the point
    // where a user could set it.
    struct Checked : RecordingForm {
        void LoadFromNms() override {
            RecordingForm::LoadFromNms();
            SaveAsTemplateChk = true;
        }
    } checked;
    checked.presses = {true};
    // A template that cannot be saved does not fail the run: it returns true, and the start is
    // stored as with any OK.
    ASSERT_TRUE(TNmsBase::Run(checked, 0, false, 0));
    EXPECT_EQ(NmsDefinition().NmsStartDate, EncodeDate(2026, 12, 20)); // stored
    ASSERT_EQ(presenter->CallCount(), 1u);
    const auto call = presenter->Calls()[0];
    EXPECT_EQ(call.Caption, QStringLiteral("Save NMS as Template"));
    EXPECT_TRUE(call.Text.contains(NmsDir())) << call.Text.toStdString(); // where it could not be written
    // The list gets no entry for a template that was not written. Neither its file nor the count
    // in the definition may change.
    EXPECT_FALSE(QFile::exists(TemplateListFile()));
    EXPECT_EQ(NmsDefinition().NmsTemplateCount, 0);
    SetTemplateDialogs(nullptr);
}

} // namespace
