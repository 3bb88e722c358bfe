#pragma once
// TDataChart: the chart-and-table window of one data table. One line per data column on its
// own vertical axis at the right, a time axis below, a cursor coupled to the value table, a
// statistics bar over the visible window, zoom history, Save Window Data and printing.
//
// The window shares the table (the caller may keep it too) and reads it only on the GUI thread;
// it draws and lists the rows of its last RefreshFromData. Producers that append rows call
// RefreshFromData afterwards, on the GUI thread.
#include "conversion/Data.h"
#include "views/ChartSetupState.h"
#include "views/ChartTemplates.h"
#include "views/SeriesEnvelope.h"
#include "views/TimeAxis.h"
#include "views/ViewStack.h"
#include "views/WindowStatistics.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QCPAxis;
class QCPItemLine;
class QCPItemText;
class QCPTextElement;
class QCustomPlot;
class QGroupBox;
class QLabel;
class QMdiArea;
class QMenu;
class QMouseEvent;
class QRubberBand;
class QSplitter;
class QToolButton;
class QWidget;
class TDataGrid;
class TDataSeriesPlottable;
class TDataTableModel;
class TTimeAxisTicker;

class TDataChart : public QWidget, public IChartSetup, private IViewAxes {
    Q_OBJECT
public:
    // Builds the window over Data with its "##" set-up lines applied. Throws AppError (and no
    // window is left) when one of them does not convert.
    TDataChart(std::shared_ptr<TData> Data, bool ShowPoints, QWidget* Parent = nullptr);
    ~TDataChart() override;

    // The narrowest plot (inside its axes), at any width the window allows: a window too narrow
    // for the table beside it shows the table partly (down to a sliver), then closes up the
    // axes' spacing; it gets no narrower than that.
    static constexpr int MinPlotWidth = 300;
    // Per value axis, the pixels between its line, its tick labels, its title and the next axis:
    // as drawn, and closed up in the narrowest window.
    static constexpr int AxisSpacing = 24;
    static constexpr int TightAxisSpacing = 6;
    // The tool bar in one row, the whole table and a plot of a good size.
    QSize sizeHint() const override;

    // Re-reads the table's row count: grows the envelope, the table and the automatic ranges;
    // a cursor on the last row follows the new last row.
    void RefreshFromData();
    // Docks a frame (an online measurement) above the chart; the window owns it from now on, so
    // closing the window ends it. One frame at a time: an earlier one is replaced.
    void DockFrame(QWidget* Frame);
    QWidget* DockedFrame() const { return dockedFrame_; }

    // IChartSetup.
    void SetAxis(int Id, const QString& Caption, TColor Color, bool Inverted) override;
    void SetSeries(int Id, const QString& Caption, TColor Color, int AxisId, const QString& ColumnCaption,
                   const QString& DecimalsText) override;
    void SetTitle(const QString& Line1, const QString& Line2) override;
    void SetRecorder(int SequenceNr, int LoggerType, int SerialNr) override;
    void SetHistogramSetting(int Kind) override;
    void SetPuSettings(const QString& RefTemp, const QString& PuResult, const QString& PuTime,
                       const QString& Extra) override;

    // What the window shows and holds.
    const std::shared_ptr<TData>& Data() const { return data_; }

    const TChartSetupState& Setup() const { return setup_; }
    const TSeriesEnvelope& Envelope() const { return envelope_; }
    QCustomPlot* Chart() const { return chart_; }
    QCPAxis* CustomAxis(int Index) const;
    int CustomAxisCount() const override;
    TDataSeriesPlottable* Series(int Index) const;
    TDataTableModel* TableModel() const { return model_; }
    TDataGrid* Table() const { return table_; }
    const TViewStack* ViewStack() const { return viewStack_.get(); }
    int StatisticsSeries() const { return statisticsSeries_; }
    bool AutoTimeIncrement() const { return autoTimeIncrement_; }
    const TTimeStep& TimeStep() const;
    // Row of the cursor (-1 without rows); the cursor line is shown while active.
    int CursorRow() const { return cursorRow_; }
    bool CursorActive() const;
    int TableWidth() const;
    int FullTableWidth() const;
    int UserTableWidth() const { return userWidth_; }
    int AxesSpacing() const { return axesSpacing_; }

