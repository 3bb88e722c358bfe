/*
 * Shows a data set as a zoomable time chart beside a table of its rows, with statistics for the
 * visible time window. Set-up lines, looks and dialogs change setup_, and applySetup carries it
 * over to axes, series and table. Ranges follow the data while their automatic flag is set;
 * zooming, scrolling or typing a range clears it. Drawing goes through replot, whose hooks set up
 * the time axis beforehand and afterwards fit the table, record the first view and renew the
 * statistics. Table row, cursor and time range are kept together by SelectTableRow and
 * setCursorRow.
 */
#include "views/ui/DataChart.h"

#include "core/Formatting.h"
#include "core/VornMessage.h"
#include "core/ui/ChildWindows.h"
#include "core/ui/OpenVtForm.h"
#include "platform/AppError.h"
#include "views/DataTableModel.h"
#include "views/SaveWindowData.h"
#include "views/TimeAxis.h"
#include "views/ui/ActiveSeriesList.h"
#include "views/ui/AxisSettings.h"
#include "views/ui/ChartColors.h"
#include "views/ui/ChartEditDialog.h"
#include "views/ui/ChartPreview.h"
#include "views/ui/DataGrid.h"
#include "views/ui/DataSeriesPlottable.h"
#include "views/ui/FlowLayout.h"
#include "views/ui/GMTChartTemplateDialog.h"
#include "views/ui/HistogramDialog.h"
#include "views/ui/TimeAxisTicker.h"
#include "views/ui/ValueAxisTicker.h"
#include "platform/FileAccess.h"

#include <QActionGroup>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

// The set-up's note as the box shows it: one line per part, without the empty last part.
QString PuBoxText(const QString& Note) {
    // Carriage returns separate the parts: A, CR, B, CR becomes the lines A, B and an empty one.
    // The loop then removes the empty line, and the box shows two.
    QStringList lines = QString(Note).replace(u'\r', u'\n').split(u'\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

constexpr int DefaultRowHeight = TDataGrid::DefaultRowHeight;
// Times are counted in days, so this is one second. It serves as the least widening of a time
// range made from a single moment.
constexpr double Second = 1.0 / 86400;

QToolButton* toolButton(QWidget* parent, QLayout* layout, const QString& text, const QString& hint = {}) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint.isEmpty() ? text : hint);
    b->setAutoRaise(true);
    layout->addWidget(b);
    return b;
}

// A range set from two edges in any order, widened when both are the same value.
QCPRange rangeOf(double a, double b, double pad) {
    QCPRange r(std::min(a, b), std::max(a, b));
    if (!(r.size() > 0)) {
        // Two edges of 20 with a pad of 0.5 give 19.5 to 20.5. The share of one millionth takes
        // over for large values, where a small pad could vanish in the rounding: 1000000 with the
        // same pad gets 1 on either side.
        const double w = std::max(std::abs(r.lower) * 1e-6, pad);
        r = QCPRange(r.lower - w, r.upper + w);
    }
    return r;
}

} // namespace

