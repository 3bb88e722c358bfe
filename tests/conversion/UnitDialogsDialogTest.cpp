// The units windows offscreen, through their Edit routines, and what the application settings
// file then holds.
#include "app/AppSettings.h"
#include "app/SettingsFixture.h"
#include "conversion/ConvDef.h"
#include "conversion/ConversionSettings.h"
#include "conversion/UnitDialogs.h"
#include "conversion/ui/ConvDef.h"
#include "conversion/ui/PRForm.h"
#include "conversion/ui/U3DForm.h"
#include "conversion/ui/UCTDForm.h"
#include "conversion/ui/UTDForm.h"
#include "conversion/ui/UTLForm.h"
#include "conversion/ui/UnitSettingsForm.h"
#include "conversion/ui/UnitsA.h"
#include "conversion/ui/UnitsL.h"
#include "conversion/ui/UnitsP.h"
#include "conversion/ui/UnitsPR.h"
#include "conversion/ui/UnitsPu.h"
#include "conversion/ui/UnitsS.h"
#include "conversion/ui/UnitsT.h"
#include "conversion/ui/UnitsTi.h"
#include "core/UnitSettings.h"
#include "core/ViewAfterConversion.h"
#include "platform/IniFile.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Looks through the frame's children at every depth for the radio button whose text matches
// exactly. A miss records a non-fatal failure and returns null, so the calling test is not stopped
// here.
QRadioButton* item(QWidget* frame, const QString& text) {
    for (QRadioButton* b : frame->findChildren<QRadioButton*>())
        if (b->text() == text)
            return b;
    ADD_FAILURE() << "no item " << text.toStdString();
    return nullptr;
}

// Registers a temperature-depth window and a view data window before each test. A test scripts the
// user by setting OnShown on one of them, then calls the Edit routine, which runs that script and
// returns true after OK and false after Cancel.
class UnitDialogsDialogTest : public SettingsFixture {
protected:
    void SetUp() override {
        SettingsFixture::SetUp(); // model 2, edition 2
        // The fixture keeps its own pointer to the registered window, so a test can swap OnShown
        // between runs of the same object.
        td = std::make_shared<TUnitDialogWindow<TUTDForm>>(nullptr);
        SetUnitDialog(TUnitDialogKind::TemperatureDepth, td);
        view = std::make_shared<TConvDefDialog>(nullptr);
        SetViewDataDialog(view);
    }
    void TearDown() override {
        // Also covers the windows that runUnits registers during a test.
        ResetUnitDialogs();
        ResetViewDataDialog();
        td.reset();
        view.reset();
        SettingsFixture::TearDown();
    }
    QString iniName() const { return path("KvoM.ini"); }
    std::shared_ptr<TUnitDialogWindow<TUTDForm>> td;
    std::shared_ptr<TConvDefDialog> view;
    // No test changes it, so two writes of the settings file can differ only through the settings
    // themselves.
    TAppWindowSettings window;
};

TEST_F(UnitDialogsDialogTest, DepthInMetresAndPasteurisationDecimalsReachTheSettingsFile) {
    // The first number is the unit index, the second the decimals.
    PressUnitSetting = {0, 2};
    PuUnitSetting = {2, 2};
    // Proves the script was called; without it, the expectations inside the lambda could be
    // skipped unnoticed.
    bool ran = false;
    td->OnShown = [&](TUTForm& base) {
        ran = true;
        // The downcast holds because td was created as a window over TUTDForm.
        auto& f = static_cast<TUTDForm&>(base);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Units"));
        // isVisibleTo asks whether the frame would show if the form did, so the answer does not
        // depend on the form being on screen.
        EXPECT_TRUE(f.UnitsPuFrame->isVisibleTo(&f)); // model 2 in edition 2
        EXPECT_FALSE(f.UnitsTiFrame->isVisibleTo(&f));
        ASSERT_TRUE(f.UnitsPFrame->isVisibleTo(&f));
        QRadioButton* metres = item(f.UnitsPFrame, QStringLiteral("Depth (m)"));
        // A fatal assertion leaves only this lambda, and it does so before OK is clicked; the test
        // body carries on after EditTdUnits.
        ASSERT_TRUE(metres);
        metres->click();
        f.UnitsPFrame->findChild<QSpinBox*>(QStringLiteral("PND"))->setValue(3);
        f.UnitsPuFrame->findChild<QSpinBox*>(QStringLiteral("PuSpn"))->setValue(1);
        f.OKBtn->click();
    };
    ASSERT_TRUE(EditTdUnits());
    ASSERT_TRUE(ran);
    EXPECT_EQ(PressUnitSetting.Unit, 1);
    EXPECT_EQ(PressUnitSetting.Decimals, 3);
    // The pasteurisation spin box lands in Unit, not Decimals: setting it to 1 turns {2, 2} into
    // {1, 2}.
    EXPECT_EQ(PuUnitSetting.Unit, 1);
    EXPECT_EQ(PuUnitSetting.Decimals, 2);

    QString error;
    ASSERT_TRUE(WriteAppSettings(iniName(), window, &error)) << error.toStdString();
    const IniFile ini(iniName());
    // The default of -1 matches none of the expected values, so a missing key fails. PuD receives
    // the 1 held in PuUnitSetting.Unit, not the 2 in Decimals.
    EXPECT_EQ(ini.ReadInteger("Formats", "PU", -1), 1);
    EXPECT_EQ(ini.ReadInteger("Formats", "PD", -1), 3);
    EXPECT_EQ(ini.ReadInteger("Formats", "PuD", -1), 1);
}

