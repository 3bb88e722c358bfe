// The pressure unit as a user sets it: Settings > Preferences > "Units", "Depth (m)", OK; then
// Connect (F10) and the automatic Retrieve and Convert on recorder-sim's calibrated model-2
// recorder over a pseudo-terminal. The data file's pressure column is "Depth(m)" in metres, the
// chart window's axis carries that title, and the application settings file keeps the unit.
#include "app/ui/Main.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/LoggerType.h"
#include "core/UnitSettings.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "recsim/Presets.h"
#include "support/ModalAnswers.h"
#include "support/SimProcess.h"
#include "support/TestFiles.h"
#include "support/WindowTest.h"
#include "views/ui/DataChart.h"
#include "recorder/Recorder.h"

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <gtest/gtest.h>
#include <vector>

#include <qcustomplot.h>

namespace {

class UnitsEndToEndTest : public WindowTest {};

TEST_F(UnitsEndToEndTest, DepthInMetresFromTheUnitsDialogReachesTheConvertedFileAndTheChart) {
    SimProcess sim({"--preset", "measuring", "--calibrated", "--serial", "1234"});
    const std::string port = sim.Path();
    ASSERT_FALSE(port.empty());

    OpenProgram(QString::fromStdString(port));
    ASSERT_FALSE(HasFatalFailure());

    // Settings > Preferences > Units: the model-2 window, "Depth (m)", OK.
    ASSERT_EQ(PressUnitSetting.Unit, 0);
    OpenMenu("Settings1");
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
    EXPECT_TRUE(Connect());
    ASSERT_TRUE(CurrentRecorder().RecorderOnline);

    // The data file: channel 2 is the depth, each value the known pressure in metres of
    // seawater: bar x 10.197162129779283 (100 / 9.80665) x 0.9746588693957114 (1 / 1.026).
    const QString mid = Form().State.Files.MidFileName;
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
    const std::vector<recsim::PhysicalValue> values = recsim::CalibratedValues(RecorderOptions(2, true));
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
    ASSERT_FALSE(Charts().empty());
    TDataChart* chart = Charts().back();
    QStringList titles;
    for (int i = 0; i < chart->CustomAxisCount(); ++i)
        titles << chart->CustomAxis(i)->label();
    EXPECT_TRUE(titles.contains(QStringLiteral("Depth(m)"))) << titles.join(" | ").toStdString();

    CloseProgram();
    EXPECT_EQ(IniFile(dir.filePath("KvoM.ini")).ReadInteger("Formats", "PU", -1), 1);
}

} // namespace
