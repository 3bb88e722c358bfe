// The pressure reconvert definition's rules and the shared blocks, without a window.
#include "conversion/ConversionSettings.h"
#include "conversion/DefReConPres.h"
#include "conversion/ReconvertBlocks.h"
#include "core/LoggerType.h"

#include <gtest/gtest.h>

namespace {

// Checks the rules behind the pressure window without opening one. The tests load a state for a
// given context (model, pressure unit, pressure sensor), edit it, store it with the same context
// and compare settings and returned notices. The context has to match between load and store,
// because it decides which groups are visible and which flags the boxes stand for. The two block
// tests pass their values in directly and so need no fixture.
class DefReConPresTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConversionSettings();
        context.Model = KvoBrivoRNr;
        context.HasPressure = true;
        context.PressUnit = 1; // metres
    }
    void TearDown() override {
        ResetPresReconvertDialog();
        ResetConversionSettings();
    }
    TPresReconvertContext context;
};

TEST(ReconvertBlocksTest, LinearAdjustStoresSignedValueAndRate) {
    TDriftSetting drift;
    // The order is on, negative, value, days. Value and sign are merged into the signed Drift, and
    // the rate is worked out at the same time.
    StoreLinearAdjust({true, true, 500, 10}, drift);
    EXPECT_TRUE(drift.On);
    EXPECT_EQ(drift.Drift, -500);
    EXPECT_EQ(drift.SpanDays, 10);
    // -500 / (10 * 86400) / 1000 = -500 / 864 000 000
    EXPECT_NEAR(double(drift.Rate), -500.0 / 864000000.0, 1e-20);
    // The way back: -500 is split into a sign and the size 500. The caller passes the largest size
    // its own control can show.
    const TLinearAdjustState shown = ShowLinearAdjust(drift, PressLinearValueMax);
    EXPECT_TRUE(shown.On && shown.Negative);
    EXPECT_EQ(shown.Value, 500);
    EXPECT_EQ(shown.Span, 10);

    // With the switch off, the 7 typed here must not replace the stored drift.
    StoreLinearAdjust({false, false, 7, 3}, drift);
    EXPECT_FALSE(drift.On);
    EXPECT_EQ(drift.Drift, -500); // kept for the next time it is switched on

    // A hand-edited span of 0 shows as the spin's lowest.
    drift.SpanDays = 0;
    // The lowest span of 1 also keeps a later store away from a division by zero, since the rate
    // divides by span * 86400.
    EXPECT_EQ(ShowLinearAdjust(drift, 99999).Span, 1);
}

TEST(ReconvertBlocksTest, NumberEditKeepsPartialEntriesAndReadsOnlyWholeNumbers) {
    // The filter works on half-typed text, so it has to let "-" and "9." pass or nobody could type
    // -9.5. Otherwise it keeps the leading number: "1.2.3" ends at the second point, text without
    // one becomes 0, and sizes above 99999999 are cut to that on both sides of zero.
    const std::pair<const char*, const char*> filter[] = {
        {"", ""}, {"-", "-"}, {"9.", "9."}, {"-9.", "-9."}, {"9.81", "9.81"}, {"abc", "0"},
        {"9.8x", "9.8"}, {"1.2.3", "1.2"}, {"123456789", "99999999"}, {"-123456789", "-99999999"},
    };
    for (const auto& [in, out] : filter)
        EXPECT_EQ(FilterNumberText(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;

    // Reading is stricter than filtering: "9." may stand while typing but is refused here, as are
    // a decimal comma and an exponent. A leading point as in ".5" is accepted.
    for (const char* bad : {"", "-", "9.", ".", "1,5", "x1", "1e3"})
        EXPECT_FALSE(ReadNumberText(QString::fromUtf8(bad))) << bad;
    // If the text were refused, value_or would supply 0 and the comparison would fail cleanly.
    EXPECT_EQ(ReadNumberText(QStringLiteral("-2.5")).value_or(0), -2.5);
    EXPECT_EQ(ReadNumberText(QStringLiteral(".5")).value_or(0), 0.5);
    EXPECT_EQ(NotANumberMessage(QStringLiteral("-")), QStringLiteral("\"-\" is not a number"));
}

TEST_F(DefReConPresTest, UserGravityOutsideItsMarginsFallsBackWithANotice) {
    TPresReconvertState s = LoadPresReconvertDefinition(context);
    ASSERT_TRUE(s.GravityVisible);
    s.UserGravity = true;
    s.GravityText = QStringLiteral("9.9");
    // The store does not show messages itself; it returns them and leaves showing them to the
    // caller. A notice does not mean that the store was given up.
    auto notices = StorePresReconvertDefinition(s, context);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].Caption, QStringLiteral("g -input fault"));
    EXPECT_EQ(notices[0].Text, QStringLiteral("User g outside margins"));
    EXPECT_TRUE(ConversionSettings().UseUserGravity);
    EXPECT_EQ(ConversionSettings().UserGravity, StdGravity);

    // Inside the margins of 9.78 and 9.832, so the same state now stores without a notice.
    s.GravityText = QStringLiteral("9.79");
    EXPECT_TRUE(StorePresReconvertDefinition(s, context).empty());
    // 9.79 in single precision is 9.78999996185302734375; 100 / that = 10.214504636328133
    EXPECT_NEAR(double(ConversionSettings().UserDepthFactor), 10.214504636328133, 1e-12);
    // The text has five decimals, which hides the single precision rounding: 9.78999996 is shown
    // as 9.79000.
    EXPECT_EQ(LoadPresReconvertDefinition(context).GravityText, QStringLiteral("9.79000"));
}

