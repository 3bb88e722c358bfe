// Chart templates on disk: names, listing, the first free number, the .desc lines and the
// look's round trip; a damaged file changes nothing.
#include "views/ChartTemplates.h"

#include "ViewsTestData.h"
#include "views/ui/DataChart.h"
#include "views/ui/DataSeriesPlottable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <qcustomplot.h>

namespace {

void Touch(const QString& path, const QByteArray& bytes = "x") {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TChartLook Sample() {
    TChartLook look;
    look.TitleVisible = false;
    look.BottomGrid = false;
    look.Axes = {{"Temp [\u00b0C]", 0x0000ff, true, true, false, -2.5, 31.25},
                 {"Pressure; = [dbar]", 0x00ff00, false, false, true, 0, 0}};
    look.Series = {{"T", 0x0000ff, true, 2, 0},
                   {"P", 0x00ff00, false, 1, 1},
                   {"Left", 0xabcdef, true, 3, TChartLookSeries::LeftAxis},
                   {"Right", 0x123456, true, 1, TChartLookSeries::RightAxis}};
    return look;
}

} // namespace

TEST(ChartTemplatesTest, NamesListingAndFirstFreeNumber) {
    QTemporaryDir dir;
    const QString folder = TemplateFolder(dir.path());
    EXPECT_TRUE(folder.endsWith("/Templates/GMT"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"7_3-1.sct", "7_3-3.SCT", "7_3-12.sct", "7_4-1.sct", "17_3-1.sct", "7_3-2.sct.bak",
                             "7_3-x.sct", "x7_3-5.sct", "7_3-4.desc"})
        Touch(folder + "/" + name);
    EXPECT_EQ(TemplateBaseName(6, 3, 2), "7_3-2");
    // Model index 6 with 3 columns: only 7_3-n.sct, by n.
    EXPECT_EQ(ListTemplates(folder, 6, 3), (QStringList{"7_3-1.sct", "7_3-3.SCT", "7_3-12.sct"}));
    EXPECT_EQ(FirstFreeTemplate(folder, 6, 3), 2);
    EXPECT_EQ(FirstFreeTemplate(folder, 6, 5), 1);
    EXPECT_TRUE(ListTemplates(dir.path() + "/none", 6, 3).isEmpty());
}

TEST(ChartTemplatesTest, DescriptionFile) {
    QTemporaryDir dir;
    QString desc, label, error;
    // A missing file reads as two empty lines.
    desc = label = "old";
    EXPECT_TRUE(ReadTemplateDesc(dir.path() + "/7_3-1.desc", desc, label, error));
    EXPECT_EQ(desc, "");
    EXPECT_EQ(label, "");
    // One line only: the label is empty.
    Touch(dir.path() + "/a.desc", "Only a description");
    EXPECT_TRUE(ReadTemplateDesc(dir.path() + "/a.desc", desc, label, error));
    EXPECT_EQ(desc, "Only a description");
    EXPECT_EQ(label, "");
}

TEST(ChartTemplatesTest, LookRoundTripAndSavePair) {
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(SaveTemplatePair(dir.path(), "7_3-1", Sample(), "Cold water", "Logged at:", error))
        << error.toStdString();
    TChartLook back;
    ASSERT_TRUE(ReadChartLook(dir.path() + "/7_3-1.sct", back, error)) << error.toStdString();
    EXPECT_EQ(back, Sample());
    QString desc, label;
    ASSERT_TRUE(ReadTemplateDesc(dir.path() + "/7_3-1.desc", desc, label, error));
    EXPECT_EQ(desc, "Cold water");
    EXPECT_EQ(label, "Logged at:");

    // A read-only folder: the error names the file, and no .sct stands without its .desc.
    const QString ro = dir.path() + "/ro";
    ASSERT_TRUE(QDir().mkpath(ro));
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner);
    if (QFile f(ro + "/probe"); !f.open(QIODevice::WriteOnly)) {  // root ignores the permissions
        EXPECT_FALSE(SaveTemplatePair(ro, "7_3-1", Sample(), "d", "l", error));
        EXPECT_TRUE(error.contains(ro + "/7_3-1.desc")) << error.toStdString();
        EXPECT_FALSE(QFile::exists(ro + "/7_3-1.sct"));
    }
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The .sct cannot be written (a folder stands in its place): the new .desc goes again.
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/7_3-2.sct"));
    EXPECT_FALSE(SaveTemplatePair(dir.path(), "7_3-2", Sample(), "d", "l", error));
    EXPECT_FALSE(QFile::exists(dir.path() + "/7_3-2.desc"));
}