    // What a user does with the mouse and the menus.
    // A left drag from the upper left to the lower right over Rect (chart pixels).
    void ZoomRect(const QRect& Rect);
    // A left drag the other way, and the page navigator.
    void Unzoom();
    // A right drag by Dx, Dy pixels.
    void ScrollPixels(int Dx, int Dy);
    // Moving the cursor (snaps to the nearest row); selects the table row.
    void MoveCursorToTime(double Time);
    // Selecting table row Row (0 = first data row), as a click or the navigator does.
    void SelectTableRow(int Row);
    void ChooseVerticalGrid(int Tag);
    // Horizontal gridlines: -1 for "Off", else the series.
    void ChooseHorizontalGrid(int Series);
    QMenu* HorizontalGridMenu();  // rebuilt as when it opens
    // Column menu: shows or hides table column Column (1 = "Number").
    void SetTableColumnShown(int Column, bool Shown);
    // The splitter dragged to make the table Width wide.
    void DragSplitterTo(int Width);
    void AutoScaleVerticalAxes();
    void SaveWindowDataClick();
    void EditChart();
    // Tests replace the file dialog of Save Window Data (proposed name in, chosen name or "" out).
    void SetSaveFileChooser(std::function<QString(const QString&)> Chooser) { saveChooser_ = std::move(Chooser); }
    // "Active Series List": activity at once; on OK the cursor's series and the table columns.
    void SeriesBtnClick();
    int CursorSeries() const { return cursorSeries_; }
    void SetSeriesListRunner(std::function<int(class TActiveSeriesListForm&)> Runner) { seriesListRunner_ = std::move(Runner); }
    // A click on the bottom axis or a custom axis: the axis dialog, then the bottom title rebuilt.
    void AxisClicked(QCPAxis* Axis);
    // The chart's look without data, and a template's look applied after an unzoom to each
    // custom axis and series both have.
    TChartLook ExportLook() const;
    // "Templates": the template dialog on this chart; the time-axis label comes back from it.
    void TemplatesClick();
    void SetTemplatesRunner(std::function<int(class TGMTChartTemplates&)> Runner) { templatesRunner_ = std::move(Runner); }
    void ApplyLook(const TChartLook& Look);
    // Whether the bottom axis or a custom axis follows the data (false once fixed or zoomed).
    bool AxisAutomatic(const QCPAxis* Axis) const;
    // "Histogram Window" on the visible part of the series.
    void HistogramClick();
    // Tests replace the histogram dialog's modal run and its printing.
    void SetHistogramRunner(std::function<int(class THistogramDialog1&)> Runner) { histogramRunner_ = std::move(Runner); }
    void SetHistogramPrinter(std::function<void(THistogramDialog1&)> Printer) { histogramPrinter_ = std::move(Printer); }
    // Tests replace the "Edit chart" dialog's run (true on OK).
    void SetEditRunner(std::function<bool(class TChartEditDialog&)> Runner) { editRunner_ = std::move(Runner); }

    // Tool bar, statistics and navigator, named as in the form.
    QToolButton* SeriesBtn = nullptr;
    QToolButton* HorizGridBtn = nullptr;
    QToolButton* VertGridBtn = nullptr;
    QToolButton* PointsBtn = nullptr;
    QToolButton* HistogramButton = nullptr;
    QToolButton* SaveWindowData = nullptr;
    QToolButton* PrintBtn = nullptr;
    QToolButton* ZoomOutBtn = nullptr;
    QToolButton* ZoomInBtn = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QToolButton* VtButton = nullptr;
    QToolButton* EditBtn = nullptr;
    QToolButton* TemplatesButton = nullptr;
    QToolButton* ChartPNav = nullptr;
    QToolButton* TableFullBtn = nullptr;
    QToolButton* TableUserBtn = nullptr;
    QToolButton* TableHideBtn = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* MaxLabel = nullptr;
    QLabel* MinLabel = nullptr;
    QLabel* AveLabel = nullptr;
    QToolButton* NavigationFirst = nullptr;
    QToolButton* NavigationPrior = nullptr;
    QToolButton* NavigationNext = nullptr;
    QToolButton* NavigationLast = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    enum class TableMode { Full, Partial, Hidden };