TEST_F(DefReConPresTest, GroupsHiddenInBarLeaveTheirSettings) {
    ConversionSettings().UseUserGravity = true;
    ConversionSettings().UserGravity = 9.8L;
    ConversionSettings().UseSeawaterDensity = true;
    for (uint8_t unit : {uint8_t(0), uint8_t(3)}) {
        context.PressUnit = unit;
        TPresReconvertState s = LoadPresReconvertDefinition(context);
        EXPECT_FALSE(s.GravityVisible);
        // Clears what the hidden groups hold. None of it may reach the settings, or an OK in bar
        // would wipe the choices made for metres.
        s.UserGravity = false;
        s.Seawater = false;
        StorePresReconvertDefinition(s, context);
        EXPECT_TRUE(ConversionSettings().UseUserGravity);
        EXPECT_EQ(ConversionSettings().UserGravity, 9.8L);
        EXPECT_TRUE(ConversionSettings().UseSeawaterDensity);
    }
}

TEST_F(DefReConPresTest, Models30And31MapTheTwoBoxesToOppositeFlags) {
    // The same two checks, inner on and temperature off, give opposite results: TiCorrectionOffP
    // on and PressTempCorrectionOff off for the first model, the reverse for the second.
    struct Case {
        int32_t model;
        bool innerVisible, wantTiOff, wantPressOff;
    } cases[] = {
        // inner box checked, temperature box clear
        {MoorlinESnr, true, true, false},
        {MoorlinTDNr, true, false, true},
        {KvoBrivoRNr, false, false, false}, // inner box hidden: TiCorrectionOffP stays
    };
    for (const auto& c : cases) {
        // Both flags start cleared in each pass, so a true can only come from this row's store.
        ConversionSettings().TiCorrectionOffP = ConversionSettings().PressTempCorrectionOff = false;
        context.Model = c.model;
        TPresReconvertState s = LoadPresReconvertDefinition(context);
        EXPECT_EQ(s.InnerBoxVisible, c.innerVisible);
        s.InnerBox = true;
        s.TempBox = false;
        StorePresReconvertDefinition(s, context);
        EXPECT_EQ(ConversionSettings().TiCorrectionOffP, c.wantTiOff) << c.model;
        EXPECT_EQ(ConversionSettings().PressTempCorrectionOff, c.wantPressOff) << c.model;
        // Shown again as set.
        const TPresReconvertState again = LoadPresReconvertDefinition(context);
        // Load must undo the mapping of the same model, or an OK without a change would swap the
        // flags. A hidden inner box is left out because its check was not stored.
        if (c.innerVisible) {
            EXPECT_TRUE(again.InnerBox && !again.TempBox) << c.model;
        }
    }
}

