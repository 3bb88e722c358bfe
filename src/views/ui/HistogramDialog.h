#pragma once
// THistogramDialog1, "Histogram and data statistics": the visible part of one series as bars
// with its statistics, bin settings per series kept while the dialog is open, and printing.
//
// Each series' values are gathered and sorted on first choice and kept for this opening: a bin
// edit only rebins them.
#include "views/HistogramStatistics.h"

#include <QColor>
#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QButtonGroup;
class QCPBars;
class QCustomPlot;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QCPTextElement;
class TData;

struct THistogramSeries {
    int Channel = 0;
    QString Title;
    QColor Color;
    bool Active = true;
};

class THistogramDialog1 : public QDialog {
    Q_OBJECT
public:
    explicit THistogramDialog1(QWidget* Parent = nullptr);
    ~THistogramDialog1() override;

    // Shows the rows of Data with AxisMin <= time <= AxisMax; true when closed with "Close".
    bool Execute(const QString& FileName, std::shared_ptr<const TData> Data, double AxisMin, double AxisMax,
                 const std::vector<THistogramSeries>& SeriesList, int HistogramSetting,
                 const std::vector<int>& Decimals);

    // Tests replace the modal run (returns the dialog's result code) and the printing.
    void SetRunner(std::function<int(THistogramDialog1&)> Runner) { runner_ = std::move(Runner); }
    void SetPrinter(std::function<void(THistogramDialog1&)> Printer) { printer_ = std::move(Printer); }

    int SelectedSeries() const { return selected_; }  // from 1
    const THistogramStats& Stats() const { return stats_; }
    const THistogram& Histogram() const { return histogram_; }
    const std::vector<TBin>& BinSettings() const { return binSettings_; }
    const THistogramRows& Rows() const { return rows_; }
    // How often series values were gathered and sorted during this opening.
    int Recomputations() const { return gathered_; }
    // The report's data row and the bar chart drawn at Size.
    THistogramReportRow ReportRow() const;
    QPixmap ChartPicture(const QSize& Size) const;
    struct THistogramReportData ReportData() const;

    // What a user does.
    void ChooseSeries(int Number);  // RadioGroup1Click, from 1
    void PrintButtonClick();

    QCustomPlot* Chart1 = nullptr;
    QCPBars* Series1 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    std::vector<QRadioButton*> RadioItems;
    QPushButton* CloseButton1 = nullptr;
    QPushButton* PrintButton = nullptr;
    QGroupBox* StatBox1 = nullptr;
    QLabel* MaxLabel = nullptr;
    QLabel* MinLabel = nullptr;
    QLabel* RangeLabel = nullptr;
    QLabel* PointsLabel = nullptr;
    QLabel* MeanLabel = nullptr;
    QLabel* MedianLabel = nullptr;
    QLabel* ModeLabel = nullptr;
    QLabel* StdDevLabel = nullptr;
    QLabel* VarianceLabel = nullptr;
    QRadioButton* DefaultRdo = nullptr;
    QRadioButton* UserRdo = nullptr;
    QLineEdit* BinsEdit = nullptr;
    QLineEdit* MinEdit = nullptr;
    QLineEdit* MaxEdit = nullptr;

private:
    struct SeriesValues {
        std::vector<double> Values;
        THistogramStats Stats;
    };
    void userRdoClick();
    void binsEditChange();
    void compute();      // statistics of the selected series (once per series), then rebin
    void rebin();        // bins and bars from the selected series' TBin
    void showLabels();
    void showBars();
    void loadEdits();
    int decimals() const;

    std::shared_ptr<const TData> data_;
    QString fileName_;
    std::vector<THistogramSeries> series_;
    std::vector<int> decimals_;
    std::vector<TBin> binSettings_;
    THistogramRules rules_;
    THistogramRows rows_;
    std::map<int, SeriesValues> cache_;
    int selected_ = 1;
    int gathered_ = 0;
    THistogramStats stats_;
    THistogram histogram_;
    QButtonGroup* radioButtons_ = nullptr;
    QCPTextElement* title_ = nullptr;
    std::function<int(THistogramDialog1&)> runner_;
    std::function<void(THistogramDialog1&)> printer_;
};