// Builds the window in stages: widgets, series, set-up lines, then the final axes and ranges.
// Until building_ is cleared, applySetup, applyAutoRanges and replot return at once, so the
// setters called by the set-up lines only gather values in setup_.
TDataChart::TDataChart(std::shared_ptr<TData> Data, bool ShowPoints, QWidget* Parent)
    : QWidget(Parent), data_(std::move(Data)), setup_(data_ ? data_->ChannelCount() : 0), showPoints_(ShowPoints) {
    // The initialisers have run by now, which is why the one for setup_ tests data_ for null
    // itself.
    if (!data_)
        throw AppError(QStringLiteral("No data to show"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMinimumSize(150, 100);
    buildWidgets();

    // One line per data column, each on its own layer of the chart.
    envelope_.Refresh(*data_);
    // Series number, channel number and position in series_ are the same; the later loops and the
    // table's column offset of 3 rely on it.
    for (int c = 0; c < data_->ChannelCount(); ++c) {
        auto* s = new TDataSeriesPlottable(chart_->xAxis, chart_->yAxis, data_, envelope_, c);
        s->SetShowPoints(showPoints_);
        series_.push_back(s);
    }
    RefreshFromData();
    data_->ApplyChartSetup(*this);  // throws on a bad line: the widgets go with this object
    building_ = false;
    // The order matters: applySetup creates the axes and binds the series to them, the column
    // widths need the captions and decimals already in the model, and the automatic ranges need to
    // know which series share an axis.
    applySetup();
    model_->SetColumns(setup_.ColumnCaptions, setup_.SeriesDecimals);
    fitTableColumns();
    applyAutoRanges();
    if (!series_.empty() && envelope_.RowCount() > 0)
        setCursorRow(0, true);
    HistogramButton->setEnabled(!series_.empty());
    SeriesBtn->setEnabled(!series_.empty());
    TemplatesButton->setEnabled(true);
    setWindowTitle(ChartCaption(data_->FileName));
}

TDataChart::~TDataChart() {
    // The series read the envelope: the chart goes before the members do.
    delete chart_;
    // Child widgets are otherwise deleted by the base class destructor, after the members are
    // gone. replot tests this pointer, so a late call does nothing.
    chart_ = nullptr;
}

// Creates the child widgets and connects them to the methods below. It has to run before the
// series are made, as these need the axes of chart_, and before RefreshFromData, which needs the
// model and the table.
void TDataChart::buildWidgets() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    // The chart's buttons wrap into further rows when the window is narrower than they are;
    // the table's three stay at the right.
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    auto* chartTools = new QWidget(bar);
    auto* tools = new TFlowLayout(chartTools);
    tools->setContentsMargins(0, 0, 0, 0);
    barLayout->addWidget(chartTools, 1, Qt::AlignTop);
    SeriesBtn = toolButton(bar, tools, QStringLiteral("Series"), QStringLiteral("Active Series List"));
    HorizGridBtn = toolButton(bar, tools, QStringLiteral("H-Grid"), QStringLiteral("Horizontal Gridlines"));
    VertGridBtn = toolButton(bar, tools, QStringLiteral("V-Grid"), QStringLiteral("Vertical Gridlines"));
    PointsBtn = toolButton(bar, tools, QStringLiteral("Points"), QStringLiteral("Data Point Marker"));
    HistogramButton = toolButton(bar, tools, QStringLiteral("Histogram"), QStringLiteral("Histogram Window"));
    SaveWindowData = toolButton(bar, tools, QStringLiteral("Save"), QStringLiteral("Save Window Data"));
    PrintBtn = toolButton(bar, tools, QStringLiteral("Print"), QStringLiteral("Print Chart"));
    ZoomOutBtn = toolButton(bar, tools, QStringLiteral("Zoom Out"));
    ZoomInBtn = toolButton(bar, tools, QStringLiteral("Zoom In"));
    ToolButton1 = toolButton(bar, tools, QStringLiteral("Fit"), QStringLiteral(" "));
    VtButton = toolButton(bar, tools, QStringLiteral("Vestrel"), QStringLiteral("Open file in Vestrel"));
    EditBtn = toolButton(bar, tools, QStringLiteral("Edit"), QStringLiteral("Chart Edit"));
    TemplatesButton = toolButton(bar, tools, QStringLiteral("Templates"));
    ChartPNav = toolButton(bar, tools, QStringLiteral("Unzoom"));
    auto* tableTools = new QHBoxLayout;
    barLayout->addLayout(tableTools);
    barLayout->setAlignment(tableTools, Qt::AlignTop);
    TableFullBtn = toolButton(bar, tableTools, QStringLiteral("Full"), QStringLiteral("Display table completely"));
    TableUserBtn = toolButton(bar, tableTools, QStringLiteral("Partial"), QStringLiteral("Partial table display"));
    TableHideBtn = toolButton(bar, tableTools, QStringLiteral("Hide"), QStringLiteral("Hide table"));
    layout->addWidget(bar);

    for (QToolButton* b : {HorizGridBtn, VertGridBtn, PointsBtn})
        b->setCheckable(true);
    HorizGridBtn->setChecked(true);
    VertGridBtn->setChecked(true);
    PointsBtn->setChecked(showPoints_);
    ZoomOutBtn->setEnabled(false);
    ZoomInBtn->setEnabled(false);
    // Enabled once the series are known (a window without series has no list and no histogram).
    SeriesBtn->setEnabled(false);
    HistogramButton->setEnabled(false);
    TemplatesButton->setEnabled(false);

    horizontalMenu_ = new QMenu(this);
    HorizGridBtn->setMenu(horizontalMenu_);
    HorizGridBtn->setPopupMode(QToolButton::MenuButtonPopup);
    // The menu is filled each time it opens, because series may have been renamed or hidden since.
    connect(horizontalMenu_, &QMenu::aboutToShow, this, [this] { HorizontalGridMenu(); });
    verticalMenu_ = new QMenu(this);
    // The group makes the choices exclusive: ticking one unticks the others.
    auto* group = new QActionGroup(verticalMenu_);
    const std::pair<const char*, int> choices[] = {{"Off", GridOff},   {"Minute", GridMinute}, {"Hour", GridHour},
                                                   {"Day", GridDay},   {"Week", GridWeek},     {"Month", GridMonth},
                                                   {"Auto", GridAuto}, {"Year", GridYear}};
    for (auto [text, tag] : choices) {
        QAction* a = verticalMenu_->addAction(QString::fromLatin1(text));
        a->setCheckable(true);
        a->setData(tag);
        a->setChecked(tag == GridAuto);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, tag = tag] { ChooseVerticalGrid(tag); });
    }
    VertGridBtn->setMenu(verticalMenu_);
    VertGridBtn->setPopupMode(QToolButton::MenuButtonPopup);

    splitter_ = new QSplitter(Qt::Horizontal, this);
    chart_ = new QCustomPlot(splitter_);
    chart_->setMinimumSize(50, 50);
    chart_->setNoAntialiasingOnDrag(true);
    chart_->setPlottingHint(QCP::phCacheLabels, true);
    chart_->legend->setVisible(false);
    // The built-in vertical axes stay hidden. The series are created on yAxis and the cursor is
    // attached to it, but applySetup moves the series to the custom axes on the right, where the
    // values are read.
    chart_->yAxis->setVisible(false);
    chart_->yAxis2->setVisible(false);
    chart_->xAxis2->setVisible(false);
    chart_->yAxis->grid()->setVisible(false);
    ticker_ = TTimeAxisTicker::Install(chart_->xAxis);
    chart_->xAxis->setLabel(QStringLiteral("Time"));
    chart_->xAxis->grid()->setPen(QPen(Qt::gray, 0, Qt::DotLine));
    // The new row pushes the axis rectangle down to row 1 and leaves row 0 free for the title.
    chart_->plotLayout()->insertRow(0);
    title_ = new QCPTextElement(chart_, QString(), QFont(font().family(), 10, QFont::Bold));
    chart_->plotLayout()->addElement(0, 0, title_);
    connect(title_, &QCPTextElement::doubleClicked, this, [this] { titleClicked(); });
    connect(chart_, &QCustomPlot::axisClick, this, [this](QCPAxis* Axis, QCPAxis::SelectablePart, QMouseEvent* E) {
        // A press and release far apart is a zoom or a scroll, even without moves between them.
        if (E->button() == Qt::LeftButton && (E->pos() - dragStart_).manhattanLength() <= 3)
            AxisClicked(Axis);
    });

    // The pasteurisation box covers what lies under it: above the curves, the grid and the axes.
    chart_->addLayer(QStringLiteral("notes"), chart_->layer(QStringLiteral("axes")), QCustomPlot::limAbove);
    // Placed by ratios of the axis rectangle, so zooming and resizing leave it in the corner: its
    // top right corner sits 99% across and 1% down.
    puNote_ = new QCPItemText(chart_);
    puNote_->setLayer(QStringLiteral("notes"));
    puNote_->position->setType(QCPItemPosition::ptAxisRectRatio);
    puNote_->position->setCoords(0.99, 0.01);
    puNote_->setPositionAlignment(Qt::AlignTop | Qt::AlignRight);
    puNote_->setTextAlignment(Qt::AlignLeft);
    puNote_->setBrush(QBrush(Qt::white));
    puNote_->setPen(QPen(Qt::black));
    puNote_->setPadding(QMargins(4, 4, 4, 4));
    puNote_->setClipToAxisRect(false);
    puNote_->setVisible(false);

    cursor_ = new QCPItemLine(chart_);
    cursor_->setPen(QPen(QColor(0, 0, 128), 1));
    // Horizontally the line follows the time axis, vertically it runs from ratio 0 to 1 of the
    // plot. Moving it therefore takes only a new time, and it spans the full height whatever the
    // value axes show.
    for (QCPItemPosition* p : {cursor_->start, cursor_->end}) {
        p->setAxes(chart_->xAxis, chart_->yAxis);
        p->setAxisRect(chart_->axisRect());
        p->setTypeX(QCPItemPosition::ptPlotCoords);
        p->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    cursor_->start->setCoords(0, 0);
    cursor_->end->setCoords(0, 1);
    cursor_->setVisible(false);
    // TPrintedLook looks for this property and hides the line while the chart is printed.
    cursor_->setProperty(ScreenOnlyProperty, true);

    connect(chart_, &QCustomPlot::beforeReplot, this, [this] { beforeReplot(); });
    connect(chart_, &QCustomPlot::afterReplot, this, [this] { afterReplot(); });
    connect(chart_, &QCustomPlot::mousePress, this, [this](QMouseEvent* e) { mousePress(e); });
    connect(chart_, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) { mouseMove(e); });
    connect(chart_, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* e) { mouseRelease(e); });
    rubberBand_ = new QRubberBand(QRubberBand::Rectangle, chart_);

    tablePanel_ = new QWidget(splitter_);
    auto* panelLayout = new QVBoxLayout(tablePanel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    model_ = new TDataTableModel(data_, this);
    table_ = new TDataGrid(model_, tablePanel_);
    panelLayout->addWidget(table_);
    // The chart has index 0 and the table index 1; TableWidth and fitTable read and set the
    // splitter's sizes in this order.
    splitter_->addWidget(chart_);
    splitter_->addWidget(tablePanel_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    // With collapsing off, a hidden table keeps the single pixel that modeTableWidth asks for.
    splitter_->setChildrenCollapsible(false);
    tablePanel_->setMinimumWidth(1);
    layout->addWidget(splitter_, 1);
    connect(table_, &TDataGrid::RowChosen, this, [this](int row) { SelectTableRow(row); });
    // Data columns begin at 3, so a widened column 4 is stored for channel 1. FullTableWidth adds
    // up these stored widths and does not ask the grid for them, so they have to be kept in step.
    connect(table_, &TDataGrid::ColumnWidened, this, [this](int column, int width) {
        if (column >= 3 && static_cast<std::size_t>(column - 3) < columnWidths_.size())
            columnWidths_[static_cast<std::size_t>(column - 3)] = width;
        // The whole table is wider now.
        if (tableMode_ == TableMode::Full)
            fitTable();
    });
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { DragSplitterTo(TableWidth()); });
    connect(table_->Header(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(this);
        // Starts at 1: column 0 is not offered here, and SetTableColumnShown refuses it as well.
        for (int c = 1; c < model_->columnCount(); ++c) {
            QAction* a = menu.addAction(model_->headerData(c, Qt::Horizontal).toString());
            a->setCheckable(true);
            a->setChecked(!table_->IsColumnHidden(c));
            connect(a, &QAction::toggled, this, [this, c](bool on) { SetTableColumnShown(c, on); });
        }
        menu.exec(table_->Header()->mapToGlobal(pos));
    });

    GroupBox1 = new QGroupBox(QStringLiteral("Statistics"), this);
    GroupBox1->setToolTip(QStringLiteral("Click on Chart Series to see statistics"));
    auto* stats = new QHBoxLayout(GroupBox1);
    MaxLabel = new QLabel(QStringLiteral("Max: "), GroupBox1);
    MinLabel = new QLabel(QStringLiteral("Min: "), GroupBox1);
    AveLabel = new QLabel(QStringLiteral("Average: "), GroupBox1);
    for (QLabel* l : {MaxLabel, MinLabel, AveLabel})
        stats->addWidget(l, 1);
    NavigationFirst = toolButton(GroupBox1, stats, QStringLiteral("|<"), QStringLiteral("First record"));
    NavigationPrior = toolButton(GroupBox1, stats, QStringLiteral("<"), QStringLiteral("Prior record"));
    NavigationNext = toolButton(GroupBox1, stats, QStringLiteral(">"), QStringLiteral("Next record"));
    NavigationLast = toolButton(GroupBox1, stats, QStringLiteral(">|"), QStringLiteral("Last record"));
    layout->addWidget(GroupBox1);

    // NavigateRow counts rows from 1 and the table from 0, hence the +1 and the -1.
    auto navigate = [this](TNavigation action) {
        SelectTableRow(NavigateRow(action, model_->CurrentRow() + 1, model_->DataRows()) - 1);
    };
    connect(NavigationFirst, &QToolButton::clicked, this, [navigate] { navigate(TNavigation::First); });
    connect(NavigationPrior, &QToolButton::clicked, this, [navigate] { navigate(TNavigation::Prior); });
    connect(NavigationNext, &QToolButton::clicked, this, [navigate] { navigate(TNavigation::Next); });
    connect(NavigationLast, &QToolButton::clicked, this, [navigate] { navigate(TNavigation::Last); });
    // The current step is the last one counted: with three steps it has index 2, so zooming out
    // restores index 1 and zooming in, below, index 3. CanUndo and CanRedo tell whether such a
    // step exists.
    connect(ZoomOutBtn, &QToolButton::clicked, this, [this] {
        if (viewStack_ && viewStack_->CanUndo())
            restoreStep(viewStack_->GetCount() - 2);
    });
    connect(ZoomInBtn, &QToolButton::clicked, this, [this] {
        if (viewStack_ && viewStack_->CanRedo())
            restoreStep(viewStack_->GetCount());
    });
    connect(ChartPNav, &QToolButton::clicked, this, [this] { Unzoom(); });
    connect(ToolButton1, &QToolButton::clicked, this, [this] { AutoScaleVerticalAxes(); });
    connect(PointsBtn, &QToolButton::toggled, this, [this](bool on) {
        showPoints_ = on;
        for (auto* s : series_)
            s->SetShowPoints(on);
        replot();
    });
    connect(HorizGridBtn, &QToolButton::clicked, this, [this] {
        // The button itself opens the menu's choice again: a press alone keeps the state.
        HorizGridBtn->setChecked(statisticsSeries_ >= 0);
    });
    // A click flips the checked state by itself, so it is put back to what the grid really shows;
    // the choice is made in the menu.
    connect(VertGridBtn, &QToolButton::clicked, this, [this] { VertGridBtn->setChecked(chart_->xAxis->grid()->visible()); });
    connect(SaveWindowData, &QToolButton::clicked, this, [this] { SaveWindowDataClick(); });
    connect(PrintBtn, &QToolButton::clicked, this, [this] { ShowChartPreview(chart_, this); });
    connect(VtButton, &QToolButton::clicked, this, [this] { TOpenVtForm::OpenFile(data_->FileName); });
    connect(EditBtn, &QToolButton::clicked, this, [this] { EditChart(); });
    connect(HistogramButton, &QToolButton::clicked, this, [this] { HistogramClick(); });
    connect(SeriesBtn, &QToolButton::clicked, this, [this] { SeriesBtnClick(); });
    connect(TemplatesButton, &QToolButton::clicked, this, [this] { TemplatesClick(); });
    connect(TableFullBtn, &QToolButton::clicked, this, [this] { applyTableMode(TableMode::Full); });
    connect(TableUserBtn, &QToolButton::clicked, this, [this] { applyTableMode(TableMode::Partial); });
    connect(TableHideBtn, &QToolButton::clicked, this, [this] { applyTableMode(TableMode::Hidden); });
    TableUserBtn->setEnabled(false);
    // The widget filters its own events to notice when its window is activated; see eventFilter.
    installEventFilter(this);
}

