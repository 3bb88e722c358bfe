// The pressure unit as a user sets it: Settings > Preferences > "Units", "Depth (m)", OK; then
// Connect (F10) and the automatic Retrieve and Convert on recorder-sim's calibrated model-2
// recorder over a pseudo-terminal. The data file's pressure column is "Depth(m)" in metres, the
// chart window's axis carries that title, and the application settings file keeps the unit.
#include "app/DataViewOpener.h"
#include "app/ui/Application.h"
#include "app/ui/Main.h"
#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/GlobalVariables.h"
#include "core/LoggerType.h"
#include "core/ui/MasterForm.h"
#include "link/Com4.h"
#include "operations/Connect.h"
#include "operations/Data2PC.h"
#include "operations/UplDef.h"
#include "platform/AppPaths.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "recsim/Presets.h"
#include "sequence/NmsDefinition.h"
#include "support/ModalAnswers.h"
#include "support/ProgramState.h"
#include "support/RecordingPresenter.h"
#include "support/SimProcess.h"
#include "support/TestFiles.h"
#include "views/ui/DataChart.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <qcustomplot.h>

namespace {

constexpr uint16_t Serial = 1234;

class UnitsEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ResetAll();
        AppPaths::setRoot(dir.path());
        Registry::setStorageFile(dir.filePath("registry.ini"));
        presenter = RecordingPresenter::Install();
        presenter->DefaultAnswer = IDOK;
    }
    void TearDown() override {
        session.reset();
        CloseComPort();
        ResetCom4ForTests();
        ResetDataViewOpener();
        ResetMessagePresenter();
        ResetAll();
        ResetConversionSettings();
        Registry::reset();
        AppPaths::reset();
    }
    static void ResetAll() {
        ResetConnectState();
        ResetData2PC();
        ResetUplDef();
        ResetNmsDefinition();
        ResetDataFileFormat();
    }
    TMainForm& Form() { return session->MainForm(); }
    QAction* Action(const char* Name) { return Form().Action(QString::fromLatin1(Name)); }

    std::unique_ptr<TApplicationSession> session;
    QTemporaryDir dir;
    std::shared_ptr<RecordingPresenter> presenter;
};

