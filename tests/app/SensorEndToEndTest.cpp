// The conversions of the other sensors as a user reaches them, with the allowed models widened
// to every model: File > New Recorder Type "Kvo CTD", the port typed, Connect and the automatic
// Retrieve and Convert on a simulated calibrated CTD whose RAM holds a pending conductivity;
// then the converted data file with salinity and the pending measurement last, the corrected
// conductivity file, the report's conductivity lines and the chart window over the data file.
// Once in process on the virtual clock, once against recorder-sim on a pseudo-terminal.
#include "app/DataViewOpener.h"
#include "app/ui/Application.h"
#include "app/ui/Main.h"
#include "conversion/Data.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/LoggerType.h"
#include "core/ui/MasterForm.h"
#include "link/Com4.h"
#include "operations/Connect.h"
#include "operations/Data2PC.h"
#include "operations/MemoryImages.h"
#include "operations/UplDef.h"
#include "platform/AppPaths.h"
#include "platform/Cp1252.h"
#include "platform/Registry.h"
#include "recsim/Presets.h"
#include "recsim/Variants.h"
#include "sequence/NmsDefinition.h"
#include "support/ModalAnswers.h"
#include "support/AllModels.h"
#include "support/ProgramState.h"
#include "support/RecordingPresenter.h"
#include "support/SimLink.h"
#include "support/SimProcess.h"
#include "support/TestFiles.h"
#include "support/VirtualClock.h"
#include "views/ui/DataChart.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr uint16_t Serial = 1234;


// A value as written with the data-file settings (the decimal comma by default).
double Number(QString Text) {
    return Text.replace(u',', u'.').toDouble();
}

QStringList DataLines(const QString& FileName) {
    QStringList d;
    for (const QString& l : Cp1252::toUnicode(ReadFileBytes(FileName)).split(QStringLiteral("\r\n")))
        if (!l.isEmpty() && !l.startsWith(u'#'))
            d << l;
    return d;
}

class SensorEndToEndTest : public ::testing::Test {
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
        ResetCom4ForTests();
        engine.reset();
        ResetDataViewOpener();
        ResetMessagePresenter();
        ResetAll();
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

    static recsim::PresetOptions CtdOptions() {
        recsim::PresetOptions o;
        o.model = 6;
        o.calibrated = true;
        o.serial = Serial;
        o.pendingConductivity = 1234;
        return o;
    }

    void UseSimulatedCtd() {
        recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, CtdOptions());
        recsim::VariantOptions pending;
        pending.pending = true;
        recsim::ApplyVariant(s, pending);
        engine =
            std::make_unique<recsim::Engine>(std::move(s), recsim::MakeOptions(recsim::Preset::Measuring));
        Form2.SetSerialLinkFactory(
            [this](const QString&) -> std::unique_ptr<ILink> { return std::make_unique<SimLink>(*engine); });
    }

    TMainForm& Form() { return session->MainForm(); }
    QAction* Action(const char* Name) { return Form().Action(QString::fromLatin1(Name)); }
    std::vector<TDataChart*> Charts() {
        std::vector<TDataChart*> charts;
        for (QMdiSubWindow* w : Form().Workspace->subWindowList(QMdiArea::CreationOrder))
            if (auto* chart = qobject_cast<TDataChart*>(w->widget()))
                charts.push_back(chart);
        return charts;
    }

    void RunFlow(const QString& PortPath) {
        TApplicationOptions options;
        options.InstallMessagePresenter = false;
        options.StartupQuestion = false;
        options.AllowedModels = AllModels();
        QString error;
        session = StartApplication({"pantrell"}, options, &error);
        ASSERT_NE(session, nullptr) << error.toStdString();

        AnswerModal(QStringLiteral("NewRecForm"), [](QWidget* modal) {
            auto* combo = modal->findChild<QComboBox*>(QStringLiteral("RecorderCombo"));
            ASSERT_NE(combo, nullptr);
            const int index = combo->findData(static_cast<int>(KvoCTDNr));
            ASSERT_GE(index, 0);
            combo->setCurrentIndex(index);
            static_cast<TMasterForm*>(modal)->done(mrOk);
        });
        Action("NewType1")->trigger();
        ASSERT_EQ(CurrentLogger->GetLoggerType(), KvoCTDNr);

        emit Form().Menu(QStringLiteral("Settings1"))->aboutToShow();
        AnswerModal(QStringLiteral("ComForm"), [PortPath](QWidget* modal) {
            auto* path = modal->findChild<QLineEdit*>(QStringLiteral("TypedPath"));
            auto* on = modal->findChild<QRadioButton*>(QStringLiteral("RbPON"));
            ASSERT_TRUE(path && on);
            path->setText(PortPath);
            on->setChecked(true);
            static_cast<TMasterForm*>(modal)->done(mrOk);
        });
        Action("SettingsCommPortDefinition")->trigger();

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
    }

    // The files of the retrieval and the chart window.
    void ExpectCtdFiles() {
        const QString mid = Form().MidFileName();
        const QString base = mid.left(mid.size() - 4);
        const std::vector<recsim::PhysicalValue> values = recsim::CalibratedValues(CtdOptions());
        ASSERT_FALSE(values.empty());

        const QString datName = base + ".DAT";
        const QString dat = Cp1252::toUnicode(ReadFileBytes(datName));
        EXPECT_TRUE(dat.contains(QStringLiteral("\tSalinity(psu)\t"))) << dat.left(800).toStdString();
        const QStringList lines = DataLines(datName);
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(values.size()));
        // The pending conductivity measurement is the last: its salinity as the simulator's
        // scale gives it for conductivity 1234 / 64 mS/cm, within half the last of the two
        // decimals the default settings write.
        const QStringList last = lines.last().split(u'\t');
        ASSERT_EQ(last.size(), 5);
        EXPECT_EQ(last[0].toInt(), values.back().number);
        EXPECT_NEAR(Number(last[4]), *values.back().salinity, 0.005 + 1e-6) << lines.last().toStdString();
        const QStringList first = lines.first().split(u'\t');
        EXPECT_NEAR(Number(first[4]), *values.front().salinity, 0.02) << lines.first().toStdString();

        EXPECT_EQ(DataLines(base + ".BCD").size(), lines.size());
        const QString cit = Cp1252::toUnicode(ReadFileBytes(base + ".CIT"));
        EXPECT_TRUE(cit.contains(QStringLiteral(" Salinity unit                  : (PSU)")));
        EXPECT_TRUE(cit.contains(QStringLiteral(" Conductivity OORS")));

        // The chart window over the data file, every row in it.
        const std::vector<TDataChart*> charts = Charts();
        ASSERT_FALSE(charts.empty());
        EXPECT_EQ(charts.back()->Data()->RowCount(), lines.size());
    }

    QTemporaryDir dir;
    std::shared_ptr<RecordingPresenter> presenter;
    std::unique_ptr<recsim::Engine> engine;
    std::unique_ptr<TApplicationSession> session;
};

TEST_F(SensorEndToEndTest, CtdRetrievedAndConvertedThroughTheMenus) {
    VirtualClockScope clock;
    UseSimulatedCtd();
    RunFlow(QStringLiteral("/dev/simulated"));
    ExpectCtdFiles();
}

TEST_F(SensorEndToEndTest, CtdOnRecorderSimOverAPseudoTerminal) {
    SimProcess sim(
        {"--preset", "measuring", "--model", "6", "--calibrated", "--pending", "--serial", "1234"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    RunFlow(QString::fromStdString(path));
    ExpectCtdFiles();
    session.reset();
    CloseComPort();
}

} // namespace
