// The view data definition's rules without a window.
#include "conversion/ConvDef.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/GlobalVariablesReset.h"
#include "core/ViewAfterConversion.h"

#include <gtest/gtest.h>

namespace {

// Checks how the view data choices pass between the program-wide settings and a dialog state.
// LoadViewDataDefinition fills a state from the settings and the current model's context,
// StoreViewDataDefinition writes it back, and EditViewDataDefinition puts the installed dialog in
// between. All of these share global objects, so the fixture resets them around each test, and a
// test picks its model with useModel before it asks for a context.
class ConvDefTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobalVariables();
        ResetConversionSettings();
    }
    void TearDown() override {
        ResetViewDataDialog();
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetConversionSettings();
    }
    static void useModel(TLoggerType model) {
        CreateCurrentLogger({model});
        CurrentLogger->SetLoggerType(model);
    }
};

TEST_F(ConvDefTest, OnlineBinaryOnlyForModelsWithOnlineData) {
    EXPECT_FALSE(ConversionSettings().OnlineAsBin); // lasts for the run, starting off

    useModel(KvoBrivoRNr); // no online mode
    ConversionSettings().OnlineAsBin = true;
    TViewDataState s = LoadViewDataDefinition(CurrentViewDataContext());
    EXPECT_FALSE(s.OnlBinVisible);
    EXPECT_FALSE(s.OnlBin);
    s.View = {false, false, true, true, false};
    StoreViewDataDefinition(s);
    // The state held false for the hidden choice, yet the setting stays true: storing must not
    // overwrite what the user was not shown.
    EXPECT_TRUE(ConversionSettings().OnlineAsBin);
    EXPECT_FALSE(ViewAfterConversion.AfterRetrieval);
    EXPECT_FALSE(ViewAfterConversion.AfterReconversionDat);
    EXPECT_TRUE(ViewAfterConversion.AfterReconversionTsd);
    EXPECT_TRUE(ViewAfterConversion.AfterReconversionRoc);
    EXPECT_FALSE(ViewAfterConversion.AfterSequenceSelection);

    useModel(KvoBrivoNr); // has one
    s = LoadViewDataDefinition(CurrentViewDataContext());
    EXPECT_TRUE(s.OnlBinVisible);
    EXPECT_TRUE(s.OnlBin);
    s.OnlBin = false;
    StoreViewDataDefinition(s);
    EXPECT_FALSE(ConversionSettings().OnlineAsBin);
}

TEST_F(ConvDefTest, CancelLeavesAllSix) {
    struct Cancel : IViewDataDialog {
        bool Execute(TViewDataState& s) override {
            // Both values differ from the defaults, so a store after the refused dialog would show
            // in the checks below.
            s.View.AfterRetrieval = false;
            s.OnlBin = true;
            return false;
        }
    };
    useModel(KvoBrivoNr);
    SetViewDataDialog(std::make_shared<Cancel>());
    EXPECT_FALSE(EditViewDataDefinition());
    EXPECT_TRUE(ViewAfterConversion.AfterRetrieval);
    EXPECT_FALSE(ConversionSettings().OnlineAsBin);
}

} // namespace