TEST_F(DefReConPresTest, ReferenceTemperatureBoxByVariantAndPressure) {
    context.VariantReference = true;
    TPresReconvertState s = LoadPresReconvertDefinition(context);
    EXPECT_EQ(s.RefBox, TRefTempBox::Variant);
    EXPECT_TRUE(s.RefOn);
    // Outside the limits, but the limits only warn: a notice comes back and 41.0 is kept, whereas
    // gravity is replaced by the standard value.
    s.RefText = QStringLiteral("41.0");
    auto notices = StorePresReconvertDefinition(s, context);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].Caption, QStringLiteral("Pressure Correction Temperatur"));
    EXPECT_TRUE(ConversionSettings().TempCorPonly);
    EXPECT_EQ(ConversionSettings().FixedPressureTemperature, 41.0L); // stored all the same
    // The variant box writes TempCorPonly and FixedPressureTemperature; the fixed box has its own
    // pair, FixedTrefOn and FixedTref.
    EXPECT_FALSE(ConversionSettings().FixedTrefOn);

    context.VariantReference = false;
    s = LoadPresReconvertDefinition(context);
    EXPECT_EQ(s.RefBox, TRefTempBox::Fixed);
    s.RefOn = true;
    s.RefText = QStringLiteral("-4");
    notices = StorePresReconvertDefinition(s, context);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].Caption, QStringLiteral("Fixed Pressure Correction Temperatur"));
    EXPECT_TRUE(ConversionSettings().FixedTrefOn);
    EXPECT_EQ(ConversionSettings().FixedTref, -4.0L);

    // Without pressure there is no reference box at all.
    context.HasPressure = false;
    EXPECT_EQ(LoadPresReconvertDefinition(context).RefBox, TRefTempBox::Hidden);
}

TEST_F(DefReConPresTest, UnreadableNumberRefusesOkAndStoresNothing) {
    // Reports OK in spite of the unreadable text, as a real window would not. The refusal must
    // therefore come from the edit function's own check, and the valid offset and drift must be
    // dropped with it.
    class Typing : public IPresReconvertDialog {
    public:
        bool Execute(TPresReconvertState& State) override {
            State.FreezeOn = true;
            State.FreezeText = QStringLiteral("-");
            State.Offset.AdjustOn = true;
            State.Linear = {true, false, 100, 5};
            return true;
        }
    };
    SetPresReconvertDialog(std::make_shared<Typing>());
    // Validated directly as well, because the edit function returns only true or false and would
    // not show which fault was found.
    TPresReconvertState s;
    s.FreezeOn = true;
    s.FreezeText = QStringLiteral("-");
    const auto fault = ValidatePresReconvertDefinition(s);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->Caption, QStringLiteral("Freeze temperature correction in pressure step"));
    EXPECT_EQ(fault->Text, QStringLiteral("\"-\" is not a number"));

    EXPECT_FALSE(EditPressureReconvertDefinition());
    EXPECT_FALSE(ConversionSettings().FreezeDef.UseFreeze);
    EXPECT_FALSE(ConversionSettings().PressOffset.AdjustOn);
    EXPECT_FALSE(ConversionSettings().PressureDrift.On);

    // The same freeze entry with its box clear is not read.
    s.FreezeOn = false;
    EXPECT_FALSE(ValidatePresReconvertDefinition(s));
}

TEST_F(DefReConPresTest, FreezeDefinitionRoundTrips) {
    TPresReconvertState s = LoadPresReconvertDefinition(context);
    s.FreezeOn = true;
    // The limits are stored as typed, 10 and 20, with no shift to counting from zero.
    s.FreezeFrom = 10;
    s.FreezeTo = 20;
    s.FreezeText = QStringLiteral("-1.5");
    ASSERT_FALSE(ValidatePresReconvertDefinition(s));
    StorePresReconvertDefinition(s, context);
    EXPECT_TRUE(ConversionSettings().FreezeDef.UseFreeze);
    EXPECT_EQ(ConversionSettings().FreezeDef.From, 10);
    EXPECT_EQ(ConversionSettings().FreezeDef.To, 20);
    EXPECT_EQ(ConversionSettings().FreezeDef.Temp, -1.5L);
    // The freeze temperature comes back without padding zeros, unlike the gravity text with its
    // five decimals.
    EXPECT_EQ(LoadPresReconvertDefinition(context).FreezeText, QStringLiteral("-1.5"));
}

} // namespace
