// The retrieve options: the dialog's rules and the offscreen dialog.
#include "core/CurrentLogger.h"
#include "recorder/IdDecoding.h"
#include "operations/Connect.h"
#include "recorder/MemoryImages.h"
#include "operations/UplDef.h"
#include "operations/ui/UplDef.h"
#include "support/FakeShell.h"
#include "recorder/Recorder.h"
#include "support/FakeShell.h"
#include "core/EstimateRecords.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Answers as the user would, and remembers what the dialog was shown.
class ScriptedDialog : public IRetrieveOptionsDialog {
public:
    bool Execute(const TRetrieveOptionsView& View, TRetrieveChoice& Choice, int32_t& SpinValue) override {
        // Recorded before the answer is decided, so a cancelled dialog still leaves its view for
        // the test to inspect.
        shown.push_back(View);
        if (!ok)
            return false;
        // Reached only on OK; after a cancel the caller's Choice and SpinValue stay untouched.
        Choice = choice;
        SpinValue = spin;
        return true;
    }
    std::vector<TRetrieveOptionsView> shown;
    bool ok = true;
    TRetrieveChoice choice = TRetrieveChoice::LastSaved;
    int32_t spin = 0;
};

class UplDefTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorder, logger and shell hooks are global, so leftovers of an earlier test are
        // cleared before the setup as well as after the test.
        Reset();
        CreateCurrentLogger({KvoBrivoNr});
        CurrentLogger->SetLoggerType(KvoBrivoNr);
        CurrentLogger->Firmware = 14;
        shell.Register();
        dialog = std::make_shared<ScriptedDialog>();
        SetRetrieveOptionsDialog(dialog);
        // Read only once the logger has its type and firmware, so the tests compare with the
        // capacity of the logger they run on.
        capacity = GetMemoryCapacityBytes();
        // A fatal failure in SetUp skips the test body, so no test runs with a capacity of 0,
        // where the limit checks would mean nothing.
        ASSERT_GT(capacity, 0);
    }
    void TearDown() override { Reset(); }
    static void Reset() {
        ResetUplDef();
        ResetConnect();
        ResetMemoryImages();
        ResetGlobalVariables();
        ResetCurrentLogger();
        ResetShellSeams();
    }
    FakeShell shell;
    std::shared_ptr<ScriptedDialog> dialog;
    int32_t capacity = 0;
};

} // namespace

TEST_F(UplDefTest, UserCountAboveTheCapacityIsStoredAsTheCapacity) {
    dialog->choice = TRetrieveChoice::UserDefined;
    // One byte too many is the smallest count that has to be cut: capacity + 1 is stored as
    // capacity, while the 500 further down is stored as it is.
    dialog->spin = capacity + 1;
    ASSERT_TRUE(EditRetrieveOptions());
    EXPECT_TRUE(CurrentRecorder().RetrieveUserDefined);
    EXPECT_EQ(CurrentRecorder().RetrieveUserByteCount, capacity);
    EXPECT_EQ(shell.writeAppSettingsCalls, 1);

    dialog->spin = 500;
    ASSERT_TRUE(EditRetrieveOptions());
    EXPECT_EQ(CurrentRecorder().RetrieveUserByteCount, 500);
}

TEST_F(UplDefTest, WholeMemoryReopensAsUserDefinedWithTheCapacity) {
    // A count other than the capacity, so the check below proves that choosing the whole memory
    // overwrites it.
    CurrentRecorder().RetrieveUserByteCount = 100;
    dialog->choice = TRetrieveChoice::WholeMemory;
    ASSERT_TRUE(EditRetrieveOptions());
    // The whole memory has no stored state of its own: it is kept as a user count equal to the
    // capacity, which is why the dialog reopens on UserDefined.
    EXPECT_TRUE(CurrentRecorder().RetrieveUserDefined);
    EXPECT_EQ(CurrentRecorder().RetrieveUserByteCount, capacity);

    // Cancelling the second call is just a way to capture the view it builds from the stored
    // values.
    dialog->ok = false;
    EXPECT_FALSE(EditRetrieveOptions());
    const TRetrieveOptionsView& v = dialog->shown.back();
    EXPECT_EQ(v.Choice, TRetrieveChoice::UserDefined);
    EXPECT_TRUE(v.UndEnabled);
    EXPECT_EQ(v.UND, capacity);
    EXPECT_EQ(v.MNB, QString::number(capacity));
    EXPECT_EQ(v.MNB2, v.MNB);
}

TEST_F(UplDefTest, CancelChangesAndWritesNothing) {
    CurrentRecorder().RetrieveUserDefined = true;
    // A count that neither a default nor the capacity is likely to match, so an unwanted write
    // would show.
    CurrentRecorder().RetrieveUserByteCount = 1234;
    dialog->ok = false;
    EXPECT_FALSE(EditRetrieveOptions());
    EXPECT_TRUE(CurrentRecorder().RetrieveUserDefined);
    EXPECT_EQ(CurrentRecorder().RetrieveUserByteCount, 1234);
    EXPECT_EQ(shell.writeAppSettingsCalls, 0);

    // The last-saved choice keeps the user's count.
    dialog->ok = true;
    dialog->choice = TRetrieveChoice::LastSaved;
    ASSERT_TRUE(EditRetrieveOptions());
    EXPECT_FALSE(CurrentRecorder().RetrieveUserDefined);
    EXPECT_EQ(CurrentRecorder().RetrieveUserByteCount, 1234);
}