TEST_F(UnitDialogsDialogTest, VariantHidesPressureAndKeepsItThenCancelKeepsEverything) {
    CurrentLogger->ConnectedTVariant = true;
    PressUnitSetting = {3, 5}; // beyond the spin: only shown clamped, never written back
    td->OnShown = [](TUTForm& base) {
        auto& f = static_cast<TUTDForm&>(base);
        EXPECT_FALSE(f.UnitsPFrame->isVisibleTo(&f));
        item(f.UnitsTFrame, QStringLiteral("Fahrenheit [°F]"))->click();
        f.OKBtn->click();
    };
    ASSERT_TRUE(EditTdUnits());
    EXPECT_EQ(TempUnitSetting.Unit, 1);
    // OK stored the temperature unit in the same run, yet the hidden pressure frame left {3, 5} as
    // it was.
    EXPECT_EQ(PressUnitSetting.Unit, 3);
    EXPECT_EQ(PressUnitSetting.Decimals, 5);

    // Second run of the same window, now starting from Fahrenheit. Celsius is picked but
    // cancelled, so the unit must stay 1.
    td->OnShown = [](TUTForm& base) {
        auto& f = static_cast<TUTDForm&>(base);
        item(f.UnitsTFrame, QStringLiteral("Celsius [°C]"))->click();
        f.CancelBtn->click();
    };
    EXPECT_FALSE(EditTdUnits());
    EXPECT_EQ(TempUnitSetting.Unit, 1);
}

TEST_F(UnitDialogsDialogTest, ViewDataOptionsWithAndWithoutOnlineBinary) {
    // Model 3 has no online mode: the box hides and OK leaves the run's choice.
    UseModel(KvoBrivoRNr);
    ConversionSettings().OnlineAsBin = true;
    view->OnShown = [](TConvDefForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("View Data Definition"));
        EXPECT_FALSE(f.OnlBin->isVisibleTo(&f));
        for (QCheckBox* b : {f.VDT, f.VDAT, f.VTSD, f.VROC, f.VDAS})
            b->click();
        f.OKBtn->click();
    };
    ASSERT_TRUE(EditViewDataDefinition());
    EXPECT_TRUE(ConversionSettings().OnlineAsBin);
    // Start values true, true, false, false, true; each clicked once.
    EXPECT_FALSE(ViewAfterConversion.AfterRetrieval);
    EXPECT_FALSE(ViewAfterConversion.AfterReconversionDat);
    EXPECT_TRUE(ViewAfterConversion.AfterReconversionTsd);
    EXPECT_TRUE(ViewAfterConversion.AfterReconversionRoc);
    EXPECT_FALSE(ViewAfterConversion.AfterSequenceSelection);
    QString error;
    ASSERT_TRUE(WriteAppSettings(iniName(), window, &error)) << error.toStdString();
    // Snapshot after the first OK, compared byte for byte once the cancelled run has been written
    // out.
    const QByteArray before = ReadFileBytes(iniName());
    // The default is true, so false can only come from a stored value.
    EXPECT_FALSE(IniFile(iniName()).ReadBool("Def", "After SS View", true));

    // This model shows the box, and it opens checked because OnlineAsBin survived the first run as
    // true.
    UseModel(KvoBrivoNr);
    view->OnShown = [](TConvDefForm& f) {
        EXPECT_TRUE(f.OnlBin->isVisibleTo(&f));
        EXPECT_TRUE(f.OnlBin->isChecked());
        f.OnlBin->click();
        f.VDT->click();
        f.CancelBtn->click();
    };
    EXPECT_FALSE(EditViewDataDefinition());
    EXPECT_TRUE(ConversionSettings().OnlineAsBin);
    // Still false from the first run; had the cancelled click on VDT been stored, it would be
    // true.
    EXPECT_FALSE(ViewAfterConversion.AfterRetrieval);
    ASSERT_TRUE(WriteAppSettings(iniName(), window, &error));
    EXPECT_EQ(ReadFileBytes(iniName()), before);

    // Shows that the form reloads its state on opening. From the stored true, one click gives
    // false; if the cancelled, unchecked state had lingered, the same click would give true.
    view->OnShown = [](TConvDefForm& f) {
        f.OnlBin->click();
        f.OKBtn->click();
    };
    ASSERT_TRUE(EditViewDataDefinition());
    EXPECT_FALSE(ConversionSettings().OnlineAsBin);
}