    // IViewAxes.
    void GetAxisRange(StandardAxis Axis, double& Min, double& Max) const override;
    void SetAxisRange(StandardAxis Axis, double Min, double Max) override;
    void GetCustomAxisRange(int Index, double& Min, double& Max) const override;
    void SetCustomAxisRange(int Index, double Min, double Max) override;

    void buildWidgets();
    void applySetup();
    void applyAutoRanges();
    void updatePuNote();
    void updateZoomButtons();
    void updateStatistics();
    void beforeReplot();
    void afterReplot();
    void replot();
    void setCursorRow(int Row, bool SelectRow);
    // Scrolls the table so that Row is in sight (as a selection from outside the table does).
    void scrollTableTo(int Row);
    void fitTableColumns();
    void applyTableMode(TableMode Mode);
    // At the first show: the partial mode when the whole table leaves the plot below MinPlotWidth.
    void keepPlotUsable();
    // The table as wide as its mode wants and the plot leaves; the axes closed up as far as the
    // plot needs; the window's minimum width.
    void fitTable();
    bool laidOut() const;
    int modeTableWidth() const;
    void setAxesSpacing(int Spacing);
    // Lays the chart out with Spacing: the chart's width beside the plot.
    int besidePlot(int Spacing);
    void restoreStep(int Index);
    void mousePress(QMouseEvent* Event);
    void mouseMove(QMouseEvent* Event);
    void mouseRelease(QMouseEvent* Event);
    void titleClicked();
    QCPAxis* seriesAxis(int Series) const;
    std::vector<TStatisticsSeries> statisticsSeries() const;

    QPointer<QWidget> dockedFrame_; // gone when the frame ends itself
    std::shared_ptr<TData> data_;
    TChartSetupState setup_;
    TSeriesEnvelope envelope_;
    bool showPoints_ = false;
    bool building_ = true;
    bool firstShown_ = false;

    QCustomPlot* chart_ = nullptr;
    QCPTextElement* title_ = nullptr;
    QCPItemText* puNote_ = nullptr;
    QCPItemLine* cursor_ = nullptr;
    QSharedPointer<TTimeAxisTicker> ticker_;
    std::vector<QCPAxis*> customAxes_;
    std::vector<bool> customAuto_;
    bool bottomAuto_ = true;
    std::vector<TDataSeriesPlottable*> series_;
    std::unique_ptr<TViewStack> viewStack_;
    int statisticsSeries_ = 0;
    bool autoTimeIncrement_ = true;
    int cursorRow_ = -1;

    QSplitter* splitter_ = nullptr;
    QWidget* tablePanel_ = nullptr;
    TDataGrid* table_ = nullptr;
    TDataTableModel* model_ = nullptr;
    std::vector<int> columnWidths_;
    TableMode tableMode_ = TableMode::Partial;
    int userWidth_ = 0;
    int axesSpacing_ = AxisSpacing;
    int autoRangeWidth_ = 0; // the plot width the automatic ranges were last made for
    bool fitting_ = false;
    QMenu* horizontalMenu_ = nullptr;
    QMenu* verticalMenu_ = nullptr;

    QRubberBand* rubberBand_ = nullptr;
    enum class Drag { None, Zoom, Scroll, Cursor } drag_ = Drag::None;
    QPoint dragStart_;
    QPoint dragLast_;

    std::function<QString(const QString&)> saveChooser_;
    std::function<bool(TChartEditDialog&)> editRunner_;
    std::function<int(THistogramDialog1&)> histogramRunner_;
    std::function<int(TActiveSeriesListForm&)> seriesListRunner_;
    int cursorSeries_ = 0;
    std::function<int(TGMTChartTemplates&)> templatesRunner_;
    std::function<void(THistogramDialog1&)> histogramPrinter_;
};

// The data-view opener: a new chart window over Data inside Area, shown. Throws AppError (no
// window made, the table left to the caller) when the data's set-up lines do not convert.
TDataChart* ShowDataChart(QMdiArea* Area, std::shared_ptr<TData> Data, bool ShowPoints);