TEST_F(UplDefTest, NoDataFromTheConnectShowsZeroLabels) {
    CurrentRecorder().MemoryUsedBytes = 0;
    // A count left from an earlier estimate: with 0 bytes used it must be hidden and Smeas reads
    // "0"; with 3000 bytes used the same "77" appears.
    EstimateResultsBase().NmsCalcResult.CountText = "77";
    TRetrieveOptionsView v = RetrieveOptionsView();
    EXPECT_EQ(v.Sbyte, "0");
    EXPECT_EQ(v.Smeas, "0");
    EXPECT_EQ(v.Choice, TRetrieveChoice::LastSaved);
    EXPECT_FALSE(v.UndEnabled);
    CurrentRecorder().MemoryUsedBytes = 3000;
    v = RetrieveOptionsView();
    EXPECT_EQ(v.Sbyte, "3000");
    EXPECT_EQ(v.Smeas, "77");
}

// The offscreen dialog: the controls as the view says, the spin box only for the user's count,
// the whole memory chosen and confirmed.
TEST_F(UplDefTest, OffscreenDialogEditsTheChoice) {
    // Takes the place of the scripted dialog from SetUp, so EditRetrieveOptions further down
    // drives the real form.
    auto real = std::make_shared<TUplDefDialog>(nullptr);
    SetRetrieveOptionsDialog(real);
    CurrentRecorder().RetrieveUserDefined = true;
    CurrentRecorder().RetrieveUserByteCount = 700;
    bool seen = false;
    struct Once {
        // A local struct can't capture the test's variables, so the flag and the capacity come in
        // as arguments.
        static void Hook(TUplDefForm& f, bool& seen, int32_t capacity) {
            seen = true;
            EXPECT_EQ(f.windowTitle(), "Retrieve Data Options");
            EXPECT_TRUE(f.UserRBtn->isChecked());
            EXPECT_TRUE(f.UND->isEnabled());
            EXPECT_EQ(f.UND->value(), 700);
            // The spin box's limit isn't the capacity, so a larger number can be entered;
            // EditRetrieveOptions cuts it afterwards, as the first test shows.
            EXPECT_EQ(f.UND->maximum(), 99999999);
            EXPECT_EQ(f.MNB2->text(), QString::number(capacity));
            EXPECT_EQ(f.LNDRbtn->text(), "Last saved number of byte: ");
            // Goes through all three choices, since only the user's count may enable the spin box;
            // the whole memory is clicked last and is what OK confirms.
            f.LNDRbtn->click();
            EXPECT_FALSE(f.UND->isEnabled());
            f.UserRBtn->click();
            EXPECT_TRUE(f.UND->isEnabled());
            f.MaxRbtn->click();
            EXPECT_FALSE(f.UND->isEnabled());
            f.OKBtn->click();
        }
    };
    TRetrieveOptionsView view = RetrieveOptionsView();
    TRetrieveChoice choice{};
    int32_t spin = 0;
    // Execute creates the form on first use; the hook runs once it is shown.
    QTimer::singleShot(0, [&] {
        // The form is looked up when the timer fires, because it doesn't exist yet when the timer
        // is set.
        if (TUplDefForm* f = real->Form())
            Once::Hook(*f, seen, capacity);
    });
    ASSERT_TRUE(real->Execute(view, choice, spin));
    // Without this, a hook that never ran would pass unnoticed, its checks being skipped.
    EXPECT_TRUE(seen);
    // Execute only hands the choice back. Storing is left to EditRetrieveOptions, so the recorder
    // still holds 700 below and no settings have been written.
    EXPECT_EQ(choice, TRetrieveChoice::WholeMemory);

    // Through EditRetrieveOptions: Cancel leaves everything.
    real->Form()->OnShown = [](TUplDefForm& f) { f.CancelBtn->click(); };
    EXPECT_FALSE(EditRetrieveOptions());
    EXPECT_EQ(CurrentRecorder().RetrieveUserByteCount, 700);
    EXPECT_EQ(shell.writeAppSettingsCalls, 0);
    // Replaces the Cancel handler; the same form is shown again and would otherwise be cancelled a
    // second time.
    real->Form()->OnShown = [](TUplDefForm& f) {
        f.MaxRbtn->click();
        f.OKBtn->click();
    };
    EXPECT_TRUE(EditRetrieveOptions());
    EXPECT_EQ(CurrentRecorder().RetrieveUserByteCount, capacity);
    // One write in the whole test: neither the direct Execute nor the cancelled edit added to it.
    EXPECT_EQ(shell.writeAppSettingsCalls, 1);
}