// Runs the window of Kind over Form once: Script sets its controls, then OK.
template <typename Form> bool runUnits(TUnitDialogKind Kind, std::function<void(Form&)> Script) {
    // A fresh window per call. Its handler captures this function's locals by reference, so it is
    // valid only while EditUnits runs below.
    auto window = std::make_shared<TUnitDialogWindow<Form>>(nullptr);
    SetUnitDialog(Kind, window);
    bool ran = false;
    window->OnShown = [&](TUTForm& base) {
        ran = true;
        auto& f = static_cast<Form&>(base);
        Script(f);
        // Reached even when a fatal assertion ends Script early, since that returns from Script
        // alone.
        f.OKBtn->click();
    };
    const bool ok = EditUnits(Kind);
    // Non-fatal because gtest's ASSERT macros need a function returning void.
    EXPECT_TRUE(ran);
    return ok;
}

// Each block selects its model before opening the window, then checks the one global its frame
// writes. The globals carry over from block to block.
TEST_F(UnitDialogsDialogTest, EachOtherUnitWindowStoresItsOwnFrame) {
    UseModel(MoorlinMiniNr);
    ASSERT_TRUE(runUnits<TUTForm>(TUnitDialogKind::Temperature, [](TUTForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Temperature Units"));
        EXPECT_FALSE(f.UnitsPuFrame->isVisibleTo(&f));
        EXPECT_FALSE(f.UnitsTiFrame->isVisibleTo(&f));
        item(f.UnitsTFrame, QStringLiteral("Fahrenheit [°F]"))->click();
    }));
    EXPECT_EQ(TempUnitSetting.Unit, 1);

    UseModel(KvoCTDNr);
    ASSERT_TRUE(runUnits<TUCTDForm>(TUnitDialogKind::Ctd, [](TUCTDForm& f) {
        EXPECT_TRUE(f.UnitsPFrame->isVisibleTo(&f));
        item(f.UnitsSFrame, QStringLiteral("Conductivity [mS/cm]"))->click();
    }));
    EXPECT_EQ(SalUnitSetting.Unit, 1);

    UseModel(Moorlin3DNr);
    ASSERT_TRUE(runUnits<TU3DForm>(TUnitDialogKind::ThreeD, [](TU3DForm& f) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Set Temperature and 3D units"));
        EXPECT_EQ(f.UnitsAFrame->AngSpn->maximum(), 4);
        // Within the maximum of 4, so the spin box does not clamp it.
        f.UnitsAFrame->AngSpn->setValue(3);
    }));
    EXPECT_EQ(AngleDecimals, 3);

    UseModel(KvoCompassNr);
    ASSERT_TRUE(runUnits<TPRForm>(TUnitDialogKind::PitchRoll, [](TPRForm& f) {
        ASSERT_TRUE(f.UnitsPRFrame->isVisibleTo(&f));
        item(f.UnitsPRFrame, QStringLiteral("16 point compass"))->click();
    }));
    EXPECT_EQ(AngleUnitSetting.Unit, 2);

    UseModel(KvoBirdNr);
    ASSERT_TRUE(runUnits<TUTLForm>(TUnitDialogKind::TemperatureLight, [](TUTLForm& f) {
        item(f.UnitsLFrame, QStringLiteral("Footcandle (lm/sqft)"))->click();
    }));
    EXPECT_EQ(LightUnitSetting.Unit, 1);

    UseModel(PTFumaroNr);
    ASSERT_TRUE(runUnits<TUnitSettingsForm>(TUnitDialogKind::UnitSettings, [](TUnitSettingsForm& f) {
        // Checks the four frames in one loop; the object name in the message tells which one was
        // hidden.
        for (QWidget* w :
             std::initializer_list<QWidget*>{f.UnitsPFrame, f.UnitsTiFrame, f.UnitsLFrame, f.UnitsPRFrame})
            EXPECT_TRUE(w->isVisibleTo(&f)) << w->objectName().toStdString();
        item(f.UnitsPFrame, QStringLiteral("Pressure (psi)"))->click();
    }));
    EXPECT_EQ(PressUnitSetting.Unit, 3);
}

} // namespace