// --- Set-up -------------------------------------------------------------------------------------

void TDataChart::SetAxis(int Id, const QString& Caption, TColor Color, bool Inverted) {
    setup_.SetAxis(Id, Caption, Color, Inverted);
    applySetup();
}

void TDataChart::SetSeries(int Id, const QString& Caption, TColor Color, int AxisId, const QString& ColumnCaption,
                           const QString& DecimalsText) {
    setup_.SetSeries(Id, Caption, Color, AxisId, ColumnCaption, DecimalsText);
    applySetup();
}

void TDataChart::SetTitle(const QString& Line1, const QString& Line2) {
    setup_.SetTitle(Line1, Line2);
    applySetup();
}

void TDataChart::SetRecorder(int SequenceNr, int LoggerType, int SerialNr) {
    setup_.SetRecorder(SequenceNr, LoggerType, SerialNr);
}

// HistogramClick reads the setting when the dialog opens, so the chart needs no redraw.
void TDataChart::SetHistogramSetting(int Kind) {
    setup_.SetHistogramSetting(Kind);
}

void TDataChart::SetPuSettings(const QString& RefTemp, const QString& PuResult, const QString& PuTime,
                               const QString& Extra) {
    setup_.SetPuSettings(RefTemp, PuResult, PuTime, Extra);
    applySetup();
}

// Carries setup_ over to the chart: makes the missing axes, then restyles axes and series and sets
// the titles, the note and the table headings. It sets everything anew instead of tracking
// differences, so it can follow any change of setup_. It computes no ranges; callers that need new
// ones call applyAutoRanges.
void TDataChart::applySetup() {
    // While the set-up lines arrive, axes are made only by their own lines.
    if (building_)
        return;
    setup_.ResolveAxes();
    // Axes are added here but not taken away. customAxes_ and customAuto_ grow together, so that
    // one index serves both of them and setup_.Axes. A new axis starts with an automatic range.
    while (customAxes_.size() < setup_.Axes.size()) {
        QCPAxis* a = chart_->axisRect()->addAxis(QCPAxis::atRight);
        a->setTicker(QSharedPointer<TValueAxisTicker>::create());
        a->grid()->setVisible(false);
        a->grid()->setZeroLinePen(Qt::NoPen);
        customAxes_.push_back(a);
        customAuto_.push_back(true);
        // Comes after push_back, so that the new axis gets the spacing now in use as well.
        setAxesSpacing(axesSpacing_);
    }
    for (std::size_t i = 0; i < setup_.Axes.size(); ++i) {
        const TChartAxisSetup& s = setup_.Axes[i];
        QCPAxis* a = customAxes_[i];
        const QColor color = ColorFromTColor(s.Color);
        a->setLabel(s.Caption);
        a->setLabelColor(color);
        a->setTickLabelColor(color);
        a->setBasePen(QPen(color));
        a->setTickPen(QPen(color));
        a->setSubTickPen(QPen(color));
        a->setRangeReversed(s.Inverted);
        QPen grid(color, 0, Qt::DotLine);
        a->grid()->setPen(grid);
    }
    for (std::size_t i = 0; i < series_.size() && i < setup_.Series.size(); ++i) {
        const TChartSeriesSetup& s = setup_.Series[i];
        series_[i]->setName(s.Title);
        // Qt draws a pen of width 0 as a hairline that ignores scaling, so one pixel is the least.
        series_[i]->setPen(QPen(ColorFromTColor(s.Color), std::max(s.PenWidth, 1)));
        series_[i]->setVisible(s.Active);
        QCPAxis* axis = seriesAxis(static_cast<int>(i));
        if (axis && series_[i]->valueAxis() != axis)
            series_[i]->setValueAxis(axis);
    }
    title_->setText(setup_.Title2.isEmpty() ? setup_.Title1 : setup_.Title1 + u'\n' + setup_.Title2);
    puNote_->setText(PuBoxText(setup_.PuNote));
    updatePuNote();
    if (model_)
        model_->SetColumns(setup_.ColumnCaptions, setup_.SeriesDecimals);
    replot();
}

// An AxisId that names no existing axis falls back to axis 0: with two axes, the ids 5 and -1 both
// give the first. The result is null for an unknown series, or while there are no custom axes.
QCPAxis* TDataChart::seriesAxis(int Series) const {
    if (Series < 0 || Series >= static_cast<int>(setup_.Series.size()))
        return nullptr;
    const int id = setup_.Series[static_cast<std::size_t>(Series)].AxisId;
    return CustomAxis(id >= 0 && id < CustomAxisCount() ? id : 0);
}

QCPAxis* TDataChart::CustomAxis(int Index) const {
    return Index >= 0 && Index < CustomAxisCount() ? customAxes_[static_cast<std::size_t>(Index)] : nullptr;
}

int TDataChart::CustomAxisCount() const {
    return static_cast<int>(customAxes_.size());
}

TDataSeriesPlottable* TDataChart::Series(int Index) const {
    return Index >= 0 && Index < static_cast<int>(series_.size()) ? series_[static_cast<std::size_t>(Index)] : nullptr;
}

void TDataChart::updatePuNote() {
    // A table without rows has no pasteurisation to show.
    puNote_->setVisible(setup_.PuNoteActive && envelope_.RowCount() > 0);
}

const TTimeStep& TDataChart::TimeStep() const {
    return ticker_->Step();
}

// --- Data -----------------------------------------------------------------------------------------

void TDataChart::RefreshFromData() {
    if (series_.empty())
        return;
    // Kept to recognise a cursor on the last row: with 100 rows before, the cursor on row 99 and
    // 105 rows after, it moves to row 104.
    const int before = envelope_.RowCount();
    envelope_.Refresh(*data_);
    // The newest row stays in sight while the user has not scrolled the table away from it.
    const bool followRows = isVisible() && table_->LastRowVisible();
    // LastRowVisible had to be asked before this call; afterwards the last row is a newer one that
    // may lie outside the view.
    model_->Refresh();
    if (followRows)
        table_->ShowLastRow();
    updatePuNote();
    applyAutoRanges();
    // A cursor on the last point follows the arriving rows; elsewhere it stays.
    if (before > 0 && cursorRow_ + 1 == before && envelope_.RowCount() > before)
        setCursorRow(envelope_.RowCount() - 1, true);
    replot();
}