TEST(ChartTemplatesTest, DamagedTemplateLeavesTheLook) {
    const QString text = ChartLookText(Sample());
    const TChartLook before;  // defaults
    struct Case {
        const char* name;
        QString text;
    };
    QString badNumber = text;
    badNumber.replace("Max=31.25", "Max=3x");
    const Case cases[] = {
        {"truncated", text.left(text.size() * 2 / 3)},
        {"cut before the end mark", text.left(text.indexOf("[End]"))},
        {"empty", ""},
        {"bad number", badNumber},
        {"other version", QString(text).replace("Version=1", "Version=2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TChartLook look;
        QString error;
        EXPECT_FALSE(ParseChartLook(c.text, look, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(look, before);
    }
    // No data point in the file: only the look's keys.
    EXPECT_FALSE(text.contains("Value"));
}

TEST(ChartTemplatesTest, LookMovesToAnotherWindowAndKeepsItsData) {
    using namespace ViewsTest;
    auto make = [] {
        auto d = MakeTable({{1, 2, Gap, 4, 5}, {10, 20, 30, 40, 50}});
        d->AddAxisLine(0, "A0", 0xff, false);
        d->AddAxisLine(1, "A1", 0xff00, false);
        d->AddSeriesLine(0, "S0", 0xff, 0, "c0", 1);
        d->AddSeriesLine(1, "S1", 0xff00, 1, "c1", 1);
        return d;
    };
    TDataChart first(make(), false);
    first.resize(900, 500);
    TChartLook look = first.ExportLook();
    look.TitleVisible = false;
    look.Axes[1] = {"Pressure", 0x123456, true, true, false, -5, 55};
    look.Series[0] = {"Temperature", 0x654321, true, 3, 1};
    look.Series[1].Axis = 7;  // an axis the window lacks
    look.Series[1].Active = false;

    auto data = make();
    TDataChart second(data, false);
    second.resize(900, 500);
    second.Chart()->xAxis->setRange(At(1), At(2));  // zoomed: the load unzooms
    second.ApplyLook(look);
    EXPECT_TRUE(second.AxisAutomatic(second.Chart()->xAxis));
    EXPECT_EQ(second.Setup().Axes[1].Caption, "Pressure");
    EXPECT_TRUE(second.Setup().Axes[1].Inverted);
    EXPECT_FALSE(second.AxisAutomatic(second.CustomAxis(1)));
    EXPECT_DOUBLE_EQ(second.CustomAxis(1)->range().lower, -5);
    EXPECT_DOUBLE_EQ(second.CustomAxis(1)->range().upper, 55);
    EXPECT_EQ(second.Setup().Series[0].Title, "Temperature");
    EXPECT_EQ(second.Setup().Series[0].AxisId, 1);
    EXPECT_EQ(second.Series(0)->pen().width(), 3);
    EXPECT_EQ(second.Setup().Series[1].AxisId, 1);  // kept its own axis
    EXPECT_FALSE(second.Series(1)->visible());
    // The data set is unchanged: the gap is still a missing row and row r is still row r.
    EXPECT_EQ(data->RowCount(), 5);
    EXPECT_EQ(data->GetMissingCount(0), 1);
    second.SelectTableRow(3);
    EXPECT_EQ(second.CursorRow(), 3);
    // Round trip through the file form.
    TChartLook back;
    QString error;
    ASSERT_TRUE(ParseChartLook(ChartLookText(second.ExportLook()), back, error)) << error.toStdString();
    EXPECT_EQ(back, second.ExportLook());
}
