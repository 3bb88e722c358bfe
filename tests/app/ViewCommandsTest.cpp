#include "app/ViewCommands.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewCommandsTest, ViewMenuFollowsRecorderAndSequence) {
    const struct {
        TLoggerType model;
        bool loaded;
        int sequence;
        bool info, measurement, online, sound;
    } cases[] = {
        {KvoBrivoNr, false, 0, false, false, true, false},
        {KvoBrivoNr, true, 0, true, true, true, false},
        {KvoBrivoNr, false, 3, false, true, true, false}, // a measurement of a file, no recorder
        {ToLoggerType(3), true, 1, true, true, false, false},
        {ToLoggerType(13), false, 0, false, false, false, true},
        {ToLoggerType(21), false, 0, false, false, false, true},
        {ToLoggerType(35), false, 0, false, false, true, false},
    };
    for (const auto& c : cases) {
        const TViewMenuState s = View1Click({c.model, c.loaded, c.sequence});
        const std::string what = "model " + std::to_string(static_cast<int>(c.model)) + " loaded " +
                                 std::to_string(c.loaded) + " seq " + std::to_string(c.sequence);
        EXPECT_EQ(s.RecorderInfoEnabled, c.info) << what;
        EXPECT_EQ(s.MeasurementDataEnabled, c.measurement) << what;
        EXPECT_EQ(s.DataTrendEnabled, c.measurement) << what;
        EXPECT_EQ(s.SoundItemsEnabled, c.measurement) << what;
        EXPECT_EQ(s.OnlineMeasurements, c.online) << what;
        EXPECT_EQ(s.SoundItemsVisible, c.sound) << what;
    }
}

TEST(ViewCommandsTest, MemoTextIsSelectionOrAllCleaned) {
    const struct {
        const char* selected;
        const char* all;
        const char* memo;
    } cases[] = {
        {"", "\tA\r\n\tB\r\nC", "A\nB\nC"},     // all text; CR gone, LF+TAB -> LF, one leading TAB gone
        {"sel\r\n\tx", "ignored", "sel\nx"},    // the selection wins
        {"", "\t\tdeep", "\tdeep"},              // only one leading TAB
        {"", "a\tb\n\t\tc", "a\tb\n\tc"},        // TABs elsewhere kept, one per LF removed
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemoText(c.selected, c.all), c.memo) << c.all;
}

TEST(ViewCommandsTest, ConversionInformationExtensionsByTag) {
    EXPECT_EQ(ConversionInformationExtension(1), ".CIT");
    EXPECT_EQ(ConversionInformationExtension(3), ".DAT");
    EXPECT_EQ(ConversionInformationExtension(13), ".A90");
    EXPECT_EQ(ConversionInformationExtension(17), ".BTD");
    EXPECT_EQ(ConversionInformationExtension(0), "");
    EXPECT_EQ(ConversionInformationExtension(18), "");
}

TEST(ViewCommandsTest, OnlyTextAndChartWindowsPrint) {
    EXPECT_EQ(PrintRoute(TActiveChild::None), TPrintRoute::Nothing);
    EXPECT_EQ(PrintRoute(TActiveChild::Text), TPrintRoute::Report);
    EXPECT_EQ(PrintRoute(TActiveChild::Chart), TPrintRoute::Chart);
    EXPECT_EQ(PrintRoute(TActiveChild::Other), TPrintRoute::Nothing);
    EXPECT_EQ(PreviewRoute(TActiveChild::Text), TPrintRoute::Nothing);
    EXPECT_EQ(PreviewRoute(TActiveChild::Chart), TPrintRoute::Chart);
}

TEST(ViewCommandsTest, HooksRunOnlyOnceRegistered) {
    ResetViewHooks();
    EXPECT_FALSE(HasViewHook(TViewHook::TestControlerClick));
    EXPECT_FALSE(RunViewHook(TViewHook::TestControlerClick));
    int runs = 0;
    SetViewHook(TViewHook::TestControlerClick, [&runs] { ++runs; });
    EXPECT_TRUE(HasViewHook(TViewHook::TestControlerClick));
    EXPECT_FALSE(HasViewHook(TViewHook::ZipSend1Click));
    EXPECT_TRUE(RunViewHook(TViewHook::TestControlerClick));
    EXPECT_EQ(runs, 1);
    ResetViewHooks();
    EXPECT_FALSE(HasViewHook(TViewHook::TestControlerClick));
}

} // namespace