// Fits the axes whose automatic flag is set and leaves the others alone. The padding depends on
// the plot's present size in pixels, so fitTable calls this again when the plot's width changes.
void TDataChart::applyAutoRanges() {
    if (building_)
        return;
    // The lower limits keep the padding in proportion while the chart has no real size, before its
    // first layout.
    const int width = std::max(chart_->axisRect()->width(), 100);
    const int height = std::max(chart_->axisRect()->height(), 50);
    double lo = 0, hi = 0;
    if (bottomAuto_ && envelope_.TimeRange(lo, hi)) {
        // Offsets of 10 pixels on both sides.
        const double pad = (hi - lo) * 10.0 / std::max(width - 20, 1);
        // With a plot 520 pixels wide and one day of data the pad is 10 / 500 = 0.02 days. The
        // range of 1.04 days then leaves exactly 10 pixels on each side.
        chart_->xAxis->setRange(rangeOf(lo - pad, hi + pad, Second));
    }
    // An axis takes the least minimum and the greatest maximum of the series bound to it, hidden
    // ones included. Series without values are passed over, and an axis for which no value is
    // found keeps its range.
    for (std::size_t a = 0; a < customAxes_.size(); ++a) {
        if (!customAuto_[a])
            continue;
        bool found = false;
        double mn = 0, mx = 0;
        for (std::size_t s = 0; s < series_.size(); ++s) {
            if (seriesAxis(static_cast<int>(s)) != customAxes_[a])
                continue;
            const TRangeStats st = envelope_.Stats(*data_, static_cast<int>(s), 0, envelope_.RowCount() - 1);
            if (st.Count == 0)
                continue;
            mn = found ? std::min(mn, st.Min) : st.Min;
            mx = found ? std::max(mx, st.Max) : st.Max;
            found = true;
        }
        if (!found)
            continue;
        // Five pixels above and below: a plot 210 pixels high with values from 0 to 20 gives a pad
        // of 20 * 5 / 200 = 0.5. Equal values give no pad, and rangeOf then opens the range by at
        // least 0.5 each way.
        const double pad = (mx - mn) * 5.0 / std::max(height - 10, 1);
        customAxes_[a]->setRange(rangeOf(mn - pad, mx + pad, 0.5));
    }
}

// --- The zoom history's view of the chart ---------------------------------------------------------

void TDataChart::GetAxisRange(StandardAxis Axis, double& Min, double& Max) const {
    const QCPAxis* a = Axis == Left ? chart_->yAxis : Axis == Right ? chart_->yAxis2 : Axis == Bottom ? chart_->xAxis : chart_->xAxis2;
    Min = a->range().lower;
    Max = a->range().upper;
}

// A range set from outside is a fixed one. If the flag stayed set, the next applyAutoRanges would
// overwrite a restored zoom step.
void TDataChart::SetAxisRange(StandardAxis Axis, double Min, double Max) {
    QCPAxis* a = Axis == Left ? chart_->yAxis : Axis == Right ? chart_->yAxis2 : Axis == Bottom ? chart_->xAxis : chart_->xAxis2;
    a->setRange(Min, Max);
    if (Axis == Bottom)
        bottomAuto_ = false;
}

void TDataChart::GetCustomAxisRange(int Index, double& Min, double& Max) const {
    const QCPAxis* a = CustomAxis(Index);
    Min = a ? a->range().lower : 0;
    Max = a ? a->range().upper : 0;
}

// As with the bottom axis, the range becomes fixed. An index without an axis is ignored here,
// while GetCustomAxisRange reports 0 to 0 for it.
void TDataChart::SetCustomAxisRange(int Index, double Min, double Max) {
    if (QCPAxis* a = CustomAxis(Index)) {
        a->setRange(Min, Max);
        customAuto_[static_cast<std::size_t>(Index)] = false;
    }
}

// viewStack_ exists only after the first show, and Index has to name a recorded step; both zoom
// buttons check this before they call.
void TDataChart::restoreStep(int Index) {
    viewStack_->Restore(Index);
    updateZoomButtons();
    replot();
}

void TDataChart::updateZoomButtons() {
    ZoomOutBtn->setEnabled(viewStack_ && viewStack_->CanUndo());
    ZoomInBtn->setEnabled(viewStack_ && viewStack_->CanRedo());
}

// Turns a pixel rectangle into ranges for the time axis and the custom axes. The ranges are all
// set before Push, so that one step of the history holds the complete view.
void TDataChart::ZoomRect(const QRect& Rect) {
    const QRect r = Rect.normalized();
    const double t1 = chart_->xAxis->pixelToCoord(r.left());
    const double t2 = chart_->xAxis->pixelToCoord(r.right());
    double lo = 0, hi = 0;
    // Snaps to the first and last rows inside; fewer than two leave the rectangle's range.
    if (SnapZoomRange(*data_, envelope_, std::min(t1, t2), std::max(t1, t2), lo, hi))
        chart_->xAxis->setRange(lo, hi);
    else
        chart_->xAxis->setRange(rangeOf(t1, t2, Second));
    bottomAuto_ = false;
    cursor_->setVisible(false);
    for (std::size_t i = 0; i < customAxes_.size(); ++i) {
        QCPAxis* a = customAxes_[i];
        // Pixels count downwards, so the bottom edge is the lower value on a normal axis and the
        // higher one on an inverted axis; rangeOf puts either pair in order.
        a->setRange(rangeOf(a->pixelToCoord(r.bottom()), a->pixelToCoord(r.top()), 1e-9));
        customAuto_[i] = false;
    }
    if (viewStack_)
        viewStack_->Push();
    updateZoomButtons();
    // A cursor left outside the new range moves to the row nearest its middle. One still inside is
    // set again on its own row, which scrolls the table to it and renews the statistics.
    const QCPRange range = chart_->xAxis->range();
    const auto& times = data_->GetTimes();
    if (cursorRow_ >= 0 && static_cast<std::size_t>(cursorRow_) < times.size() &&
        !range.contains(times[static_cast<std::size_t>(cursorRow_)]))
        MoveCursorToTime(range.center());
    else if (cursorRow_ >= 0)
        setCursorRow(cursorRow_, true);
    cursor_->setVisible(cursorRow_ >= 0);
    replot();
}

// The history is restored first, since that goes through SetAxisRange and SetCustomAxisRange,
// which clear the automatic flags. With the flags set again the ranges are computed from the
// present data, so rows added since the first step are in view too.
void TDataChart::Unzoom() {
    if (viewStack_)
        viewStack_->Restore(0);
    bottomAuto_ = true;
    std::fill(customAuto_.begin(), customAuto_.end(), true);
    applyAutoRanges();
    updateZoomButtons();
    replot();
}

// Moves the ranges so that the picture follows the mouse: a drag of 50 pixels to the right brings
// 50 pixels' worth of earlier time into view. The differences of two pixelToCoord values carry the
// sign, so an inverted axis follows the mouse too.
void TDataChart::ScrollPixels(int Dx, int Dy) {
    QCPAxis* x = chart_->xAxis;
    const double dt = x->pixelToCoord(0) - x->pixelToCoord(Dx);
    x->moveRange(dt);
    bottomAuto_ = false;
    for (std::size_t i = 0; i < customAxes_.size(); ++i) {
        QCPAxis* a = customAxes_[i];
        a->moveRange(a->pixelToCoord(0) - a->pixelToCoord(Dy));
        customAuto_[i] = false;
    }
    // A cursor scrolled out of the range is moved to the row nearest the middle of the view.
    const auto& times = data_->GetTimes();
    if (cursorRow_ >= 0 && static_cast<std::size_t>(cursorRow_) < times.size() &&
        !x->range().contains(times[static_cast<std::size_t>(cursorRow_)])) {
        MoveCursorToTime(x->range().center());
        cursor_->setVisible(true);
    }
    replot();
}

// --- Cursor and table ---------------------------------------------------------------------------

bool TDataChart::CursorActive() const {
    return cursor_->visible();
}

// Snaps to a data row, as the cursor stands on rows and not at free times. A negative result means
// no row was found, and the cursor stays where it is.
void TDataChart::MoveCursorToTime(double Time) {
    const int row = envelope_.NearestRow(*data_, Time);
    if (row >= 0)
        setCursorRow(row, true);
}

// SelectRow only decides whether the table is scrolled; the row becomes current either way.
// SelectTableRow passes false because it has scrolled already. Redrawing the chart is left to the
// caller.
void TDataChart::setCursorRow(int Row, bool SelectRow) {
    const auto& times = data_->GetTimes();
    // Checked against both counts, since envelope_ knows only the rows of its last refresh while
    // the times come straight from the data.
    if (Row < 0 || Row >= envelope_.RowCount() || static_cast<std::size_t>(Row) >= times.size())
        return;
    cursorRow_ = Row;
    const double t = times[static_cast<std::size_t>(Row)];
    cursor_->start->setCoords(t, 0);
    cursor_->end->setCoords(t, 1);
    cursor_->setVisible(true);
    table_->SetCurrentRow(Row);
    if (SelectRow)
        scrollTableTo(Row);
    updateStatistics();
}

