// The child windows as a user meets them after a retrieval: reports that show 80 columns and 25
// lines of their text, a chart window whose tool bar labels are whole beside a usable plot, both
// inside the workspace and cascaded; the Window menu's list of the open windows; "Close &All"
// by its accelerator. With PANTRELL_ARTIFACTS set (a real X display in scripts/test.sh), the
// report window and the chart window are kept as pictures.
#include "app/ui/Main.h"
#include "app/ui/TableChild1.h"
#include "support/VirtualClock.h"
#include "support/WindowTest.h"
#include "views/ui/DataChart.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSet>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <cmath>

namespace {

class WindowsEndToEndTest : public WindowTest {
protected:
    // Connect with the automatic retrieval: the reports and the chart window open.
    void Retrieve() {
        recsim::PresetOptions options = RecorderOptions();
        options.memoryBytes = 3000;
        UseSimulatedRecorder(recsim::Preset::Measuring, options);
        OpenProgram(QStringLiteral("/dev/simulated"));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Connect());
        ASSERT_EQ(Charts().size(), 1u);
        Settle();
    }

    // The deferred first-show steps of new windows done and their plots laid out.
    void Settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        for (TDataChart* chart : Charts())
            chart->Chart()->replot();
    }

    QList<QMdiSubWindow*> Windows() { return Form().Workspace->subWindowList(QMdiArea::CreationOrder); }

    void ExpectInsideWorkspace(const QMdiSubWindow* Sub) {
        const QRect workspace(QPoint(0, 0), Form().Workspace->viewport()->size());
        EXPECT_TRUE(workspace.contains(Sub->geometry()))
            << Sub->windowTitle().toStdString() << " at " << Sub->x() << "," << Sub->y() << " " << Sub->width() << "x"
            << Sub->height() << " in " << workspace.width() << "x" << workspace.height();
    }

    // 80 columns and 25 lines of the report's font inside the text's margins.
    static void ExpectReadableReport(const QMdiSubWindow* Sub) {
        auto* report = qobject_cast<TTableChild*>(Sub->widget());
        ASSERT_NE(report, nullptr);
        const QPlainTextEdit* text = report->Text;
        const QFontMetrics fm(text->font());
        const int margins = 2 * static_cast<int>(std::ceil(text->document()->documentMargin()));
        EXPECT_GE(text->viewport()->width() - margins, 80 * fm.horizontalAdvance(u'0')) << Sub->windowTitle().toStdString();
        EXPECT_GE(text->viewport()->height() - margins, 25 * fm.lineSpacing()) << Sub->windowTitle().toStdString();
    }

    // Every tool bar button at least as wide as its text asks and inside the window.
    static void ExpectWholeToolBar(TDataChart* Chart) {
        auto* bar = Chart->findChild<QWidget*>(QStringLiteral("ToolBar"));
        ASSERT_NE(bar, nullptr);
        const QList<QToolButton*> buttons = bar->findChildren<QToolButton*>();
        EXPECT_EQ(buttons.size(), 17);
        for (const QToolButton* b : buttons) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            EXPECT_GE(b->height(), b->sizeHint().height()) << b->text().toStdString();
            EXPECT_TRUE(Chart->rect().contains(QRect(b->mapTo(Chart, QPoint(0, 0)), b->size())))
                << b->text().toStdString() << " cut by the window's edge";
        }
    }

    // Where scripts/test.sh keeps its pictures, or empty.
    static QString Artifacts() { return qEnvironmentVariable("PANTRELL_ARTIFACTS"); }

    static void KeepPicture(QWidget* Window, const QString& Name) {
        ASSERT_TRUE(QDir().mkpath(Artifacts()));
        const QString file = Artifacts() + u'/' + Name;
        ASSERT_TRUE(Window->grab().save(file));
        EXPECT_GT(QFileInfo(file).size(), 10000) << "a picture of a whole window, not an empty one";
    }
};

