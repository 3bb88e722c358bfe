/*
 * Sets the program's shared state (CurrentLogger, CurrentRecorder(), ProductionMode, Form2) and
 * checks that the functions which gather the menus' inputs read it at the moment of the call. One
 * test takes the recorder away and checks the fallback values; the other loads a recorder, marks
 * it connected and expects the same facts in several menus' inputs. The fixture resets the
 * recorder before and after, since that state outlives a test.
 */
#include "app/MenuInputs.h"
#include "core/ProductionMode.h"
#include "link/Com4.h"
#include "recorder/Recorder.h"
#include "SettingsFixture.h"

namespace {

class MenuInputs : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        ResetRecorder();
    }
    void TearDown() override {
        ResetRecorder();
        // A global outside the recorder: left true, it would make RecorderMenuInputNow report a
        // busy port in a later test.
        Form2.CommBusy = false;
        SettingsFixture::TearDown();
    }
};

TEST_F(MenuInputs, WithoutARecorderTheMenusSeeModelTwoAndNothingLoaded) {
    ResetCurrentLogger();
    EXPECT_EQ(CurrentModel(), KvoBrivoNr);
    EXPECT_TRUE(NoRecorderLoaded());
    const TFileMenuInput file = FileMenuInputNow(2);
    EXPECT_EQ(file.ChildWindowCount, 2);
    EXPECT_FALSE(file.RecorderFileLoaded);
    EXPECT_EQ(file.SequenceNumber, 0);
    EXPECT_EQ(DataTrendMenuInputNow().Firmware, 1);
    EXPECT_FALSE(ViewMenuInputNow().RecorderLoaded);
    EXPECT_TRUE(EditMenuInputNow().NoRecorder);
    EXPECT_EQ(MeasurementMenuInputNow().Firmware, 1);
    // The test took the current logger away, so one is chosen again before the teardown.
    UseModel(KvoBrivoNr);
}

TEST_F(MenuInputs, TheLoadedRecorderItsConnectionAndTheProductionModeReachEveryMenu) {
    UseModel(KvoCompTiltNr, 3);
    CurrentLogger->NoRecorder = false;
    // Sequence 4 and firmware 3 differ, as do the two corrections below, so an input that read the
    // wrong field would fail.
    CurrentLogger->SetSequenceNumber(4);
    CurrentRecorder().RecorderOnline = true;
    CurrentRecorder().AccBinTempCorrection = true;
    CurrentRecorder().MagBinTempCorrection = false;
    ProductionMode = true;
    Form2.CommBusy = true;

    EXPECT_EQ(CurrentModel(), KvoCompTiltNr);
    EXPECT_FALSE(NoRecorderLoaded());
    const TFileMenuInput file = FileMenuInputNow(0);
    EXPECT_TRUE(file.RecorderFileLoaded);
    EXPECT_TRUE(file.RecorderOnline);
    EXPECT_EQ(file.SequenceNumber, 4);
    const TSettingsMenuInput settings = SettingsMenuInputNow();
    EXPECT_EQ(settings.Model, KvoCompTiltNr);
    EXPECT_TRUE(settings.RecorderOnline);
    EXPECT_TRUE(settings.ProductionMode);
    EXPECT_TRUE(RecorderMenuInputNow().CommBusy);
    const TDataTrendMenuInput trend = DataTrendMenuInputNow();
    EXPECT_EQ(trend.Model, KvoCompTiltNr);
    EXPECT_EQ(trend.Firmware, 3);
    EXPECT_TRUE(trend.AccBinTempCorrection);
    EXPECT_FALSE(trend.MagBinTempCorrection);
    const TViewMenuInput view = ViewMenuInputNow();
    EXPECT_TRUE(view.RecorderLoaded);
    EXPECT_EQ(view.SequenceNumber, 4);
    EXPECT_FALSE(EditMenuInputNow().NoRecorder);
    const TMeasurementMenuInput measurement = MeasurementMenuInputNow();
    EXPECT_EQ(measurement.Firmware, 3);
    EXPECT_TRUE(measurement.ProductionMode);
    EXPECT_TRUE(measurement.AccBinTempCorrection);
    const TWizardsMenuInput wizards = WizardsMenuInputNow();
    EXPECT_EQ(wizards.Model, KvoCompTiltNr);
    EXPECT_TRUE(wizards.Online);
    EXPECT_TRUE(wizards.Production);
}

} // namespace