// A table with the keyboard focus is not scrolled from here, so it does not jump while the user
// moves about in it.
void TDataChart::scrollTableTo(int Row) {
    // A table not laid out yet has no height to place the row by: the first show places it.
    if (table_->hasFocus() || !table_->isVisible())
        return;
    const int r = Row + 1;  // grid row below the heading
    // TableTopRow counts the heading as row 0. So the row goes in one higher, the row count
    // includes the heading, and the result is brought down by one again.
    table_->SetTopRow(TableTopRow(r, table_->viewport()->height(), DefaultRowHeight, model_->rowCount() + 1) - 1);
}

// Leads from the table to the chart: marks the row, shifts the time axis if the row's time is out
// of view, and puts the cursor there. Rows the model does not have are ignored.
void TDataChart::SelectTableRow(int Row) {
    if (Row < 0 || Row >= model_->rowCount())
        return;
    scrollTableTo(Row);
    table_->SetCurrentRow(Row);
    // A row the envelope does not cover is marked in the table, but the cursor and the time range
    // stay as they are.
    if (Row >= envelope_.RowCount())
        return;
    const double t = data_->GetTimes()[static_cast<std::size_t>(Row)];
    const QCPRange range = chart_->xAxis->range();
    const double shift = ScrollToShow(t, range.lower, range.upper);
    // The range moves before setCursorRow is called, because that works out the statistics from
    // the range now shown.
    if (shift != 0) {
        chart_->xAxis->moveRange(shift);
        bottomAuto_ = false;
    }
    setCursorRow(Row, false);
    replot();
}

// Sizes each data column by its caption or by the text of its greatest value, whichever is wider;
// the other rows are not measured. A caption of 40 pixels and a value of 52 give 52 + 15 = 67.
void TDataChart::fitTableColumns() {
    const QFontMetrics fm(table_->font());
    const QFontMetrics hm(table_->Header()->font());
    table_->SetColumnWidth(0, 14);
    table_->SetColumnWidth(1, 50);
    table_->SetColumnWidth(2, 110);
    columnWidths_.assign(series_.size(), 0);
    for (std::size_t c = 0; c < series_.size(); ++c) {
        const QString caption = c < setup_.ColumnCaptions.size() ? setup_.ColumnCaptions[c] : QString();
        int width = hm.horizontalAdvance(caption);
        const TRangeStats st = envelope_.Stats(*data_, static_cast<int>(c), 0, envelope_.RowCount() - 1);
        if (st.Count > 0)
            width = std::max(width, fm.horizontalAdvance(model_->CellText(st.MaxRow, static_cast<int>(c) + 3)));
        columnWidths_[c] = width + 5 + 10;  // the cell's own margins beside the text
        if (!table_->IsColumnHidden(static_cast<int>(c) + 3))
            table_->SetColumnWidth(static_cast<int>(c) + 3, columnWidths_[c]);
    }
}

int TDataChart::FullTableWidth() const {
    // std::vector<bool> has no contiguous storage: plain flags for the span.
    const std::size_t n = columnWidths_.size();
    auto shown = std::make_unique<bool[]>(n + 1);
    for (std::size_t c = 0; c < n; ++c)
        shown[c] = !table_->IsColumnHidden(static_cast<int>(c) + 3);
    // The leading :: calls the free function; inside the class the plain name would find this
    // method. Hidden columns 1 and 2 are passed as 0, and column 0 is added afterwards because its
    // width is not passed in.
    return ::FullTableWidth(table_->IsColumnHidden(1) ? 0 : table_->ColumnWidth(1),
                            table_->IsColumnHidden(2) ? 0 : table_->ColumnWidth(2), model_->columnCount(),
                            columnWidths_, std::span<const bool>(shown.get(), n)) +
           table_->ColumnWidth(0);
}

int TDataChart::TableWidth() const {
    const QList<int> sizes = splitter_->sizes();
    return sizes.size() > 1 ? sizes[1] : 0;
}

// The width the present mode asks for, before fitTable cuts it to the room there is. Partial asks
// for no more than the whole table, and Hidden for one pixel, which is also the panel's minimum
// width.
int TDataChart::modeTableWidth() const {
    switch (tableMode_) {
    case TableMode::Full:
        return FullTableWidth();
    case TableMode::Partial:
        return std::min(userWidth_, FullTableWidth());
    case TableMode::Hidden:
        break;
    }
    return 1;
}

// Records the mode, disables the button of that mode and divides the splitter. Other methods call
// it with the mode already set to get a new fit after the columns have changed.
void TDataChart::applyTableMode(TableMode Mode) {
    tableMode_ = Mode;
    TableFullBtn->setEnabled(Mode != TableMode::Full);
    TableUserBtn->setEnabled(Mode != TableMode::Partial);
    TableHideBtn->setEnabled(Mode != TableMode::Hidden);
    if (laidOut()) {
        fitTable();
        return;
    }
    // The first show fits it again.
    const int total = splitter_->width() > 0 ? splitter_->width() : width();
    // Before the first layout 60 pixels are kept for the chart: of 500 in total, a table that
    // wants 700 gets 440. The inner max keeps the upper bound at 1 or more, as std::clamp
    // requires.
    const int table = std::clamp(modeTableWidth(), 1, std::max(total - 60, 1));
    splitter_->setSizes({std::max(total - table, 1), table});
}

// False until showEvent has run once; until then the widget sizes are provisional and fitTable
// leaves them alone.
bool TDataChart::laidOut() const {
    return firstShown_ && isVisible() && splitter_->sizes().size() == 2;
}

void TDataChart::setAxesSpacing(int Spacing) {
    // As drawn: 5 pixels to the next axis, 12 from the tick labels to the title, 7 from the line
    // to the tick labels. Closing up, the gap to the next axis goes first, then the title's
    // distance, then the tick labels', down to 0, 3 and 3.
    const int gap = std::clamp(Spacing - 19, 0, 5);
    // The three parts add up to Spacing as long as it is at least 6: 24 gives 5, 12 and 7; 19
    // gives 0, 12 and 7; 10 gives 0, 3 and 7; 6 gives 0, 3 and 3.
    const int title = std::clamp(Spacing - gap - 7, 3, 12);
    const int tickLabels = std::max(Spacing - gap - title, 3);
    for (QCPAxis* a : customAxes_) {
        a->setPadding(gap);
        a->setLabelPadding(title);
        a->setTickLabelPadding(tickLabels);
    }
}

// Tries a spacing and measures the width that everything beside the plot takes. The layout phases
// are run by hand, because the axis rectangle would otherwise get its new size only with the next
// replot. The tried spacing stays set, so a caller has to finish with the one it wants.
int TDataChart::besidePlot(int Spacing) {
    setAxesSpacing(Spacing);
    QCPLayoutGrid* layout = chart_->plotLayout();
    layout->update(QCPLayoutElement::upPreparation);
    layout->update(QCPLayoutElement::upMargins);
    layout->update(QCPLayoutElement::upLayout);
    return layout->outerRect().width() - chart_->axisRect()->width();
}

// Shares the width between plot and table: the table gives way first, down to one pixel, and only
// then do the axes close up. It runs after each replot and resize, and asks for a replot only when
// something changed; that is what brings the cycle of drawing and fitting to rest.
void TDataChart::fitTable() {
    if (fitting_ || !laidOut())
        return;
    // At least 1, because std::clamp below needs an upper bound that is not smaller than its lower
    // bound.
    const int wanted = std::max(modeTableWidth(), 1);
    // Setting the minimum width or the splitter's sizes can cause a resize event that calls this
    // method again. The guard turns that call away and is reset when this one ends.
    const QScopedValueRollback<bool> guard(fitting_, true);
    // The narrowest window: a sliver of table and the axes closed up beside the least plot. The
    // axes are as wide as their labels, so this is measured anew each time.
    const int frame = width() - splitter_->width() + splitter_->handleWidth() + 1;
    setMinimumWidth(std::max(150, frame + besidePlot(TightAxisSpacing) + MinPlotWidth));
    // The new minimum may have widened the window; the splitter's sizes may not follow its width yet.
    const QList<int> sizes = splitter_->sizes();
    const int room = splitter_->width() - splitter_->handleWidth();
    const int beside = besidePlot(AxisSpacing);
    // If room were 900, beside 200 and MinPlotWidth 100, up to 600 would be left for the table:
    // one that wants 350 gets 350, one that wants 700 gets 600.
    const int table = std::clamp(room - beside - MinPlotWidth, 1, wanted);
    int spacing = AxisSpacing;
    // Holds only when the table is down to its last pixel: a table cut to any larger width leaves
    // the plot exactly MinPlotWidth.
    if (room - table - beside < MinPlotWidth) {
        // The widest spacing that leaves the plot its width (the tightest one always does).
        int lo = TightAxisSpacing, hi = AxisSpacing - 1;
        while (lo < hi) {
            // Rounded up, since lo = mid would not advance otherwise: for lo 6 and hi 7 the middle
            // is 7, and either branch ends the search.
            const int mid = (lo + hi + 1) / 2;
            if (room - table - besidePlot(mid) >= MinPlotWidth)
                lo = mid;
            else
                hi = mid - 1;
        }
        spacing = lo;
    }
    const bool resized = sizes[0] != room - table || sizes[1] != table;
    bool changed = resized || spacing != axesSpacing_;
    axesSpacing_ = spacing;
    if (resized)
        splitter_->setSizes({room - table, table});
    besidePlot(spacing); // the chart laid out as it will be drawn
    // The automatic ranges keep their offsets in pixels of the plot's new width.
    if (chart_->axisRect()->width() != autoRangeWidth_) {
        autoRangeWidth_ = chart_->axisRect()->width();
        applyAutoRanges();
        changed = true;
    }
    if (changed)
        replot();
}

