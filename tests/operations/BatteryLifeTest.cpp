// "Set Battery Life": the calculations over the kept values with figures worked by hand, the
// direct entry's rounding, and the dialog offscreen.
#include "operations/BatteryLife.h"

#include "core/CurrentLogger.h"
#include "core/GlobalVariables.h"
#include "operations/ui/BatteryLifeForm.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class BatteryLifeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobalVariables();
        ResetBatteryLife();
        CreateCurrentLogger({KvoBrivoNr});
        CurrentLogger->SetLoggerType(KvoBrivoNr);
        ResizeMemoryImages(KvoBrivoNr);
        Calibrated(1, 1, 24); // 2024-01-01
    }
    void TearDown() override {
        ResetBatteryLife();
        ResetCurrentLogger();
        ResetGlobalVariables();
    }
    static void Calibrated(uint8_t day, uint8_t month, uint8_t year) {
        RidImage[12] = day;
        RidImage[13] = month;
        RidImage[14] = year;
    }
    // 2024-03-11 00:00: 31 + 29 + 10 = 70 days after 2024-01-01.
    static TDateTime Day70() { return EncodeDate(2024, 3, 11); }
};

TEST_F(BatteryLifeTest, DirectEntryRoundsTheExtendedProductHalfToEven) {
    // Percent x 655.35 in Extended, half to even: 50 % is 32767.49.. (a double product would
    // give 32768), 90 % 58981.
    const std::pair<int, uint16_t> cases[] = {{0, 0},      {1, 655},    {10, 6554},  {30, 19660},
                                              {50, 32767}, {70, 45874}, {90, 58981}, {100, 65535}};
    for (const auto& [percent, value] : cases)
        EXPECT_EQ(DirectBatteryValue(percent), value) << percent << " %";
}

TEST_F(BatteryLifeTest, Model2DrainThroughBothBranches) {
    // Model 2: standby drain 0.126 + 1 per hour, capacity 46750. 70 days: sleep weeks 10,
    // sleep use 1.126 x 70 x 24 = 1891.68, 4.046 % -> 4; a week's sleep use 1.126 x 168 =
    // 189.168 = 0.4046 % of the capacity.
    ASSERT_TRUE(CalcSleepUsage(Day70()));
    EXPECT_EQ(BatteryLifeState().SleepDays, 70);
    EXPECT_EQ(SleepWeeksText(), "10");
    EXPECT_EQ(SleepUsedText(), "4");

    // A sequence using 5 % a week: 2337.5 of 46750.
    NmsWeeklyUsage = 2337.5L;
    struct Case {
        int weeks;
        QString used, left;
        uint16_t value;
    };
    const Case cases[] = {
        // More weeks than the sleep time: 12 x 5 = 60 used, 40 left, 65535 x 0.4 = 26214.
        {12, "60", "40", 26214},
        // Inside it: 4 x 5 + 4 - 4 x 0.4046 = 22.38 -> 22 used, 78 left, 51117.3 -> 51117.
        {4, "22", "78", 51117},
        // Equal: 50 + 4 - 4.046 = 49.95 -> 50, 65535 x 50 / 100 = 32767.5 -> 32768 (even).
        {10, "50", "50", 32768},
        // Nothing measured: 4 - 0 = 4 used.
        {0, "4", "96", 62914}, // 65535 x 0.96 = 62913.6
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weeks);
        ASSERT_TRUE(CalcBatteryLeft(c.weeks));
        EXPECT_EQ(NmsPerWeekText(), " 5.00");
        EXPECT_EQ(WeeksUsageText(), c.used);
        EXPECT_EQ(BatteryLeftText(), c.left);
        EXPECT_EQ(BatteryLifeState().CalculatedValue, c.value);
    }
    // Above 100 % used: shown as 100, nothing left.
    NmsWeeklyUsage = 46750;
    ASSERT_TRUE(CalcBatteryLeft(12));
    EXPECT_EQ(WeeksUsageText(), "100");
    EXPECT_EQ(BatteryLeftText(), "0");
    EXPECT_EQ(BatteryLifeState().CalculatedValue, 0);
    EXPECT_EQ(NmsPerWeekText(), "100.00");
}

