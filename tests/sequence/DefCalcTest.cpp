// The battery-calculation parameters dialog: what it shows by model, what OK stores, the main
// window's item, and one run of the window offscreen.
#include "core/GlobalVariablesReset.h"
#include "sequence/DefCalc.h"
#include "sequence/ui/DefCalc.h"

#include "core/CurrentLogger.h"
#include "recorder/IdDecoding.h"
#include "core/LoggerType.h"
#include "recorder/MemoryImages.h"
#include "sequence/CalcData.h"
#include "recorder/Recorder.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>

namespace {

class DefCalcTest : public ::testing::Test {
protected:
    void TearDown() override {
        ResetDefCalcForm();
        ResetBattCalcMemory();
        ResetCurrentLogger();
        ResetGlobalVariables();
        CurrentRecorder().Type0BurstFirmware = false;
    }
    static TDefCalcInput input(TLoggerType model, bool reduced = false) {
        TDefCalcInput in;
        in.Model = model;
        in.Reduced = reduced;
        in.Firmware = 9;
        return in;
    }
};

TEST_F(DefCalcTest, WhatTheDialogShowsByModel) {
    // Model 0 without a choice: the third size; its burst box is the high-resolution one and
    // "Temp. only" is hidden.
    TDefCalcInput in = input(MoorlinMiniNr);
    in.Type0Burst = true;
    TDefCalcView v = DefCalcView(in);
    EXPECT_TRUE(v.MemoryPanel);
    ASSERT_EQ(v.Items.size(), 5);
    EXPECT_EQ(v.Items[0], "130 kb / 87 kmeas");
    EXPECT_EQ(v.ItemIndex, 2);
    EXPECT_TRUE(v.TempOnlyPanel);
    EXPECT_FALSE(v.TempOnlyVisible);
    EXPECT_FALSE(v.TempOnlyEnabled);
    EXPECT_TRUE(v.BurstVisible && v.BurstEnabled && v.BurstChecked);
    EXPECT_EQ(v.BurstCaption, "High Res type");
    EXPECT_FALSE(v.GroupPanel);

    // Model 2 as the temperature recorder lists the temperature-only counts.
    in = input(KvoBrivoNr);
    in.TemplateTVariant = true;
    v = DefCalcView(in);
    EXPECT_TRUE(v.TempOnlyChecked);
    EXPECT_EQ(v.Items, QStringList({"65 kb / 44 kmeas", "130 kb / 86 kmeas", "260 kb / 174 kmeas"}));
    EXPECT_EQ(v.ItemIndex, 0);
    EXPECT_FALSE(v.BurstVisible);
    EXPECT_EQ(v.BurstCaption, "Burst Option");
    // An earlier choice is selected again; model 4 always selects its first.
    in.MemoryIndex = 2;
    EXPECT_EQ(DefCalcView(in).ItemIndex, 2);
    in = input(KvoTarvoNr);
    in.MemoryIndex = 1;
    EXPECT_EQ(DefCalcView(in).ItemIndex, 0);
    // Edition 3 has no temperature-only panel.
    in = input(KvoBrivoNr);
    in.Edition = 3;
    EXPECT_FALSE(DefCalcView(in).TempOnlyPanel);

    // Model 5: the burst box ticked above firmware 13; model 17: above 4, "Temp. only" hidden.
    in = input(KvoPelorNr);
    in.Firmware = 14;
    v = DefCalcView(in);
    EXPECT_TRUE(v.BurstVisible && v.BurstChecked && v.TempOnlyVisible);
    in = input(KvoTiltNr);
    in.Firmware = 4;
    v = DefCalcView(in);
    EXPECT_TRUE(v.BurstVisible && !v.BurstChecked && !v.TempOnlyVisible && v.TempOnlyPanel);

    // The GPS model: the number of fixes with the memory; the CT models: the CT box, no
    // temperature-only panel.
    in = input(KvoGPSNr);
    in.GpsCount = 250;
    v = DefCalcView(in);
    EXPECT_TRUE(v.MemoryPanel && v.GroupPanel && v.GpsVisible && !v.LogicVisible && !v.CtVisible);
    EXPECT_EQ(v.Gps, 250);
    EXPECT_FALSE(v.TempOnlyPanel);
    for (TLoggerType m : {KvoCTDNr, MoorlinCTDnr}) {
        v = DefCalcView(input(m));
        EXPECT_TRUE(v.GroupPanel && v.CtVisible && !v.LogicVisible && !v.GpsVisible) << int(m);
        EXPECT_FALSE(v.TempOnlyPanel) << int(m);
    }

    // Reduced: only the model's figure, no memory list.
    in = input(KvoLogicNr, true);
    in.DeckPercent = 35;
    v = DefCalcView(in);
    EXPECT_FALSE(v.MemoryPanel);
    EXPECT_TRUE(v.GroupPanel && v.LogicVisible && !v.GpsVisible);
    EXPECT_EQ(v.Logic, 35);
    EXPECT_TRUE(v.Items.isEmpty());
    EXPECT_FALSE(v.TempOnlyPanel);

    // A model without a list shows an empty group.
    v = DefCalcView(input(VriskTxNr));
    EXPECT_TRUE(v.Items.isEmpty());
    EXPECT_EQ(v.ItemIndex, -1);
}

TEST_F(DefCalcTest, WhatOkStores) {
    struct Case {
        const char* name;
        TLoggerType model;
        int edition;
        TDefCalcChoice choice;
        std::optional<int32_t> size;
        std::optional<uint8_t> firmware;
        std::optional<uint8_t> variant;
        std::optional<bool> templateVariant;
    };
    const auto pick = [](int item, bool tempOnly = false, bool burst = false, bool ct = false) {
        TDefCalcChoice c;
        c.Item = item, c.TempOnly = tempOnly, c.Burst = burst, c.Ct = ct;
        return c;
    };
    const Case cases[] = {
        // Model 16, item 0: firmware 5, which forces "Temp. only" on, so variant 1 whatever
        // the user ticked; the size is the model's own (0).
        {"16 item 0", KvoVeskNr, 2, pick(0, false), 0, 5, 1, true},
        {"16 item 1", KvoVeskNr, 2, pick(1, false), 16064, 8, 0, false},
        {"16 item 2 temp only", KvoVeskNr, 2, pick(2, true), 65216, 9, 1, true},
        // Edition 3: variant 1 for items 1 and 2; no temperature-only panel there.
        {"16 item 1 edition 3", KvoVeskNr, 3, pick(1, false), 16064, 8, 1, std::nullopt},
        {"0 high res", MoorlinMiniNr, 2, pick(2, false, true), 524063, 22, std::nullopt, false},
        {"0 normal", MoorlinMiniNr, 2, pick(0, false, false), 130859, 17, std::nullopt, false},
        {"5 burst", KvoPelorNr, 2, pick(3, false, true), 786101, 14, std::nullopt, false},
        {"5 no burst temp only", KvoPelorNr, 2, pick(0, true, false), 130746, 12, 1, true},
        {"15 item 1", KvoBrivoFNr, 2, pick(1), 2096640, 14, std::nullopt, false},
        {"17 no burst", KvoTiltNr, 2, pick(0), 261575, 4, std::nullopt, false},
        {"6 CT", KvoCTDNr, 2, pick(1, false, false, true), 392478, std::nullopt, 3, std::nullopt},
        {"25 not CT", MoorlinCTDnr, 2, pick(0), 33554432, std::nullopt, 0, std::nullopt},
        {"heart item 1", KvoHeartNr, 2, pick(1), 131070, std::nullopt, std::nullopt, std::nullopt},
        // No list: item 0 and the model's own size.
        {"33", VriskTxNr, 2, pick(-1), 0, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDefCalcInput in = input(c.model);
        in.Edition = c.edition;
        const TDefCalcResult r = DefCalcApply(in, DefCalcView(in), c.choice);
        EXPECT_EQ(r.MemorySize, c.size);
        EXPECT_EQ(r.MemoryIndex, std::max(c.choice.Item, 0));
        EXPECT_EQ(r.Firmware, c.firmware);
        EXPECT_EQ(r.VariantIndex, c.variant);
        EXPECT_EQ(r.TemplateTVariant, c.templateVariant);
    }
    // Model 19: the first size is the old layout at firmware 4, the second the new at 5.
    TDefCalcInput in = input(KvoMagneticNr);
    TDefCalcResult r = DefCalcApply(in, DefCalcView(in), pick(0));
    EXPECT_EQ(r.Firmware, 4);
    EXPECT_EQ(r.OldLayout19, true);
    r = DefCalcApply(in, DefCalcView(in), pick(1));
    EXPECT_EQ(r.Firmware, 5);
    EXPECT_EQ(r.OldLayout19, false);

    // Reduced never touches the memory, the firmware or the variant; the figures are bounded.
    in = input(KvoLogicCTDNr, true);
    TDefCalcChoice c = pick(1, true, true, true);
    c.Logic = 140;
    r = DefCalcApply(in, DefCalcView(in), c);
    EXPECT_EQ(r.DeckPercent, 100);
    EXPECT_FALSE(r.MemorySize || r.MemoryIndex || r.Firmware || r.VariantIndex || r.TemplateTVariant ||
                 r.ConnectedTVariant || r.GpsCount);
    in = input(KvoGPSNr, true);
    c.Gps = 420;
    r = DefCalcApply(in, DefCalcView(in), c);
    EXPECT_EQ(r.GpsCount, 420);
    EXPECT_FALSE(r.DeckPercent || r.MemorySize);
}

TEST_F(DefCalcTest, MenuItemShownAndWhatItOpens) {
    struct Case {
        TLoggerType model;
        bool online;
        bool noRecorder;
        bool visible;
        std::optional<bool> reduced;
    };
    const Case cases[] = {
        {KvoGPSNr, true, false, true, true},
        {KvoLogicNr, false, false, true, true},
        {KvoLogicPRNr, false, true, true, false},
        {KvoBrivoNr, false, true, true, false},
        {KvoBrivoNr, true, false, false, std::nullopt},
        // A recorder known but off-line, not a GPS or logic model: shown, nothing to open.
        {KvoBrivoNr, false, false, true, std::nullopt},
        // Model 23 is always shown; on-line it opens nothing, so the item is disabled.
        {KvoHeartNr, true, false, true, std::nullopt},
        {KvoHeartNr, false, true, true, false},
        {KvoTarvoRFNr, false, true, false, false},
        {MoorlinTDNr, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.model) << " online " << c.online << " none " << c.noRecorder);
        EXPECT_EQ(BattCalcItemVisible(c.model, c.online, 2, 9), c.visible);
        EXPECT_EQ(BattCalcReducedMode(c.model, c.online, c.noRecorder), c.reduced);
    }
    // Edition 3 hides it for model 16 at firmware 5 and 7.
    EXPECT_FALSE(BattCalcItemVisible(KvoVeskNr, false, 3, 5));
    EXPECT_FALSE(BattCalcItemVisible(KvoVeskNr, false, 3, 7));
    EXPECT_TRUE(BattCalcItemVisible(KvoVeskNr, false, 3, 9));
    EXPECT_TRUE(BattCalcItemVisible(KvoVeskNr, false, 2, 5));
}

// The window itself: "Temp. only" rebuilds the list, OK stores the choice.
TEST_F(DefCalcTest, WindowRunOffscreen) {
    CreateCurrentLogger({KvoBrivoNr, KvoVeskNr});
    CurrentLogger->SetLoggerType(KvoBrivoNr);
    CurrentLogger->Firmware = 14;
    CurrentLogger->NoRecorder = true;
    CurrentRecorder().VariantIndex = 0;
    QStringList before, after;
    QString caption;
    bool rgShown = false, gbShown = true;
    TDefCalcForm::OnShown = [&](TDefCalcForm& f) {
        caption = f.windowTitle();
        rgShown = f.RGPnl->isVisible();
        gbShown = f.GBPnl->isVisible();
        for (QRadioButton* b : f.RG->findChildren<QRadioButton*>())
            before << b->text();
        f.TempOnlyChk->click();
        for (QRadioButton* b : f.RG->findChildren<QRadioButton*>()) {
            after << b->text();
            if (b->objectName() == "RGItem1")
                b->click();
        }
        f.OKBtn->click();
    };
    ASSERT_TRUE(TDefCalcForm::Execute(false));
    EXPECT_EQ(caption, "Set NMS Batt. Calc.  parameters ");
    EXPECT_TRUE(rgShown);
    EXPECT_FALSE(gbShown);
    EXPECT_EQ(before, QStringList({"65 kb / 22 kmeas", "130 kb / 43 kmeas", "260 kb / 87 kmeas"}));
    EXPECT_EQ(after, QStringList({"65 kb / 44 kmeas", "130 kb / 86 kmeas", "260 kb / 174 kmeas"}));
    EXPECT_EQ(BattCalcMemoryIndex, 1);
    EXPECT_EQ(CurrentBattCalcMemorySize(), 130751);
    EXPECT_TRUE(CurrentLogger->TemplateTVariant);
    EXPECT_EQ(CurrentRecorder().VariantIndex, 1);

    // Cancel changes nothing.
    TDefCalcForm::OnShown = [](TDefCalcForm& f) {
        f.RG->findChild<QRadioButton*>("RGItem2")->click();
        f.CancelBtn->click();
    };
    EXPECT_FALSE(TDefCalcForm::Execute(false));
    EXPECT_EQ(BattCalcMemoryIndex, 1);

    // Model 16's first size: the model's own memory size at firmware 5.
    CurrentLogger->SetLoggerType(KvoVeskNr);
    CurrentLogger->Firmware = 9;
    CurrentLogger->TemplateTVariant = false;
    TDefCalcForm::OnShown = [](TDefCalcForm& f) {
        f.RG->findChild<QRadioButton*>("RGItem0")->click();
        f.OKBtn->click();
    };
    ASSERT_TRUE(TDefCalcForm::Execute(false));
    EXPECT_EQ(CurrentLogger->Firmware, 5);
    EXPECT_TRUE(CurrentLogger->TemplateTVariant);
    EXPECT_EQ(BattCalcMemoryIndex, 0);
    EXPECT_EQ(CurrentBattCalcMemorySize(), GetMemoryCapacityBytes());
}

} // namespace