// applyTableMode may cut the dragged width through fitTable. userWidth_ is then lowered to what
// the table really got, so later fits do not ask for a width that was out of reach.
void TDataChart::DragSplitterTo(int Width) {
    userWidth_ = std::min(Width, FullTableWidth());
    applyTableMode(TableMode::Partial);
    // What the plot leaves of it is what the user sees and keeps.
    if (firstShown_ && isVisible())
        userWidth_ = std::min(userWidth_, std::max(TableWidth(), 1));
}

// Column 0 and unknown columns are ignored. Showing or hiding a column changes the width of the
// whole table, so the present mode is applied again at the end; a hidden table needs no new fit.
void TDataChart::SetTableColumnShown(int Column, bool Shown) {
    if (Column < 1 || Column >= model_->columnCount())
        return;
    table_->SetColumnHidden(Column, !Shown);
    if (Shown) {
        // One pixel wide: the next paint widens it to its text.
        table_->SetColumnWidth(Column, 1);
        if (Column >= 3 && static_cast<std::size_t>(Column - 3) < columnWidths_.size())
            columnWidths_[static_cast<std::size_t>(Column - 3)] = 1;
    }
    if (tableMode_ == TableMode::Full)
        applyTableMode(TableMode::Full);
    else if (tableMode_ == TableMode::Partial)
        applyTableMode(TableMode::Partial);
}

// --- Menus, statistics, commands ------------------------------------------------------------------

void TDataChart::ChooseVerticalGrid(int Tag) {
    const TGridChoice c = VerticalGridChoice(Tag);
    // With the automatic increment the step is left to beforeReplot, which picks it from the
    // visible time span at each drawing. A fixed choice sets it here and keeps it while the user
    // zooms.
    autoTimeIncrement_ = c.AutoIncrement;
    if (!c.AutoIncrement)
        ticker_->SetStep(c.Step);
    chart_->xAxis->grid()->setVisible(c.GridVisible);
    VertGridBtn->setChecked(c.GridVisible);
    // A tag above GridYear ticks Auto. setChecked does not emit triggered, so these lines do not
    // call the method again.
    for (QAction* a : verticalMenu_->actions())
        a->setChecked(a->data().toInt() == Tag || (Tag > GridYear && a->data().toInt() == GridAuto));
    replot();
}

// Lists the visible series by their present names. Each action captures its series number, so the
// choice stays right where hidden series are left out: with series 1 hidden, the entry after
// series 0 chooses series 2.
QMenu* TDataChart::HorizontalGridMenu() {
    horizontalMenu_->clear();
    auto* group = new QActionGroup(horizontalMenu_);
    QAction* off = horizontalMenu_->addAction(QStringLiteral("Off"));
    off->setCheckable(true);
    off->setChecked(statisticsSeries_ == -1);
    group->addAction(off);
    connect(off, &QAction::triggered, this, [this] { ChooseHorizontalGrid(-1); });
    for (std::size_t i = 0; i < series_.size(); ++i) {
        if (!series_[i]->visible())
            continue;
        QAction* a = horizontalMenu_->addAction(series_[i]->name());
        a->setCheckable(true);
        a->setChecked(statisticsSeries_ == static_cast<int>(i));
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, i] { ChooseHorizontalGrid(static_cast<int>(i)); });
    }
    return horizontalMenu_;
}

// Shows the grid of one series' axis at a time and makes that series the subject of the
// statistics. A number that names no series means none; the statistics are then renewed after the
// replot.
void TDataChart::ChooseHorizontalGrid(int Series) {
    HorizGridBtn->setChecked(false);
    for (QCPAxis* a : customAxes_)
        a->grid()->setVisible(false);
    statisticsSeries_ = Series >= 0 && Series < static_cast<int>(series_.size()) ? Series : -1;
    if (statisticsSeries_ >= 0) {
        HorizGridBtn->setChecked(true);
        if (QCPAxis* a = seriesAxis(statisticsSeries_)) {
            // The grid takes the colour of the chosen series, since several series may share the
            // axis and its own colour would not tell which one is meant.
            a->grid()->setPen(QPen(series_[static_cast<std::size_t>(statisticsSeries_)]->pen().color(), 0, Qt::DotLine));
            a->grid()->setVisible(true);
        }
        updateStatistics();
    }
    replot();
}

// Hidden series stay in the list with their flag, so positions still equal channel numbers. A
// series without a decimals setting gets 2.
std::vector<TStatisticsSeries> TDataChart::statisticsSeries() const {
    std::vector<TStatisticsSeries> list;
    for (std::size_t i = 0; i < series_.size(); ++i)
        list.push_back({static_cast<int>(i), series_[i]->name(),
                        i < setup_.SeriesDecimals.size() ? setup_.SeriesDecimals[i] : 2, series_[i]->visible()});
    return list;
}

// Depends on the visible time range and on the format of the time step, so it runs again after
// each replot. The group's title changes only when the result brings a caption.
void TDataChart::updateStatistics() {
    const auto list = statisticsSeries();
    const QCPRange r = chart_->xAxis->range();
    const TWindowStatistics s =
        WindowStatistics(*data_, envelope_, statisticsSeries_, list, r.lower, r.upper, ticker_->Step().Format);
    if (s.CaptionSet)
        GroupBox1->setTitle(s.Caption);
    MaxLabel->setText(s.Max);
    MinLabel->setText(s.Min);
    AveLabel->setText(s.Average);
}

// Fits the vertical axes to the values in the visible time range and leaves the time axis as it
// is. Each series is sent with its axis pointer as a key and the ranges come back by axis, so an
// axis that gets none keeps its range. The new ranges are fixed: arriving rows do not change them.
void TDataChart::AutoScaleVerticalAxes() {
    std::vector<TSeriesAxisRef> refs;
    for (std::size_t i = 0; i < series_.size(); ++i)
        refs.push_back({static_cast<int>(i), seriesAxis(static_cast<int>(i))});
    const QCPRange r = chart_->xAxis->range();
    for (const TAxisRange& range : ::AutoScaleVerticalAxes(*data_, envelope_, refs, r.lower, r.upper)) {
        for (std::size_t a = 0; a < customAxes_.size(); ++a) {
            if (customAxes_[a] != range.Axis)
                continue;
            customAxes_[a]->setRange(rangeOf(range.Min, range.Max, 1e-9));
            customAuto_[a] = false;
        }
    }
    replot();
}

// Asks for a target file and writes the rows of the visible time range to it. Only choosing the
// source file itself leads to another round; cancelling, success and a write error all end the
// loop.
void TDataChart::SaveWindowDataClick() {
    const QString source = data_->FileName;
    QString proposed, error;
    if (!ProposeWindowDataName(source, proposed, error)) {
        VornMessageBox(error, QString(), MB_OK | MB_ICONERROR);
        return;
    }
    for (;;) {
        const QString target = ChosenFile(saveChooser_ ? saveChooser_(proposed)
                                                       : QFileDialog::getSaveFileName(this, QStringLiteral("Save Window Data"),
                                                                                      proposed));
        if (target.isEmpty())
            return;
        if (IsSameFile(source, target)) {
            VornMessageBox(SourceIsTargetText, QString(), MB_OK | MB_ICONERROR);
            proposed = target;
            continue;
        }
        // Starts as an empty range, with last before first; RowRange is then asked for the rows
        // between the visible times.
        int first = 0, last = -1;
        const QCPRange r = chart_->xAxis->range();
        envelope_.RowRange(*data_, r.lower, r.upper, first, last);
        if (!SaveWindowDataFile(source, target, first, last, Now(), DataFileFormat().Settings, error))
            VornMessageBox(error, QString(), MB_OK | MB_ICONERROR);
        return;
    }
}

