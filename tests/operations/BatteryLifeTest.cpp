// "Set Battery Life": the calculations over the kept values with figures worked by hand, the
// direct entry's rounding, and the dialog offscreen.
#include "core/EstimateRecords.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "core/RecorderBase.h"
#include "operations/BatteryLife.h"
#include "platform/DateTime.h"

#include "core/CurrentLogger.h"
#include "operations/ui/BatteryLifeForm.h"
#include "recorder/Recorder.h"

#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QTimer>
#include <cstdint>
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
        CurrentRecorder().RidImage[12] = day;
        CurrentRecorder().RidImage[13] = month;
        CurrentRecorder().RidImage[14] = year;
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
    EstimateResultsBase().NmsWeeklyUsage = 2337.5L;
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
    EstimateResultsBase().NmsWeeklyUsage = 46750;
    ASSERT_TRUE(CalcBatteryLeft(12));
    EXPECT_EQ(WeeksUsageText(), "100");
    EXPECT_EQ(BatteryLeftText(), "0");
    EXPECT_EQ(BatteryLifeState().CalculatedValue, 0);
    EXPECT_EQ(NmsPerWeekText(), "100.00");
}

TEST_F(BatteryLifeTest, CalibrationDateUnknownOrTooLongAgo) {
    // Day70 is 2024-03-11. Model 2: 1.126 per hour asleep, capacity 46750.
    struct Case {
        uint8_t day, month, year;
        int sleepDays;
        QString weeks, used;
    };
    const QString tooLong = " (more than a full battery: the calibration date ";
    const Case cases[] = {
        // 2019-06-16: 1730 days, 247.1 weeks; 1.126 x 24 x 1730 = 46751.52 = 100.003 % -> 100, a
        // whole battery and no more: the figure alone.
        {16, 6, 19, 1730, "247", "100"},
        // 2000-01-01: 8766 (24 years, 6 of them leap) + 70 = 8836 days, 1262.3 weeks;
        // 1.126 x 24 x 8836 = 238784.06 = 510.77 % -> 511, kept but said to be no share.
        {1, 1, 0, 8836, "1262", "511" + tooLong + "01.01.2000 is too long ago to count from)"},
        // After today: no sleep counted, and no figure either.
        {1, 6, 24, 0, "unknown: the calibration date 01.06.2024 is after today", "unknown"},
        // Registers that hold no date: zeros, a year register of 150, month 13.
        {0, 0, 0, 0, "unknown: the recorder holds no calibration date", "unknown"},
        {1, 1, 150, 0, "unknown: the recorder holds no calibration date", "unknown"},
        {1, 13, 24, 0, "unknown: the recorder holds no calibration date", "unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1.%2.%3").arg(c.day).arg(c.month).arg(c.year).toStdString());
        Calibrated(c.day, c.month, c.year);
        ASSERT_TRUE(CalcSleepUsage(Day70()));
        EXPECT_EQ(BatteryLifeState().SleepDays, c.sleepDays);
        EXPECT_EQ(SleepWeeksText(), c.weeks);
        EXPECT_EQ(SleepUsedText(), c.used);
    }
    // With the date unknown only the measuring weeks count: 3 x 5 % = 15 used.
    EstimateResultsBase().NmsWeeklyUsage = 2337.5L;
    ASSERT_TRUE(CalcBatteryLeft(3));
    EXPECT_EQ(WeeksUsageText(), "15");
    EXPECT_EQ(BatteryLeftText(), "85");
}

TEST_F(BatteryLifeTest, ModelWithoutCapacityCalculatesNothing) {
    CreateCurrentLogger({static_cast<TLoggerType>(28)});
    CurrentLogger->SetLoggerType(static_cast<TLoggerType>(28));
    ASSERT_EQ(LoggerTypeTable[CurrentLogger->GetLoggerType()].BatteryCapacity, 0);
    EstimateResultsBase().NmsWeeklyUsage = 100;
    EXPECT_FALSE(CalcSleepUsage(Day70()));
    EXPECT_FALSE(CalcBatteryLeft(5));
    EXPECT_EQ(SleepWeeksText(), "-");
    EXPECT_EQ(BatteryLeftText(), "-");
    EXPECT_EQ(NmsPerWeekText(), "- (press Calculate NMS)");
    EXPECT_FALSE(BatteryLifeOkAllowed(true, 5));
}

TEST_F(BatteryLifeTest, OkNeedsACalculationAndWeeksAndTheCalculationIsKept) {
    EXPECT_TRUE(BatteryLifeOkAllowed(false, 0));
    EXPECT_FALSE(BatteryLifeOkAllowed(true, 5));
    EstimateResultsBase().NmsWeeklyUsage = 2337.5L;
    ASSERT_TRUE(CalcSleepUsage(Day70()));
    ASSERT_TRUE(CalcBatteryLeft(12));
    EXPECT_FALSE(BatteryLifeOkAllowed(true, 0));
    EXPECT_TRUE(BatteryLifeOkAllowed(true, 12));
    // A new sleep calculation keeps the last battery figures.
    ASSERT_TRUE(CalcSleepUsage(Day70()));
    EXPECT_EQ(BatteryLeftText(), "40");
}

TEST_F(BatteryLifeTest, DialogGivesTheDirectValueAndStaysOpenWithoutACalculation) {
    EstimateResultsBase().NmsCalcResult.BatteryNow = 50;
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

// Every value label has its text before the window shows: the sleep figures always, the
// battery figures once a sequence's weekly use is known, else a hint how to get them.
TEST_F(BatteryLifeTest, DialogShowsNoPlaceholderWhenItOpens) {
    // Calibrated 70 days before today: 70 or 71 days by the hour, 10 weeks either way, and
    // 1.126 x 24 x 70 = 1891.68 (4.05 %) or x 71 = 1918.7 (4.10 %): 4 % asleep.
    const QDate calibrated = QDate::currentDate().addDays(-70);
    Calibrated(static_cast<uint8_t>(calibrated.day()), static_cast<uint8_t>(calibrated.month()),
               static_cast<uint8_t>(calibrated.year() - 2000));
    EstimateResultsBase().NmsCalcResult.BatteryNow = 80;
    TBatteryLifeForm form;
    auto shown = [&form] {
        QStringList texts;
        for (const QLabel* l : {form.RecorderDefBattLeftlb, form.CalcTotSleepWeeksLb, form.CalcSleepUsedLb,
                                form.NmsPerWeekLb, form.WeeksUseageLb, form.CalcbattleftLb})
            texts << l->text();
        return texts;
    };
    QStringList atShow;
    uint16_t value = 0;
    QTimer::singleShot(0, &form, [&] {
        atShow = shown();
        form.CancelBtn->click();
    });
    EXPECT_FALSE(form.Execute(value));
    EXPECT_EQ(atShow, (QStringList{"80", "10", "4", "- (press Calculate NMS)", "-", "-"}));

    // A sequence using 5 % a week is known: with 0 weeks measuring, the 4 % asleep is all used.
    EstimateResultsBase().NmsWeeklyUsage = 2337.5L;
    QTimer::singleShot(0, &form, [&] {
        atShow = shown();
        form.CancelBtn->click();
    });
    EXPECT_FALSE(form.Execute(value));
    EXPECT_EQ(atShow, (QStringList{"80", "10", "4", " 5.00", "4", "96"}));
}

} // namespace
