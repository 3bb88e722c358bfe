// The template dialog offscreen: save proposes the first free name, selection shows the
// description and hands the label back, delete asks and reports, load applies the look and
// a damaged file changes nothing.
#include "views/ui/GMTChartTemplateDialog.h"

#include "ViewsTestData.h"
#include "platform/AppPaths.h"
#include "support/RecordingPresenter.h"
#include "views/ChartTemplates.h"
#include "views/ui/DataChart.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <qcustomplot.h>

using namespace ViewsTest;

namespace {

std::shared_ptr<TData> Table() {
    auto d = MakeTable({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
    d->AddAxisLine(0, "A0", 0xff, false);
    for (int i = 0; i < 3; ++i)
        d->AddSeriesLine(i, QString("S%1").arg(i), 0xff, 0, "c", 1);
    d->AddRecorderLine(1, 6, 123);  // model index 6: templates 7_3-n
    return d;
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(GMTChartTemplateDialogTest, SaveSelectDeleteLoad) {
    QTemporaryDir dir;
    AppPaths::setRoot(dir.path());
    auto presenter = RecordingPresenter::Install();
    const QString folder = dir.path() + "/Templates/GMT";
    ASSERT_TRUE(QDir().mkpath(folder));
    QString error;
    TChartLook other;
    other.Axes = {{"From template", 0x00ff00, true, false, true, 0, 0}};
    ASSERT_TRUE(SaveTemplatePair(folder, "7_3-1", other, "First", "Label one:", error));
    ASSERT_TRUE(SaveTemplatePair(folder, "7_3-3", other, "Third", "Label three:", error));
    Write(folder + "/7_4-1.sct", "x");

    TDataChart chart(Table(), false);
    chart.resize(900, 500);
    ASSERT_TRUE(chart.TemplatesButton->isEnabled());
    chart.SetTemplatesRunner([&](TGMTChartTemplates& d) -> int {
        EXPECT_EQ(d.windowTitle(), "Chart Graphical Templates");
        EXPECT_EQ(d.TemplateListBox->count(), 2);
        EXPECT_FALSE(d.LoadButton->isEnabled());
        // Save proposes 7_3-2; Cancel writes nothing.
        QString proposed;
        d.SaveRunner = [&](TChartTemplateSaveDialog1& s) -> int {
            proposed = s.TemplateNameLabel->text();
            return QDialog::Rejected;
        };
        d.SaveButtonClick();
        EXPECT_EQ(proposed, "Template: 7_3-2.sct");
        EXPECT_FALSE(QFile::exists(folder + "/7_3-2.sct"));
        d.SaveRunner = [](TChartTemplateSaveDialog1& s) -> int {
            s.DescriptionInputEdit->setText("Mine");
            return QDialog::Accepted;
        };
        d.SaveButtonClick();
        EXPECT_TRUE(QFile::exists(folder + "/7_3-2.sct"));
        EXPECT_EQ(d.TemplateListBox->count(), 3);
        EXPECT_EQ(d.TemplateListBox->item(1)->text(), "7_3-2.sct");

        // Selecting shows line 1 and hands line 2 back.
        d.Select(2);
        EXPECT_EQ(d.DescriptionLabel->text(), "Description: Third");
        EXPECT_EQ(d.TimeLabel(), "Label three:");
        EXPECT_TRUE(d.LoadButton->isEnabled());

        // Delete asks first; "No" keeps the pair.
        presenter->Script({IDNO});
        d.DeleteButtonClick();
        EXPECT_EQ(presenter->Calls().back().Text, "Are you sure you want to delete 7_3-3.sct ?");
        EXPECT_TRUE(QFile::exists(folder + "/7_3-3.sct"));

        // Load the first template: the look is applied.
        d.Select(0);
        d.LoadButtonClick();
        EXPECT_EQ(chart.Setup().Axes[0].Caption, "From template");

        // A damaged template: a box naming the file, nothing changed, the zoom kept.
        Write(folder + "/7_3-1.sct", "[Chart Template]\r\nVersion=1\r\nTitleVis");
        chart.Chart()->xAxis->setRange(At(1), At(2));
        const std::size_t before = presenter->CallCount();
        d.LoadButtonClick();
        EXPECT_EQ(presenter->CallCount(), before + 1);
        EXPECT_TRUE(presenter->Calls().back().Text.contains(folder + "/7_3-1.sct"));
        EXPECT_EQ(presenter->Calls().back().Caption, "");
        EXPECT_EQ(chart.Setup().Axes[0].Caption, "From template");
        EXPECT_DOUBLE_EQ(chart.Chart()->xAxis->range().lower, At(1));  // not unzoomed
        EXPECT_DOUBLE_EQ(chart.Chart()->xAxis->range().upper, At(2));

        // Yes deletes, a .desc already gone is no failure; a missing .sct is reported.
        QFile::remove(folder + "/7_3-1.desc");
        presenter->Script({IDYES});
        const std::size_t beforeDelete = presenter->CallCount();
        d.DeleteButtonClick();
        EXPECT_EQ(presenter->CallCount(), beforeDelete + 1);  // the question only
        EXPECT_FALSE(QFile::exists(folder + "/7_3-1.sct"));
        EXPECT_EQ(d.TemplateListBox->count(), 2);
        d.Select(0);  // 7_3-2
        QFile::remove(folder + "/7_3-2.sct");
        presenter->Script({IDYES});
        d.DeleteButtonClick();
        EXPECT_EQ(presenter->Calls().back().Text, "Unable to delete " + folder + "/7_3-2.sct");
        d.Select(0);
        EXPECT_EQ(d.TemplateListBox->currentItem()->text(), "7_3-3.sct");
        EXPECT_EQ(d.TimeLabel(), "Label three:");
        return QDialog::Accepted;
    });
    chart.TemplatesButton->click();
    EXPECT_EQ(chart.Setup().TimeAxisLabel, "Label three:");
    AppPaths::reset();
}