// Gives the dialog copies and takes its result back only after OK, so Cancel changes nothing.
// Entry i of the dialog is series or axis i here, and the loops stop at the shorter list. The
// changes go into setup_ and not straight to the plottables, where the next applySetup would undo
// them.
void TDataChart::EditChart() {
    TChartEdit edit;
    for (std::size_t i = 0; i < series_.size(); ++i)
        edit.SeriesList.push_back({series_[i]->name(), series_[i]->pen().color(), series_[i]->visible()});
    for (const TChartAxisSetup& a : setup_.Axes)
        edit.Axes.push_back({a.Caption, a.Inverted});
    edit.Title1 = setup_.Title1;
    edit.Title2 = setup_.Title2;
    TChartEditDialog dialog(edit, this);
    const bool ok = editRunner_ ? editRunner_(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return;
    const TChartEdit result = dialog.Result();
    for (std::size_t i = 0; i < result.SeriesList.size() && i < setup_.Series.size(); ++i) {
        setup_.Series[i].Title = result.SeriesList[i].Title;
        setup_.Series[i].Color = TColorFromColor(result.SeriesList[i].Color);
        setup_.Series[i].Active = result.SeriesList[i].Visible;
    }
    for (std::size_t i = 0; i < result.Axes.size() && i < setup_.Axes.size(); ++i) {
        setup_.Axes[i].Caption = result.Axes[i].Caption;
        setup_.Axes[i].Inverted = result.Axes[i].Inverted;
    }
    setup_.Title1 = result.Title1;
    setup_.Title2 = result.Title2;
    applySetup();
    // No paging here: the cursor and the navigator stay on.
}

// Passes the series with their channels, inactive ones marked as such, together with the time
// range now visible. The colours are converted here from the form used in the set-up.
void TDataChart::HistogramClick() {
    std::vector<THistogramSeries> list;
    for (std::size_t i = 0; i < series_.size() && i < setup_.Series.size(); ++i) {
        const TChartSeriesSetup& s = setup_.Series[i];
        list.push_back({series_[i]->Channel(), s.Title, ColorFromTColor(s.Color), s.Active});
    }
    THistogramDialog1 dialog(this);
    if (histogramRunner_)
        dialog.SetRunner(histogramRunner_);
    if (histogramPrinter_)
        dialog.SetPrinter(histogramPrinter_);
    const QCPRange r = chart_->xAxis->range();
    dialog.Execute(data_->FileName, data_, r.lower, r.upper, list, setup_.HistogramSetting, setup_.SeriesDecimals);
}

// Ticking a series takes effect at once through the callback, which writes setup_ and redraws
// while the form is still open. Accepting the form then settles the table columns and
// cursorSeries_.
void TDataChart::SeriesBtnClick() {
    std::vector<QString> titles;
    std::vector<bool> active;
    for (const TChartSeriesSetup& s : setup_.Series) {
        titles.push_back(s.Title);
        active.push_back(s.Active);
    }
    TActiveSeriesListForm form(titles, active, [this](int Series, bool On) {
        setup_.Series[static_cast<std::size_t>(Series)].Active = On;
        applySetup();
        replot();
    }, this);
    const int result = seriesListRunner_ ? seriesListRunner_(form) : form.exec();
    if (result != QDialog::Accepted)
        return;
    const TSeriesListResult r = SeriesListOk(form.Active(), form.LockColumnsChk->isChecked(), cursorSeries_);
    cursorSeries_ = r.CursorSeries;
    // Entry i belongs to channel i and so to table column i + 3; entries beyond the model's
    // columns are ignored.
    for (std::size_t i = 0; i < r.ColumnShown.size(); ++i) {
        const int column = static_cast<int>(i) + 3;
        if (column >= model_->columnCount())
            break;
        table_->SetColumnHidden(column, !r.ColumnShown[i]);
        if (r.ColumnShown[i]) {
            // One pixel wide: the next paint widens it to its text.
            table_->SetColumnWidth(column, 1);
            if (i < columnWidths_.size())
                columnWidths_[i] = 1;
        }
    }
    if (tableMode_ == TableMode::Full)
        applyTableMode(TableMode::Full);
    else if (tableMode_ == TableMode::Partial)
        applyTableMode(TableMode::Partial);
    replot();
}

// Serves the time axis and the custom axes alike and ignores any other. The settings are edited in
// copies, so nothing changes when ShowAxisSettings returns false.
void TDataChart::AxisClicked(QCPAxis* Axis) {
    const bool bottom = Axis == chart_->xAxis;
    const auto it = std::find(customAxes_.begin(), customAxes_.end(), Axis);
    if (!bottom && it == customAxes_.end())
        return;
    // For the time axis the index is only a placeholder; the uses below first test bottom.
    const std::size_t index = bottom ? 0 : static_cast<std::size_t>(it - customAxes_.begin());
    const bool automatic = bottom ? bottomAuto_ : static_cast<bool>(customAuto_[index]);
    TAxisState state;
    state.DateTime = bottom;
    state.Title = bottom ? Axis->label() : setup_.Axes[index].Caption;
    state.Automatic = state.AutoMax = state.AutoMin = automatic;
    state.Max = Axis->range().upper;
    state.Min = Axis->range().lower;
    state.Grid = Axis->grid()->visible();
    QString label = setup_.TimeAxisLabel;
    if (!ShowAxisSettings(state, false, label))
        return;
    auto setAuto = [&](bool on) {
        if (bottom)
            bottomAuto_ = on;
        else
            customAuto_[index] = on;
    };
    if (bottom)
        setup_.TimeAxisLabel = label;
    else
        setup_.Axes[index].Caption = state.Title;
    if (state.Automatic) {
        setAuto(true);
        applyAutoRanges();
    } else {
        // One automatic end: it takes the automatic range's end now, the other stays fixed.
        QCPRange automaticRange = Axis->range();
        if (state.AutoMax || state.AutoMin) {
            // The axis is made automatic for a moment, so that applyAutoRanges works out the range
            // from which the automatic end is read.
            setAuto(true);
            applyAutoRanges();
            automaticRange = Axis->range();
        }
        setAuto(false);
        // If the automatic range is 2 to 31.5 and the user fixes the minimum at 10 with an
        // automatic maximum, the axis shows 10 to 31.5. The flag was cleared before, so later rows
        // move neither end.
        Axis->setRange(rangeOf(state.AutoMin ? automaticRange.lower : state.Min,
                               state.AutoMax ? automaticRange.upper : state.Max, bottom ? Second : 0.5));
    }
    Axis->grid()->setVisible(state.Grid);
    applySetup();
    replot();
}

// The dialog gets the chart itself and a separate copy of the time axis label, which is written
// back afterwards whatever the outcome.
void TDataChart::TemplatesClick() {
    TGMTChartTemplates dialog(this);
    if (templatesRunner_)
        dialog.Runner = templatesRunner_;
    QString label = setup_.TimeAxisLabel;
    dialog.Execute(*this, setup_.TypeIndex, label, data_->ChannelCount());
    setup_.TimeAxisLabel = label;
    replot();
}

// Collects the present look in the form that ApplyLook takes. The ranges of automatic axes are
// written too, next to the flag that makes ApplyLook pass over them. A negative AxisId becomes 0,
// the axis that seriesAxis falls back to.
TChartLook TDataChart::ExportLook() const {
    TChartLook look;
    look.TitleVisible = title_->visible();
    look.BottomGrid = chart_->xAxis->grid()->visible();
    for (std::size_t i = 0; i < customAxes_.size() && i < setup_.Axes.size(); ++i) {
        const TChartAxisSetup& a = setup_.Axes[i];
        const QCPRange r = customAxes_[i]->range();
        look.Axes.push_back({a.Caption, a.Color, a.Inverted, customAxes_[i]->grid()->visible(),
                             static_cast<bool>(customAuto_[i]), r.lower, r.upper});
    }
    for (const TChartSeriesSetup& s : setup_.Series)
        look.Series.push_back({s.Title, s.Color, s.Active, s.PenWidth, std::max(s.AxisId, 0)});
    return look;
}

// The order counts. Unzoom makes the axes automatic, applySetup binds the series to their new
// axes, and applyAutoRanges computes the ranges with that binding. The look's fixed ranges come
// last, as they would be overwritten if set earlier.
void TDataChart::ApplyLook(const TChartLook& Look) {
    Unzoom();
    title_->setVisible(Look.TitleVisible);
    chart_->xAxis->grid()->setVisible(Look.BottomGrid);
    VertGridBtn->setChecked(Look.BottomGrid);
    // A look can hold more or fewer axes than this window, so only those present on both sides are
    // taken over.
    const std::size_t axes = std::min(Look.Axes.size(), std::min(setup_.Axes.size(), customAxes_.size()));
    for (std::size_t j = 0; j < axes; ++j) {
        const TChartLookAxis& a = Look.Axes[j];
        setup_.Axes[j].Caption = a.Title;
        setup_.Axes[j].Color = a.Color;
        setup_.Axes[j].Inverted = a.Inverted;
        customAxes_[j]->grid()->setVisible(a.Grid);
    }
    for (std::size_t j = 0; j < Look.Series.size() && j < setup_.Series.size(); ++j) {
        const TChartLookSeries& s = Look.Series[j];
        TChartSeriesSetup& own = setup_.Series[j];
        own.Title = s.Title;
        own.Color = s.Color;
        own.Active = s.Active;
        own.PenWidth = s.PenWidth;
        // An axis this window lacks leaves the series on its own axis.
        if (s.Axis >= 0 && s.Axis < CustomAxisCount())
            own.AxisId = s.Axis;
    }
    applySetup();
    applyAutoRanges();
    // Missing points stay in the data set: the plottable leaves them undrawn, and series rows
    // stay table rows for the cursor and the statistics.
    for (std::size_t j = 0; j < axes; ++j) {
        const TChartLookAxis& a = Look.Axes[j];
        customAuto_[j] = a.Automatic;
        if (!a.Automatic)
            customAxes_[j]->setRange(rangeOf(a.Min, a.Max, 0.5));
    }
    replot();
}

bool TDataChart::AxisAutomatic(const QCPAxis* Axis) const {
    if (Axis == chart_->xAxis)
        return bottomAuto_;
    for (std::size_t i = 0; i < customAxes_.size(); ++i)
        if (customAxes_[i] == Axis)
            return customAuto_[i];
    // An axis this class does not manage counts as fixed.
    return false;
}

// Edits the first title line only. The input starts from setup_.Title1 and not from the shown
// text, which may hold both lines.
void TDataChart::titleClicked() {
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Chart Title"),
                                               QStringLiteral("Enter New Chart Title:"), QLineEdit::Normal,
                                               setup_.Title1, &ok);
    if (ok) {
        setup_.Title1 = text;
        applySetup();
    }
}

