/*
 * Checks the menu rules by table: a row holds the input of one menu and the state its function
 * must return, and a loop calls the function and compares. The inputs are built in place, without
 * a recorder, a window or a fixture, so the rows do not depend on their order. The expectations do
 * not stop the loop, so one run reports all rows that fail, and the message names the row by its
 * input.
 */
#include "app/MenuRules.h"

#include <gtest/gtest.h>

namespace {

// Preview, print and close all follow the child windows alone. MID1 needs a loaded file and no
// connection: the same file gives true off-line and false on-line. Reconvert is satisfied by
// either a loaded file or a sequence number above 0, as the row with no file and sequence 3 shows.
TEST(MenuRules, FileMenuFollowsChildrenRecorderFileAndSequence) {
    const struct {
        TFileMenuInput in;
        TFileMenuState out;
    } cases[] = {
        // children, file loaded, on-line, sequence -> preview, print, close all, MID1, reconvert
        {{0, false, false, 0}, {false, false, false, false, false}},
        {{2, false, false, 0}, {true, true, true, false, false}},
        {{0, true, false, 0}, {false, false, false, true, true}},
        {{0, true, true, 0}, {false, false, false, false, true}},
        {{0, false, true, 3}, {false, false, false, false, true}},
        {{1, false, false, 1}, {true, true, true, false, true}},
    };
    // The state is compared as a whole. GoogleTest prints bools as words, so a failure of the
    // second row ends in 2falsefalse0.
    for (const auto& c : cases)
        EXPECT_EQ(File1Click(c.in), c.out) << c.in.ChildWindowCount << c.in.RecorderFileLoaded << c.in.RecorderOnline
                                          << c.in.SequenceNumber;
}

// Directories can be changed only off-line: model 2 loses them once connected but keeps
// communication. Models 25, 31 and 32 hide communication, and production mode brings it back, as
// the two off-line or on-line rows of 32 against its production row show. Model 30 lies next to 31
// and is not one of them.
TEST(MenuRules, SettingsHidesCommunicationForUsbModelsOutsideProduction) {
    const struct {
        int model;
        bool online, production;
        bool directories, communication;
    } cases[] = {
        {2, false, false, true, true},  {2, true, false, false, true},   {25, false, false, true, false},
        {31, false, false, true, false}, {32, true, false, false, false}, {32, false, true, true, true},
        {30, false, false, true, true},
    };
    for (const auto& c : cases) {
        const TSettingsMenuState s = Settings1Click({static_cast<TLoggerType>(c.model), c.online, c.production});
        EXPECT_EQ(s.DirectoriesEnabled, c.directories) << c.model;
        EXPECT_EQ(s.CommunicationVisible, c.communication) << c.model;
    }
}

// In a pair the first value is visible, the second enabled, so retrieve off-line, {true, false},
// is shown but greyed. The two are decided apart: an item can be enabled while hidden, such as the
// test controller of model 2 on-line. The model mostly settles what is visible; the connection
// settles what is enabled, and a busy port takes away the echo, the commands and the online
// measurements.
TEST(MenuRules, RecorderMenuByModelConnectionAndBusyPort) {
    using S = TMenuItemState;
    const struct {
        int model;
        bool online, busy;
        S testController, transmitEcho, command1, mes, online_, secondary, retrieve;
    } cases[] = {
        // Model 2 has online measurements; off-line nothing but the fixed items.
        {2, false, false, {false, false}, {false, false}, {false, false}, {false, false}, {false, false}, {false, false}, {true, false}},
        {2, true, false, {false, true}, {false, true}, {false, true}, {false, true}, {true, true}, {false, false}, {true, true}},
        // A busy port hides the online items but not retrieve.
        {2, true, true, {false, true}, {false, false}, {false, false}, {false, true}, {false, false}, {false, false}, {true, true}},
        // Model 3 has no online measurement.
        {3, true, false, {false, true}, {false, false}, {false, false}, {false, true}, {false, false}, {false, false}, {true, true}},
        {32, true, false, {true, true}, {false, true}, {false, true}, {false, true}, {true, true}, {true, true}, {true, true}},
        {33, true, false, {true, true}, {true, true}, {false, true}, {true, true}, {true, true}, {false, false}, {true, true}},
        {34, false, false, {true, false}, {true, false}, {true, false}, {false, false}, {false, false}, {false, false}, {true, false}},
        // The receiver's command 1 starts its packet stream: no online poll (shown, disabled).
        {34, true, false, {true, true}, {true, true}, {true, true}, {false, true}, {true, false}, {false, false}, {true, true}},
    };
    for (const auto& c : cases) {
        const TRecorderMenuState s = Recorder1Click({static_cast<TLoggerType>(c.model), c.online, c.busy});
        // Names the row in a failure, for example "2 on busy" for the third one.
        const std::string at = std::to_string(c.model) + (c.online ? " on" : " off") + (c.busy ? " busy" : "");
        EXPECT_EQ(s.TestController, c.testController) << at;
        EXPECT_EQ(s.OnlineTransmitEcho, c.transmitEcho) << at;
        EXPECT_EQ(s.Command1, c.command1) << at;
        // Command2 has no column of its own: both commands must have the same state in all rows.
        EXPECT_EQ(s.Command2, c.command1) << at;
        EXPECT_EQ(s.RetrieveMesData, c.mes) << at;
        EXPECT_EQ(s.OnlineMeasurements, c.online_) << at;
        EXPECT_EQ(s.OnlineSecondaryMeasurements, c.secondary) << at;
        EXPECT_EQ(s.RetrieveData, c.retrieve) << at;
        // Starting a sequence and disconnecting share the column of retrieve: shown in all rows,
        // enabled by the connection, and not affected by a busy port.
        EXPECT_EQ(s.StartNewMeasurementSequence, c.retrieve) << at;
        EXPECT_EQ(s.Disconnect, c.retrieve) << at;
    }
}

// The rows pair up to show what one input changes. The two KvoTiltNr rows differ only in the
// acceleration correction, which adds kind 14. MoorlinGTnr gains kind 17 from firmware 1 to 2,
// while MoorlinESnr has it at firmware 1 already.
TEST(MenuRules, DataTrendKindsByModel) {
    // Kinds: 5 TNR, 6 MNR, 7 MHN, 8 ACC, 9 MAG, 10 BPD, 11 BCD, 12 A90, 13 BMD, 14 BAD,
    // 15 HAT, 16 HAS, 17 BTD, 52 VOH, 53 BPI. DAT, TSD, ROC, DAB always.
    const struct {
        TDataTrendMenuInput in;
        std::vector<int> shown; // beyond 1..4
    } cases[] = {
        {{KvoBrivoNr, 14, false, false, false, false}, {10}},
        {{KvoBrivoNr, 14, true, false, false, false}, {}}, // temperature-only variant: no BPD
        {{KvoCTDNr, 1, false, false, false, false}, {10, 11}},
        {{KvoTiltNr, 1, false, false, false, false}, {5, 8, 10, 12}},
        {{KvoTiltNr, 1, false, false, true, false}, {5, 8, 10, 12, 14}},
        {{KvoCompTiltNr, 1, false, false, false, false}, {5, 6, 7, 8, 9, 10, 12}},
        {{KvoMagneticNr, 1, false, false, false, true}, {5, 6, 7, 8, 9, 10, 12, 13}},
        {{KvoOrsoltNr, 1, false, false, false, false}, {5, 6, 7, 8, 9, 10, 12, 13}},
        {{KvoHeartNr, 1, false, false, false, false}, {15, 16}},
        {{MoorlinGTnr, 1, false, true, false, false}, {10, 53}},
        {{MoorlinGTnr, 2, false, true, false, false}, {10, 17, 53}},
        {{MoorlinESnr, 1, false, true, false, false}, {10, 17, 52, 53}},
        {{MoorlinCTDnr, 1, false, true, false, false}, {10, 11, 17, 53}},
        {{MoorlinMiniNr, 1, false, false, false, false}, {}},
    };
    for (const auto& c : cases) {
        const TDataTrendMenuState s = DataTrend1Click(c.in);
        // Filled in the order of DataTrendKinds and compared as a vector, so the lists in the
        // table must follow that order too. Kinds 1 to 4 are left out here and checked below.
        std::vector<int> shown;
        for (int kind : DataTrendKinds)
            if (kind > 4 && s.Visible[kind])
                shown.push_back(kind);
        // The cast makes the firmware print as a number; a byte-wide type would be streamed as a
        // character.
        EXPECT_EQ(shown, c.shown) << "model " << c.in.Model << " firmware " << int(c.in.Firmware);
        // Holds even for MoorlinMiniNr, whose own list is empty.
        for (int kind : {1, 2, 3, 4})
            EXPECT_TRUE(s.Visible[kind]);
    }
}

// The same model is asked twice where the moment matters: fromChange false stands for the
// program's start, true for a change of model. Model 18 gives the same items both times, 25 and 19
// do not. The 3D caption is expected in all rows, also where that item is hidden; only model 8 has
// its own text, although 17 shows the item as well.
TEST(MenuRules, ReconvertDefinitionItemsByModelAtStartAndAfterAChange) {
    const char* keep = ""; // the 2D item keeps the caption it has
    const struct {
        int model;
        bool fromChange;
        // light, salinity, heart, 3D, GPS, position
        bool light, salt, heart, recon3d, gps, position;
        const char* caption3d;
        bool recon2d;
        const char* caption2d;
    } cases[] = {
        {2, false, false, false, false, false, false, false, "Tilt Reconvert Definition", false, keep},
        {22, false, true, false, false, false, false, false, "Tilt Reconvert Definition", false, keep},
        {6, true, false, true, false, false, false, false, "Tilt Reconvert Definition", false, keep},
        {10, false, false, true, false, false, false, false, "Tilt Reconvert Definition", false, keep},
        // Model 25 has the salinity item after a start only.
        {25, false, false, true, false, false, false, false, "Tilt Reconvert Definition", false, keep},
        {25, true, false, false, false, false, false, false, "Tilt Reconvert Definition", false, keep},
        {23, false, false, false, true, false, false, false, "Tilt Reconvert Definition", false, keep},
        {26, true, false, false, true, false, false, false, "Tilt Reconvert Definition", false, keep},
        {29, false, false, false, true, false, false, false, "Tilt Reconvert Definition", false, keep},
        {7, false, false, false, false, false, true, false, "Tilt Reconvert Definition", false, keep},
        {8, false, false, false, false, true, false, false, "3D Reconvert Definition", false, keep},
        {17, false, false, false, false, true, false, false, "Tilt Reconvert Definition", false, keep},
        {11, false, false, false, false, false, false, false, "Tilt Reconvert Definition", true, "Pitch & Roll"},
        {14, true, false, false, false, false, false, false, "Tilt Reconvert Definition", true, "Pitch & Roll"},
        {12, false, false, false, false, false, false, false, "Tilt Reconvert Definition", true, "Compass-X,Y"},
        {18, false, false, false, false, true, false, true, "Tilt Reconvert Definition", true, "Compass-U,V"},
        {18, true, false, false, false, true, false, true, "Tilt Reconvert Definition", true, "Compass-U,V"},
        // Models 19 and 20 name the third axis after a change only.
        {19, false, false, false, false, true, false, true, "Tilt Reconvert Definition", true, "Compass-U,V"},
        {19, true, false, false, false, true, false, true, "Tilt Reconvert Definition", true, "Compass-U,V,W"},
        {20, false, false, false, false, true, false, true, "Tilt Reconvert Definition", true, "Compass-U,V"},
        {20, true, false, false, false, true, false, true, "Tilt Reconvert Definition", true, "Compass-U,V,W"},
    };
    for (const auto& c : cases) {
        const TReconvertDefinitionItems s = ReconvertDefinitionItems(static_cast<TLoggerType>(c.model), c.fromChange);
        // Built from a default value and filled field by field, then compared in one go. A field
        // added to the struct needs a column here, or it is expected at its default.
        TReconvertDefinitionItems expected;
        expected.LightVisible = c.light;
        expected.SalinityVisible = c.salt;
        expected.HeartVisible = c.heart;
        expected.Recon3DVisible = c.recon3d;
        expected.Recon3DCaption = QString::fromUtf8(c.caption3d);
        expected.Recon2DVisible = c.recon2d;
        expected.Recon2DCaption = QString::fromUtf8(c.caption2d);
        expected.GpsVisible = c.gps;
        expected.PositionVisible = c.position;
        EXPECT_EQ(s, expected) << "model " << c.model << (c.fromChange ? " after a change" : " at start");
    }
}

} // namespace