TEST_F(UnitsEndToEndTest, DepthInMetresFromTheUnitsDialogReachesTheConvertedFileAndTheChart) {
    SimProcess sim({"--preset", "measuring", "--calibrated", "--serial", "1234"});
    const std::string port = sim.Path();
    ASSERT_FALSE(port.empty());

    TApplicationOptions options;
    options.InstallMessagePresenter = false;
    options.StartupQuestion = false;
    QString error;
    session = StartApplication({"pantrell"}, options, &error);
    ASSERT_NE(session, nullptr) << error.toStdString();
    AnswerModal(QStringLiteral("NewRecForm"), [](QWidget* modal) {
        auto* combo = modal->findChild<QComboBox*>(QStringLiteral("RecorderCombo"));
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(combo->findData(static_cast<int>(KvoBrivoNr)));
        static_cast<TMasterForm*>(modal)->done(mrOk);
    });
    Action("NewType1")->trigger();
    ASSERT_EQ(CurrentLogger->GetLoggerType(), KvoBrivoNr);
    emit Form().Menu(QStringLiteral("Settings1"))->aboutToShow();
    AnswerModal(QStringLiteral("ComForm"), [&port](QWidget* modal) {
        auto* path = modal->findChild<QLineEdit*>(QStringLiteral("TypedPath"));
        auto* on = modal->findChild<QRadioButton*>(QStringLiteral("RbPON"));
        ASSERT_TRUE(path && on);
        path->setText(QString::fromStdString(port));
        on->setChecked(true);
        static_cast<TMasterForm*>(modal)->done(mrOk);
    });
    Action("SettingsCommPortDefinition")->trigger();

    // Settings > Preferences > Units: the model-2 window, "Depth (m)", OK.
    ASSERT_EQ(PressUnitSetting.Unit, 0);
    emit Form().Menu(QStringLiteral("Settings1"))->aboutToShow();
    bool unitsShown = false;
    AnswerModal(QStringLiteral("UTDForm"), [&unitsShown](QWidget* modal) {
        unitsShown = true;
        QRadioButton* metres = nullptr;
        for (QRadioButton* b : modal->findChildren<QRadioButton*>())
            if (b->text() == QStringLiteral("Depth (m)"))
                metres = b;
        ASSERT_NE(metres, nullptr);
        metres->click();
        auto* ok = modal->findChild<QPushButton*>(QStringLiteral("OKBtn"));
        ASSERT_NE(ok, nullptr);
        ok->click();
    });
    QAction* units = Action("SettingsPreferencesTemperatureFormat");
    ASSERT_TRUE(units->isEnabled());
    units->trigger();
    ASSERT_TRUE(unitsShown);
    EXPECT_EQ(PressUnitSetting.Unit, 1);
    EXPECT_EQ(IniFile(dir.filePath("KvoM.ini")).ReadInteger("Formats", "PU", -1), 1);

    // Recorder > Connect (F10), "Retrieve recorder data?" Yes.
    bool asked = false;
    AnswerModal(QStringLiteral("AskUserRememberSetting"), [&asked](QWidget* modal) {
        asked = true;
        auto* yes = modal->findChild<QPushButton*>(QStringLiteral("YesBtn"));
        ASSERT_NE(yes, nullptr);
        yes->click();
    });
    Action("Connect1")->trigger();
    EXPECT_TRUE(asked);
    ASSERT_TRUE(RecorderOnline);

    // The data file: channel 2 is the depth, each value the known pressure in metres of
    // seawater: bar x 10.197162129779283 (100 / 9.80665) x 0.9746588693957114 (1 / 1.026).
    const QString mid = Form().MidFileName();
    const QString dat = Cp1252::toUnicode(ReadFileBytes(mid.left(mid.size() - 4) + ".DAT"));
    const QStringList lines = dat.split(QStringLiteral("\r\n"));
    bool header = false;
    QStringList data;
    for (const QString& l : lines) {
        header |= l.startsWith(QStringLiteral("#10\tChannel 2:\tDepth(m)\tDepth(m)\t"));
        if (!l.isEmpty() && !l.startsWith(u'#'))
            data << l;
    }
    EXPECT_TRUE(header) << dat.left(600).toStdString();
    recsim::PresetOptions o;
    o.calibrated = true;
    o.serial = Serial;
    const std::vector<recsim::PhysicalValue> values = recsim::CalibratedValues(o);
    ASSERT_EQ(data.size(), static_cast<qsizetype>(values.size()));
    const double metresPerBar = 10.197162129779283 * 0.9746588693957114;
    double deepest = 0;
    int compared = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto& v = values[static_cast<std::size_t>(i)];
        if (!v.bar)
            continue;
        QString text = data[i].split(u'\t').value(3);
        const double depth = text.replace(u',', u'.').toDouble();
        // Two decimals written, plus the pressure code's step.
        ASSERT_NEAR(depth, *v.bar * metresPerBar, 0.06) << data[i].toStdString();
        deepest = std::max(deepest, depth);
        ++compared;
    }
    EXPECT_GT(compared, 0);
    EXPECT_GT(deepest, 5.0) << "deep enough to tell metres from bar";

    // The chart window over the file: its depth axis.
    TDataChart* chart = nullptr;
    for (QMdiSubWindow* w : Form().Workspace->subWindowList(QMdiArea::CreationOrder))
        if (auto* c = qobject_cast<TDataChart*>(w->widget()))
            chart = c;
    ASSERT_NE(chart, nullptr);
    QStringList titles;
    for (int i = 0; i < chart->CustomAxisCount(); ++i)
        titles << chart->CustomAxis(i)->label();
    EXPECT_TRUE(titles.contains(QStringLiteral("Depth(m)"))) << titles.join(" | ").toStdString();

    session.reset();
    CloseComPort();
    EXPECT_EQ(IniFile(dir.filePath("KvoM.ini")).ReadInteger("Formats", "PU", -1), 1);
}

} // namespace