// --- Drawing --------------------------------------------------------------------------------------

void TDataChart::replot() {
    // A visible chart queues the replot, so that several calls during one event end in a single
    // drawing; a hidden one is drawn at once. building_ and chart_ keep it from running during
    // construction and after the chart is deleted.
    if (!building_ && chart_)
        chart_->replot(isVisible() ? QCustomPlot::rpQueuedReplot : QCustomPlot::rpImmediateRefresh);
}

void TDataChart::beforeReplot() {
    // Runs before the layout and drawing of the same pass, so the label and the step set here need
    // no replot of their own.
    const QCPRange r = chart_->xAxis->range();
    // Without rows the axis has no times: no dates in its title, no ticks.
    const bool noTimes = envelope_.RowCount() == 0;
    ticker_->SetEmpty(noTimes);
    if (!KeepsBottomAxisTitle(setup_.TypeIndex, data_->ChannelCount()))
        chart_->xAxis->setLabel(noTimes ? setup_.TimeAxisLabel : BottomAxisTitle(setup_.TimeAxisLabel, r.lower, r.upper));
    if (autoTimeIncrement_)
        ticker_->SetStep(AutoTimeStep(r.size()));
}

// viewStack_ is missing until the first show. PushInitial is called after each replot and has to
// add a step only the first time, so the history begins with a view that has really been laid out.
void TDataChart::afterReplot() {
    // New labels may widen the axes.
    fitTable();
    if (viewStack_) {
        viewStack_->PushInitial();
        updateZoomButtons();
    }
    updateStatistics();
}

// Does its work at the first show only, when the window gets a real size. firstShown_ is set
// before the rest, as laidOut and with it fitTable depend on it.
void TDataChart::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    if (firstShown_)
        return;
    firstShown_ = true;
    bottomAuto_ = true;
    viewStack_ = std::make_unique<TViewStack>(static_cast<IViewAxes&>(*this));
    userWidth_ = std::max(TableWidth(), 1);
    if (!customAxes_.empty())
        customAxes_[0]->grid()->setVisible(true);
    setWindowTitle(ChartCaption(data_->FileName));
    if (showPoints_)
        PointsBtn->setChecked(true);
    // The zero delay lets the events already waiting go first, so that the widgets have their
    // sizes. The full table is tried first, and keepPlotUsable falls back to the partial one when
    // the window is too narrow.
    QTimer::singleShot(0, this, [this] {
        applyTableMode(TableMode::Full);
        keepPlotUsable();
        applyAutoRanges();
        if (cursorRow_ >= 0)
            scrollTableTo(cursorRow_);
        replot();
    });
    applyAutoRanges();
    replot();
}

QSize TDataChart::sizeHint() const {
    // The tool bar in one row; the whole table beside a plot with room for its axes.
    constexpr int PlotWithAxes = 600;
    constexpr int Height = 600;
    // A full table of 350 pixels asks for a window at least 950 wide and 600 high.
    const QSize layoutHint = QWidget::sizeHint();
    return {std::max(layoutHint.width(), FullTableWidth() + PlotWithAxes), std::max(layoutHint.height(), Height)};
}

// Compares what fitTable could give with the width of the whole table. If it is less, that width
// is kept as the user's own, and the mode shown by the buttons agrees with what is on the screen.
void TDataChart::keepPlotUsable() {
    if (TableWidth() >= FullTableWidth())
        return;
    userWidth_ = std::max(TableWidth(), 1);
    applyTableMode(TableMode::Partial);
}

// fitTable returns at once while the window is not shown, and also when its own change of the
// minimum width caused this resize.
void TDataChart::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    fitTable();
}

// Activation is only observed here: the event still goes on to its normal handling.
bool TDataChart::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == this && Event->type() == QEvent::WindowActivate)
        replot();
    return QWidget::eventFilter(Watched, Event);
}

// --- Mouse ----------------------------------------------------------------------------------------

void TDataChart::mousePress(QMouseEvent* Event) {
    // dragStart_ stays fixed for the rubber band and the click tests, while dragLast_ follows the
    // mouse for scrolling.
    dragStart_ = dragLast_ = Event->pos();
    if (Event->button() == Qt::RightButton) {
        drag_ = Drag::Scroll;
    } else if (Event->button() == Qt::LeftButton) {
        // Within 3 pixels of the visible cursor line the press takes hold of it: a line at 200 is
        // caught from 197 to 203, while a press at 204 starts a zoom rectangle.
        const double x = chart_->xAxis->coordToPixel(cursor_->start->coords().x());
        if (cursor_->visible() && std::abs(x - Event->pos().x()) <= 3) {
            drag_ = Drag::Cursor;
        } else {
            drag_ = Drag::Zoom;
            rubberBand_->setGeometry(QRect(dragStart_, QSize()));
            rubberBand_->show();
        }
    }
}

void TDataChart::mouseMove(QMouseEvent* Event) {
    switch (drag_) {
    case Drag::Zoom:
        rubberBand_->setGeometry(QRect(dragStart_, Event->pos()).normalized());
        break;
    case Drag::Scroll:
        // ScrollPixels wants the distance since the last move and not since the press, which is
        // why dragLast_ is updated at the end of each move.
        ScrollPixels(Event->pos().x() - dragLast_.x(), Event->pos().y() - dragLast_.y());
        break;
    case Drag::Cursor:
        MoveCursorToTime(chart_->xAxis->pixelToCoord(Event->pos().x()));
        replot();
        break;
    case Drag::None:
        break;
    }
    dragLast_ = Event->pos();
}

// drag_ is cleared before anything else, so that later moves without a button change nothing.
// Scrolling and moving the cursor have done their work during the moves; only a zoom is completed
// here.
void TDataChart::mouseRelease(QMouseEvent* Event) {
    const Drag drag = drag_;
    drag_ = Drag::None;
    if (drag != Drag::Zoom)
        return;
    rubberBand_->hide();
    const QPoint end = Event->pos();
    if (std::abs(end.x() - dragStart_.x()) < 3 && std::abs(end.y() - dragStart_.y()) < 3)
        return;  // a click, not a drag
    // The direction decides: right and down zooms into the rectangle, any other way returns to the
    // full view. From (100, 100), ending at (200, 150) zooms, while ending at (50, 150) or (200,
    // 100) unzooms.
    if (end.x() > dragStart_.x() && end.y() > dragStart_.y())
        ZoomRect(QRect(dragStart_, end));
    else
        Unzoom();
}

// Puts a frame between the tool bar and the splitter and makes this window its parent. A frame
// docked earlier is deleted unless it is the same one; null only removes the present frame.
void TDataChart::DockFrame(QWidget* Frame) {
    if (dockedFrame_ && dockedFrame_ != Frame)
        delete dockedFrame_;
    dockedFrame_ = Frame;
    if (!Frame)
        return;
    Frame->setParent(this);
    if (auto* box = qobject_cast<QVBoxLayout*>(layout()))
        box->insertWidget(1, Frame);
    Frame->show();
}

// The unique_ptr holds the chart until a subwindow or the delete-on-close attribute takes over. In
// an area the subwindow deletes it on closing, otherwise the chart deletes itself. The returned
// pointer therefore owns nothing and must not be used once the window has closed.
TDataChart* ShowDataChart(QMdiArea* Area, std::shared_ptr<TData> Data, bool ShowPoints) {
    auto chart = std::make_unique<TDataChart>(std::move(Data), ShowPoints);
    TDataChart* raw = chart.get();
    if (Area) {
        QMdiSubWindow* sub = Area->addSubWindow(chart.release());
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // Smaller than this, a chart window starts the cascade again rather than shrink.
        PlaceNewChild(Area, sub, QSize(600, 400));
        sub->show();
    } else {
        chart.release()->show();
        raw->setAttribute(Qt::WA_DeleteOnClose);
    }
    return raw;
}