// At the main window's first size: every window inside the workspace, none exactly on top of
// another, the reports readable, the chart's tool bar whole and its plot usable beside the table.
// Then in a small main window, new windows are bounded by the workspace and the chart's buttons
// wrap into rows rather than lose their labels.
TEST_F(WindowsEndToEndTest, ReportsAndChartOpenReadableInsideTheWorkspace) {
    VirtualClockScope clock;
    Retrieve();
    if (HasFatalFailure())
        return;

    const QList<QMdiSubWindow*> windows = Windows();
    ASSERT_GE(windows.size(), 5) << ChildTitles().join(u'|').toStdString();  // four reports and the chart
    QSet<QPoint> corners;
    QMdiSubWindow* report = nullptr;
    for (QMdiSubWindow* sub : windows) {
        ExpectInsideWorkspace(sub);
        EXPECT_FALSE(corners.contains(sub->pos())) << sub->windowTitle().toStdString() << " piled on another window";
        corners.insert(sub->pos());
        if (qobject_cast<TTableChild*>(sub->widget())) {
            ExpectReadableReport(sub);
            report = report ? report : sub;
        }
    }
    TDataChart* chart = Charts().front();
    ExpectWholeToolBar(chart);
    const QCPAxisRect* plot = chart->Chart()->axisRect();
    EXPECT_GE(plot->width(), TDataChart::MinPlotWidth);
    EXPECT_GE(plot->height(), 200);
    // The table keeps what the plot leaves: partly shown when it is wider than that.
    EXPECT_GT(chart->TableWidth(), 100);
    if (chart->TableWidth() < chart->FullTableWidth()) {
        EXPECT_FALSE(chart->TableUserBtn->isEnabled()) << "the table opens in the partial mode";
    }

    if (!Artifacts().isEmpty()) {
        ASSERT_NE(report, nullptr);
        KeepPicture(report, QStringLiteral("report-window.png"));
        KeepPicture(qobject_cast<QMdiSubWindow*>(chart->parentWidget()), QStringLiteral("chart-window.png"));
    }

    // A main window smaller than a report: View > "Recorder &Information (RIT)" and
    // View > Data Trend and Table > "Current" open inside the workspace.
    Form().resize(560, 400);
    QCoreApplication::processEvents();
    OpenMenu(QStringLiteral("View1"));
    Action(QStringLiteral("ViewRIT"))->trigger();
    OpenMenu(QStringLiteral("DataTrend1"));
    Action(QStringLiteral("ViewCurrentDAT"))->trigger();
    Settle();
    ASSERT_EQ(Charts().size(), 2u);
    const QList<QMdiSubWindow*> now = Windows();
    ASSERT_EQ(now.size(), windows.size() + 2);
    ExpectInsideWorkspace(now[now.size() - 2]);
    ExpectInsideWorkspace(now.back());
    ExpectWholeToolBar(Charts().back());
}

// The Window menu lists the open windows after its commands, numbered in the order they were
// opened and the active one checked; choosing one brings it forward, also a minimised one.
TEST_F(WindowsEndToEndTest, WindowMenuListsTheOpenWindows) {
    VirtualClockScope clock;
    Retrieve();
    if (HasFatalFailure())
        return;
    const QList<QMdiSubWindow*> windows = Windows();
    // As the user who opens the menu has it: the workspace has an active window only while the
    // main window is active, which a display with a window system gives some time after the
    // retrieval's windows close.
    Form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));

    const auto list = [this] {
        QList<QAction*> entries;
        bool afterSeparator = false;
        for (QAction* a : OpenMenu(QStringLiteral("mmWin"))->actions()) {
            if (afterSeparator)
                entries << a;
            afterSeparator |= a->isSeparator();
        }
        return entries;
    };
    QList<QAction*> entries = list();
    ASSERT_EQ(entries.size(), windows.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i]->text(), u'&' + QString::number(i + 1) + u' ' + windows[i]->windowTitle());
        EXPECT_TRUE(entries[i]->isCheckable());
        // The chart, opened last, is the active window.
        EXPECT_EQ(entries[i]->isChecked(), i == entries.size() - 1) << i;
    }

    windows[1]->showMinimized();
    entries[1]->trigger();
    EXPECT_EQ(Form().Workspace->activeSubWindow(), windows[1]);
    EXPECT_FALSE(windows[1]->isMinimized());
    entries = list();  // rebuilt: the same windows, the chosen one checked
    ASSERT_EQ(entries.size(), windows.size());
    for (qsizetype i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i]->isChecked(), i == 1) << i;

    // No list without windows.
    Action(QStringLiteral("FileCloseAll"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(list().isEmpty());
}

// Every command of the Window menu has its own accelerator letter, also once the list is there,
// and Alt+W, A runs "Close &All".
TEST_F(WindowsEndToEndTest, CloseAllByItsAccelerator) {
    VirtualClockScope clock;
    Retrieve();
    if (HasFatalFailure())
        return;
    QMenu* menu = OpenMenu(QStringLiteral("mmWin"));
    EXPECT_EQ(Action(QStringLiteral("FileCloseAll"))->text(), "Close &All");
    EXPECT_EQ(Action(QStringLiteral("FileClose1"))->text(), "&Close");
    QSet<QKeySequence> seen;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        const QKeySequence key = QKeySequence::mnemonic(a->text());
        EXPECT_FALSE(key.isEmpty()) << a->text().toStdString();
        EXPECT_FALSE(seen.contains(key)) << a->text().toStdString() << " shares its accelerator";
        seen.insert(key);
    }

    // As typed: the menu bar's Alt+W opens the menu, A chooses.
    Form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    QTest::keyClick(&Form(), Qt::Key_W, Qt::AltModifier);
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_EQ(popup, menu) << "Alt+W did not open the Window menu";
    QTest::keyClick(popup, Qt::Key_A);
    QCoreApplication::processEvents();
    EXPECT_TRUE(Form().Workspace->subWindowList().isEmpty()) << ChildTitles().join(u'|').toStdString();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(Form().StatusText(1), "Meas.seq.no: 0");
}

} // namespace
