/*
 * Checks how raw recorder values become the texts, bar values, flags and log lines of an
 * information page. The first three tests fill a TRecorderPageInput by hand and pass it to
 * MakeRecorderPageInfo. The last one covers the step before that: what RecorderPageInputNow
 * collects from the current logger, the recorder state and the estimate results. Those are global,
 * so that test sets them itself and resets them at its end.
 */
#include "app/RecorderPageInfo.h"
#include "core/CurrentLogger.h"
#include "core/EstimateRecords.h"
#include "recorder/Recorder.h"
#include "sequence/EstimateReport.h"

#include <gtest/gtest.h>

TEST(RecorderPageInfo, StatusRegisterTable) {
    struct Row {
        int reg47;
        bool ok;
        const char* text;
    };
    // Among these rows only 1, 2 and 7 count as good, and 7 is the one with no text. The rows 3
    // and 255 pin the fallback: a number without its own text is bad and is printed in decimal.
    const Row rows[] = {
        {0, false, "Initiated without starting"},
        {1, true, "Started but no measurements taken"},
        {2, true, "Eeprom data memory full"},
        {7, true, ""},
        {8, false, "Fatal address write error"},
        {9, false, "Initiation fault in SNMS"},
        {10, false, "Restart fault: CLK error"},
        {11, false, "POR before start measuring"},
        {3, false, "Unknown RID error: 3"},
        {255, false, "Unknown RID error: 255"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.reg47);
        TRecorderPageInput in;
        in.ModeRegister = 0;
        in.StatusRegister = r.reg47;
        const TRecorderPageInfo info = MakeRecorderPageInfo(in);
        EXPECT_EQ(info.StatusOk, r.ok);
        EXPECT_EQ(info.StatusHint, QString::fromUtf8(r.text));
        // The mode line always, the status line only when there is one.
        QStringList log{QStringLiteral("Recorder was in measurement mode")};
        // For status 7 the log must hold the mode line alone; an added empty entry would make the
        // lists differ.
        if (*r.text)
            log << QString::fromUtf8(r.text);
        EXPECT_EQ(info.Log, log);
    }
}

TEST(RecorderPageInfo, ModeRegisterOneToThreeIsSleep) {
    // The rows 0 and 4 sit just outside the sleep range 1 to 3, so a bound that is off by one
    // fails here.
    const std::pair<int, bool> rows[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}, {255, false}};
    for (const auto& [reg45, slumber] : rows) {
        SCOPED_TRACE(reg45);
        TRecorderPageInput in;
        in.ModeRegister = reg45;
        in.StatusRegister = 7;
        const TRecorderPageInfo info = MakeRecorderPageInfo(in);
        EXPECT_EQ(info.Slumber, slumber);
        EXPECT_EQ(info.ModeHint, slumber ? QStringLiteral("Recorder was in sleep mode")
                                         : QStringLiteral("Recorder was in measurement mode"));
    }
}

TEST(RecorderPageInfo, TextsAndPowerOnResetOverridesAGoodStatus) {
    TRecorderPageInput in;
    in.DisplayName = QStringLiteral("Moorlin T");
    in.RecorderName = QStringLiteral("1234");
    in.BatteryRemainingPercent = 87;
    in.MemoryUsedPercent = 3;
    in.ModeRegister = 1;
    in.StatusRegister = 1;
    in.PorFault = true;
    const TRecorderPageInfo info = MakeRecorderPageInfo(in);
    EXPECT_EQ(info.TypeText, QStringLiteral("Type: Moorlin T"));
    EXPECT_EQ(info.SerialText, QStringLiteral("Serial: 1234"));
    EXPECT_EQ(info.BatteryBar, 87);
    EXPECT_EQ(info.BatteryText, QStringLiteral("Battery Remaining: 87%"));
    EXPECT_EQ(info.MemoryBar, 3);
    EXPECT_EQ(info.MemoryText, QStringLiteral("Memory Used: 3%"));
    // Status 1 alone is good; the reset turns the image to the error one with its own hint.
    EXPECT_FALSE(info.StatusOk);
    EXPECT_EQ(info.StatusHint, QStringLiteral("POR Fault"));
    // The hint shows only the reset, but the log keeps the status text as well, in the order mode,
    // status, reset.
    EXPECT_EQ(info.Log, (QStringList{QStringLiteral("Recorder was in sleep mode"),
                                     QStringLiteral("Started but no measurements taken"),
                                     QStringLiteral("POR Fault")}));
}

TEST(RecorderPageInfo, InputFromTheCurrentRecorderReadsRegistersInsideTheImageOnly) {
    CreateCurrentLogger({KvoBrivoNr});
    CurrentLogger->SetLoggerType(KvoBrivoNr);
    CurrentLogger->RecorderName = QStringLiteral("M1234");
    ResetRecorder();
    // 64 and 12 differ so that swapping the two percentages would be noticed.
    EstimateResults().NmsCalcResult.BatteryNow = 64;
    EstimateResults().NmsCalcResult.UsedPercent = 12;

    // No image yet: both registers read 0.
    TRecorderPageInput in = RecorderPageInputNow();
    EXPECT_EQ(in.DisplayName, CurrentLogger->GetDisplayName());
    EXPECT_EQ(in.RecorderName, "M1234");
    EXPECT_EQ(in.BatteryRemainingPercent, 64);
    EXPECT_EQ(in.MemoryUsedPercent, 12);
    EXPECT_EQ(in.ModeRegister, 0);
    EXPECT_EQ(in.StatusRegister, 0);
    EXPECT_FALSE(in.PorFault);

    // An image that ends at register 46: the mode register, no status register.
    CurrentRecorder().RidImage.assign(47, 0);
    // A size of 47 gives the indexes 0 to 46, so 45 can be read while 47 lies one past the end and
    // must read as 0.
    CurrentRecorder().RidImage[45] = 2;
    EXPECT_EQ(RecorderPageInputNow().ModeRegister, 2);
    EXPECT_EQ(RecorderPageInputNow().StatusRegister, 0);

    // 48 is the smallest size that has an index 47. The assign also overwrites the 2 left in
    // register 45, which is why the mode is expected to be 0 again.
    CurrentRecorder().RidImage.assign(48, 0);
    CurrentRecorder().RidImage[47] = 11;
    CurrentRecorder().PorFault = true;
    in = RecorderPageInputNow();
    EXPECT_EQ(in.ModeRegister, 0);
    EXPECT_EQ(in.StatusRegister, 11);
    EXPECT_TRUE(in.PorFault);

    ResetRecorder();
    EstimateResults().NmsCalcResult = {};
    ResetCurrentLogger();
}
