#include "app/RecorderPageInfo.h"

#include <gtest/gtest.h>

TEST(RecorderPageInfo, StatusRegisterTable) {
    struct Row {
        int reg47;
        bool ok;
        const char* text;
    };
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
        if (*r.text)
            log << QString::fromUtf8(r.text);
        EXPECT_EQ(info.Log, log);
    }
}

TEST(RecorderPageInfo, ModeRegisterOneToThreeIsSleep) {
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
    EXPECT_EQ(info.Log, (QStringList{QStringLiteral("Recorder was in sleep mode"),
                                     QStringLiteral("Started but no measurements taken"),
                                     QStringLiteral("POR Fault")}));
}