TEST_F(BatteryLifeTest, CalibrationDateEdgeCases) {
    // In the future: no sleep days.
    Calibrated(1, 6, 24);
    ASSERT_TRUE(CalcSleepUsage(Day70()));
    EXPECT_EQ(BatteryLifeState().SleepDays, 0);
    EXPECT_EQ(SleepWeeksText(), "0");
    // Year register 150 is 2000; month 13 and day 0 are 1: 2000-01-01 to 2024-03-11 is
    // 8766 (24 years, 6 of them leap) + 70 = 8836 days.
    Calibrated(0, 13, 150);
    ASSERT_TRUE(CalcSleepUsage(Day70()));
    EXPECT_EQ(BatteryLifeState().SleepDays, 8836);
}

TEST_F(BatteryLifeTest, ModelWithoutCapacityCalculatesNothing) {
    CreateCurrentLogger({static_cast<TLoggerType>(28)});
    CurrentLogger->SetLoggerType(static_cast<TLoggerType>(28));
    ASSERT_EQ(LoggerTypeTable[CurrentLogger->GetLoggerType()].BatteryCapacity, 0);
    NmsWeeklyUsage = 100;
    EXPECT_FALSE(CalcSleepUsage(Day70()));
    EXPECT_FALSE(CalcBatteryLeft(5));
    EXPECT_EQ(SleepWeeksText(), "xxx");
    EXPECT_EQ(BatteryLeftText(), "xxx");
    EXPECT_FALSE(BatteryLifeOkAllowed(true, 5));
}

TEST_F(BatteryLifeTest, OkNeedsACalculationAndWeeksAndTheCalculationIsKept) {
    EXPECT_TRUE(BatteryLifeOkAllowed(false, 0));
    EXPECT_FALSE(BatteryLifeOkAllowed(true, 5));
    NmsWeeklyUsage = 2337.5L;
    ASSERT_TRUE(CalcSleepUsage(Day70()));
    ASSERT_TRUE(CalcBatteryLeft(12));
    EXPECT_FALSE(BatteryLifeOkAllowed(true, 0));
    EXPECT_TRUE(BatteryLifeOkAllowed(true, 12));
    // A new sleep calculation keeps the last battery figures.
    ASSERT_TRUE(CalcSleepUsage(Day70()));
    EXPECT_EQ(BatteryLeftText(), "40");
}

TEST_F(BatteryLifeTest, DialogGivesTheDirectValueAndStaysOpenWithoutACalculation) {
    NmsCalcResult.BatteryNow = 50;
    TBatteryLifeForm form;
    EXPECT_EQ(form.UserTotBattLeft->value(), 50);
    uint16_t value = 7;
    QTimer::singleShot(0, &form, [&form] { form.OkBtn->click(); });
    ASSERT_TRUE(form.Execute(value));
    EXPECT_EQ(value, 32767);
    EXPECT_FALSE(BatteryLifeEditing);

    // The calculation chosen but none made: OK keeps the window open; Cancel leaves the value.
    bool openAfterOk = false;
    QTimer::singleShot(0, &form, [&] {
        form.CalcFromNMSRb->click();
        form.Weeks->setValue(3);
        form.OkBtn->click();
        openAfterOk = form.isVisible();
        form.CancelBtn->click();
    });
    EXPECT_FALSE(form.Execute(value));
    EXPECT_TRUE(openAfterOk);
    EXPECT_EQ(value, 32767);
    EXPECT_TRUE(form.Weeks->isEnabled());
    EXPECT_FALSE(form.UserTotBattLeft->isEnabled());
}

} // namespace
