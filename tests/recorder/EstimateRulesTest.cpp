/*
 * Checks the estimate rules that EstimateRulesOf gives for a logger model. One test walks the
 * model numbers from 0 to LoggerTypeCount - 1 and ties the fields of a rule set to the groups it
 * names; the others pin chosen models to their groups, store periods and battery capacities, so a
 * changed family shows up here.
 */
#include "recorder/families/Family.h"

#include <gtest/gtest.h>

#include <cstring>

// What each group's rule reads must be filled in by whichever family puts a model in it; and
// the forecast must know every model the replay knows.
TEST(EstimateRulesTest, EveryModelHasWhatItsGroupReads) {
    for (int i = 0; i < LoggerTypeCount; ++i) {
        const auto m = static_cast<TLoggerType>(i);
        const TEstimateRules r = EstimateRulesOf(m);
        SCOPED_TRACE(testing::Message() << "model " << i);
        // The rule runs one way: a model may have a forecast without a replay, as VriskRxNr does
        // with None and Brivo.
        if (r.Replay != TEstimateGroup::None) {
            EXPECT_NE(r.Forecast, TEstimateGroup::None);
        }
        if (r.Forecast == TEstimateGroup::PeriodicStore) {
            EXPECT_GT(r.StorePeriod, 0u);
        }
        if (r.Replay == TEstimateGroup::Logic) {
            EXPECT_GT(r.LogicCountIoRegister, 0);
            EXPECT_GT(r.LogicBytesPerRecord, 0);
        }
        EXPECT_GE(r.RecordingsPerStep, 1);
        // The two channel names come as a pair, both set or both null, and must be equally long;
        // strlen is reached just when the first, and so the second, is set.
        EXPECT_EQ(r.ChannelName1 == nullptr, r.ChannelName2 == nullptr);
        if (r.ChannelName1) {
            EXPECT_EQ(std::strlen(r.ChannelName1), std::strlen(r.ChannelName2));
        }
        EXPECT_EQ(std::strlen(r.PrimaryKind), 7u);
        EXPECT_EQ(std::strlen(r.SecondaryKind), 7u);
        if (r.TransmitsUntilBatteryEmpty) {
            EXPECT_TRUE(r.Forecast == TEstimateGroup::Radio || r.Forecast == TEstimateGroup::Heart);
        }
    }
}

TEST(EstimateRulesTest, GroupsOfTheReplayAndTheForecast) {
    const struct {
        TLoggerType model;
        TEstimateGroup replay, forecast;
    } cases[] = {
        {MoorlinCTDnr, TEstimateGroup::Ctd, TEstimateGroup::PeriodicStore},
        {PTFumaroNr, TEstimateGroup::Ctd, TEstimateGroup::PeriodicStore},
        {VriskRxNr, TEstimateGroup::None, TEstimateGroup::Brivo},
        {MoorlinLCnr, TEstimateGroup::None, TEstimateGroup::Moorlin},
        {ltHoarim, TEstimateGroup::None, TEstimateGroup::None},
        {KvoBirdNr, TEstimateGroup::Brivo, TEstimateGroup::Brivo},
        {Moorlin3DNr, TEstimateGroup::Moorlin, TEstimateGroup::Moorlin},
        {KvoLogicCTDNr, TEstimateGroup::Logic, TEstimateGroup::Logic},
    };
    for (const auto& c : cases) {
        // The model number goes into the failure text, since the loop itself does not tell which
        // row failed.
        const TEstimateRules r = EstimateRulesOf(c.model);
        EXPECT_EQ(r.Replay, c.replay) << "model " << c.model;
        EXPECT_EQ(r.Forecast, c.forecast) << "model " << c.model;
    }
    EXPECT_EQ(EstimateRulesOf(MoorlinCTDnr).StorePeriod, 25u);
    EXPECT_EQ(EstimateRulesOf(PTFumaroNr).StorePeriod, 42u);
}

// Model 4 below firmware 9 has the smaller battery of 14080; from 9 on, and on every other
// model, the table's.
TEST(EstimateRulesTest, SmallerBatteryBelowAFirmware) {
    const TEstimateRules tarvo = EstimateRulesOf(KvoTarvoNr);
    // The firmware limit is exclusive: 8 gives 14080 whatever capacity is passed in, 9 gives the
    // passed 40000 back.
    EXPECT_EQ(tarvo.BatteryCapacity(40000, 8), 14080);
    EXPECT_EQ(tarvo.BatteryCapacity(40000, 9), 40000);
    EXPECT_EQ(EstimateRulesOf(KvoBrivoNr).BatteryCapacity(40000, 0), 40000);
}
