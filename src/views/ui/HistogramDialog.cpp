/*
 * Shows one data series at a time as a histogram with its statistics, and prints it. Execute
 * resets the state of the last opening and builds a radio button per series; after that control
 * runs from compute, which gathers values and statistics, to rebin, which sorts them into bins, to
 * showBars, which draws. Choosing another series starts at compute, while a change of the bin
 * settings starts at rebin. selected_ counts from 1, while series_, binSettings_, decimals_ and
 * cache_ are indexed from 0.
 */
#include "views/ui/HistogramDialog.h"

#include "conversion/Data.h"
#include "core/EditionNames.h"
#include "views/ui/ReportProject.h"

#include <QApplication>
#include <QString>
#include <vector>

#include <QButtonGroup>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <qcustomplot.h>

THistogramDialog1::THistogramDialog1(QWidget* Parent) : QDialog(Parent) {
    setWindowTitle(QStringLiteral("Histogram and data statistics"));
    resize(760, 520);
    auto* main = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    Chart1 = new QCustomPlot(this);
    Chart1->setMinimumSize(420, 300);
    Chart1->legend->setVisible(false);
    // The new row 0 pushes the axis rect down to row 1 and makes room for the title above it.
    Chart1->plotLayout()->insertRow(0);
    title_ = new QCPTextElement(Chart1, QString(), QFont(QStringLiteral("Sans"), 10, QFont::Bold));
    Chart1->plotLayout()->addElement(0, 0, title_);
    Series1 = new QCPBars(Chart1->xAxis, Chart1->yAxis);
    // The width is in key units: bars stand at 1, 2, 3, so 0.8 leaves a gap of 0.2 between
    // neighbours at any zoom or window size.
    Series1->setWidthType(QCPBars::wtPlotCoords);
    Series1->setWidth(0.8);
    Chart1->yAxis->setLabel(QStringLiteral("Points(%)"));
    left->addWidget(Chart1, 1);

    StatBox1 = new QGroupBox(QStringLiteral("Data Statistics"), this);
    auto* stats = new QGridLayout(StatBox1);
    QLabel** labels[] = {&MinLabel, &MaxLabel, &RangeLabel, &MeanLabel, &MedianLabel,
                         &PointsLabel, &StdDevLabel, &VarianceLabel, &ModeLabel};
    for (int i = 0; i < 9; ++i) {
        *labels[i] = new QLabel(StatBox1);
        // The array order fills the grid row by row: i = 4, the median, lands in row 1, column 1.
        stats->addWidget(*labels[i], i / 3, i % 3);
    }
    left->addWidget(StatBox1);
    main->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    RadioGroup1 = new QGroupBox(QStringLiteral("Select"), this);
    new QVBoxLayout(RadioGroup1);
    radioButtons_ = new QButtonGroup(this);
    // idClicked reports clicks, not setChecked, so checking a button from code does not come back
    // into ChooseSeries.
    connect(radioButtons_, &QButtonGroup::idClicked, this, [this](int Id) { ChooseSeries(Id); });
    right->addWidget(RadioGroup1);

    auto* binBox = new QGroupBox(QStringLiteral("Bin Settings"), this);
    auto* binLayout = new QFormLayout(binBox);
    DefaultRdo = new QRadioButton(QStringLiteral("Default"), binBox);
    UserRdo = new QRadioButton(QStringLiteral("User"), binBox);
    auto* rdoRow = new QHBoxLayout;
    rdoRow->addWidget(DefaultRdo);
    rdoRow->addWidget(UserRdo);
    binLayout->addRow(rdoRow);
    BinsEdit = new QLineEdit(binBox);
    MinEdit = new QLineEdit(binBox);
    MaxEdit = new QLineEdit(binBox);
    binLayout->addRow(QStringLiteral("Number of Bins"), BinsEdit);
    binLayout->addRow(QStringLiteral("Minimum"), MinEdit);
    binLayout->addRow(QStringLiteral("Maximum"), MaxEdit);
    right->addWidget(binBox);
    connect(DefaultRdo, &QRadioButton::clicked, this, [this] { userRdoClick(); });
    connect(UserRdo, &QRadioButton::clicked, this, [this] { userRdoClick(); });
    // Unlike the radio buttons' clicked, textChanged also fires on setText; loadEdits has to block
    // it.
    for (QLineEdit* e : {BinsEdit, MinEdit, MaxEdit})
        connect(e, &QLineEdit::textChanged, this, [this] { binsEditChange(); });

    right->addStretch(1);
    PrintButton = new QPushButton(QStringLiteral("Print"), this);
    CloseButton1 = new QPushButton(QStringLiteral("Close"), this);
    right->addWidget(PrintButton);
    right->addWidget(CloseButton1);
    connect(PrintButton, &QPushButton::clicked, this, [this] { PrintButtonClick(); });
    connect(CloseButton1, &QPushButton::clicked, this, &QDialog::accept);
    main->addLayout(right);
}

THistogramDialog1::~THistogramDialog1() = default;

bool THistogramDialog1::Execute(const QString& FileName, std::shared_ptr<const TData> Data, double AxisMin,
                                double AxisMax, const std::vector<THistogramSeries>& SeriesList,
                                int HistogramSetting, const std::vector<int>& Decimals) {
    data_ = std::move(Data);
    series_ = SeriesList;
    // Fresh settings and an empty cache for each opening: cached values belong to the old data and
    // row range, and are looked up by series index alone.
    binSettings_.assign(series_.size(), TBin{});
    cache_.clear();
    gathered_ = 0;
    rules_ = HistogramRules(HistogramSetting);
    fileName_ = FileName;
    decimals_ = Decimals;
    rows_ = data_ ? HistogramVisibleRows(data_->GetTimes(), data_->RowCount(), AxisMin, AxisMax) : THistogramRows{};

    Chart1->rescaleAxes();
    // A destroyed button leaves its group and layout by itself, so the ids can be given out again
    // from 1.
    for (QRadioButton* b : RadioItems)
        delete b;
    RadioItems.clear();
    selected_ = 0;
    for (std::size_t i = 0; i < series_.size(); ++i) {
        auto* b = new QRadioButton(series_[i].Title, RadioGroup1);
        b->setEnabled(series_[i].Active);
        RadioGroup1->layout()->addWidget(b);
        // The id is the series number handed to ChooseSeries: the series at index 2 gets id 3.
        radioButtons_->addButton(b, static_cast<int>(i) + 1);
        RadioItems.push_back(b);
        if (selected_ == 0 && series_[i].Active)
            selected_ = static_cast<int>(i) + 1;
    }
    // With no active series, or no series at all, the number falls back to 1; the later uses check
    // it against the sizes before indexing.
    if (selected_ == 0)
        selected_ = 1;
    RadioGroup1->setEnabled(series_.size() > 1);
    Chart1->setInteractions({});

    {
        const QSignalBlocker b(DefaultRdo);
        DefaultRdo->setChecked(true);
    }
    // Must come before loadEdits, which fills empty limits from the statistics computed here.
    compute();
    if (selected_ <= static_cast<int>(RadioItems.size()))
        RadioItems[static_cast<std::size_t>(selected_ - 1)]->setChecked(true);
    loadEdits();
    const int result = runner_ ? runner_(*this) : exec();
    return result == QDialog::Accepted;
}

int THistogramDialog1::decimals() const {
    const int i = selected_ - 1;
    // A series without an entry in the caller's list is shown with 2 decimals.
    return i >= 0 && i < static_cast<int>(decimals_.size()) ? decimals_[static_cast<std::size_t>(i)] : 2;
}

void THistogramDialog1::ChooseSeries(int Number) {
    if (Number < 1 || Number > static_cast<int>(series_.size()))
        return;
    // Choosing the current series again skips the computation but still reloads the edits.
    if (Number != selected_) {
        selected_ = Number;
        compute();
    }
    RadioItems[static_cast<std::size_t>(Number - 1)]->setChecked(true);
    loadEdits();
}

void THistogramDialog1::loadEdits() {
    if (selected_ < 1 || selected_ > static_cast<int>(binSettings_.size()))
        return;
    // An empty text means "not set yet": the limits then come from the statistics and the bin
    // count becomes 5. A field the user has blanked is filled the same way when the series is
    // loaded again. stats_ must already belong to the selected series.
    TBin& bin = binSettings_[static_cast<std::size_t>(selected_ - 1)];
    if (bin.Minimum.isEmpty())
        bin.Minimum = HistogramLimitText(stats_.Minimum);
    if (bin.Maximum.isEmpty())
        bin.Maximum = HistogramLimitText(stats_.Maximum);
    if (bin.Bins.isEmpty())
        bin.Bins = QStringLiteral("5");
    // Without the blockers the first setText would run binsEditChange, which stores all three
    // fields at once: the previous series' minimum and maximum would overwrite the settings of
    // this one before they were shown.
    const QSignalBlocker b1(BinsEdit), b2(MinEdit), b3(MaxEdit), b4(UserRdo), b5(DefaultRdo);
    BinsEdit->setText(bin.Bins);
    MinEdit->setText(bin.Minimum);
    MaxEdit->setText(bin.Maximum);
    (bin.User ? UserRdo : DefaultRdo)->setChecked(true);
    for (QLineEdit* e : {BinsEdit, MinEdit, MaxEdit})
        e->setEnabled(bin.User);
}

void THistogramDialog1::userRdoClick() {
    const bool user = UserRdo->isChecked();
    for (QLineEdit* e : {BinsEdit, MinEdit, MaxEdit})
        e->setEnabled(user);
    // The typed texts stay in the settings when the user goes back to Default, so choosing User
    // again brings them back into use.
    if (selected_ >= 1 && selected_ <= static_cast<int>(binSettings_.size()))
        binSettings_[static_cast<std::size_t>(selected_ - 1)].User = user;
    rebin();
}

void THistogramDialog1::binsEditChange() {
    if (selected_ >= 1 && selected_ <= static_cast<int>(binSettings_.size())) {
        TBin& bin = binSettings_[static_cast<std::size_t>(selected_ - 1)];
        // The texts are stored as typed, half-finished numbers included, and passed on to
        // ComputeHistogram without a check here.
        bin.Bins = BinsEdit->text();
        bin.Minimum = MinEdit->text();
        bin.Maximum = MaxEdit->text();
        bin.User = UserRdo->isChecked();
    }
    rebin();
}

void THistogramDialog1::compute() {
    const int index = selected_ - 1;
    if (index < 0 || index >= static_cast<int>(series_.size()) || !data_) {
        stats_ = {};
        histogram_ = {};
        showLabels();
        showBars();
        return;
    }
    // rows_ and data_ do not change during an opening, so an entry stays valid until the next
    // Execute. gathered_ counts the misses: going from series 1 to 2 and back to 1 leaves it at 2.
    auto it = cache_.find(index);
    if (it == cache_.end()) {
        SeriesValues s;
        s.Values = HistogramValues(*data_, series_[static_cast<std::size_t>(index)].Channel, rows_);
        s.Stats = ComputeHistogramStats(s.Values);
        ++gathered_;
        it = cache_.emplace(index, std::move(s)).first;
    }
    stats_ = it->second.Stats;
    showLabels();
    rebin();
}

void THistogramDialog1::rebin() {
    const int index = selected_ - 1;
    const auto it = cache_.find(index);
    // Nothing is cached for this index when there is no data or the number matches no series; the
    // chart is then drawn without bars.
    if (it == cache_.end() || index >= static_cast<int>(binSettings_.size())) {
        histogram_ = {};
    } else {
        histogram_ = ComputeHistogram(it->second.Values, it->second.Stats, decimals(), selected_, rules_,
                                      binSettings_[static_cast<std::size_t>(index)]);
    }
    showBars();
}

void THistogramDialog1::showLabels() {
    const THistogramLabels l = HistogramLabels(stats_, decimals());
    MaxLabel->setText(l.Max);
    MinLabel->setText(l.Min);
    RangeLabel->setText(l.Range);
    PointsLabel->setText(l.Points);
    MeanLabel->setText(l.Mean);
    MedianLabel->setText(l.Median);
    ModeLabel->setText(l.Mode);
    StdDevLabel->setText(l.StdDev);
    VarianceLabel->setText(l.Variance);
}

void THistogramDialog1::showBars() {
    // Removes the count texts of the last drawing, which would otherwise pile up. The title is a
    // layout element, not an item, and stays.
    Chart1->clearItems();
    QVector<double> keys, heights;
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (std::size_t i = 0; i < histogram_.Bins.size(); ++i) {
        const TBinCount& b = histogram_.Bins[i];
        keys.push_back(static_cast<double>(i) + 1);
        heights.push_back(b.Height);
        // Labels break at blanks, so "10.00 - 12.00" stands on three short lines.
        ticker->addTick(static_cast<double>(i) + 1, QString(b.Label).replace(u' ', u'\n'));
        if (histogram_.Counts) {
            auto* mark = new QCPItemText(Chart1);
            // The text's bottom centre sits on the top of the bar, so the count stands just above
            // it.
            mark->position->setCoords(static_cast<double>(i) + 1, b.Height);
            mark->setPositionAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            mark->setText(QString::number(b.Count));
        }
    }
    // The last argument states that the keys are already in rising order, which the loop
    // guarantees.
    Series1->setData(keys, heights, true);
    Chart1->xAxis->setTicker(ticker);
    Chart1->yAxis->setLabel(histogram_.AxisTitle);
    const int index = selected_ - 1;
    if (index >= 0 && index < static_cast<int>(series_.size())) {
        const THistogramSeries& s = series_[static_cast<std::size_t>(index)];
        title_->setText(s.Title);
        QColor c = s.Color.isValid() ? s.Color : QColor(Qt::blue);
        Series1->setPen(QPen(c.darker(130)));
        QLinearGradient g(0, 0, 0, 1);
        // ObjectMode stretches the gradient over each bar's own box, from lighter at the top to
        // the series colour at the bottom, whatever the bar's height.
        g.setCoordinateMode(QGradient::ObjectMode);
        g.setColorAt(0, c.lighter(150));
        g.setColorAt(1, c);
        Series1->setBrush(g);
    }
    title_->setVisible(true);
    // Bars at 1 to 5 cover 0.6 to 5.4 and the axis runs from 0.3 to 5.7, which leaves 0.3 free on
    // each side. Without bars it runs from 0.3 to 1.7.
    Chart1->xAxis->setRange(0.3, std::max<double>(1, static_cast<double>(keys.size())) + 0.7);
    double top = 0;
    for (double h : heights)
        top = std::max(top, h);
    // A tenth is left above the highest bar for the count texts: 40 gives an axis up to 44. With
    // no height at all the axis ends at 1, so the range never has zero length.
    Chart1->yAxis->setRange(0, top > 0 ? top * 1.1 : 1);
    // Queued, so several changes in one pass of the event loop end in a single redraw.
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

THistogramReportRow THistogramDialog1::ReportRow() const {
    const QString app = EditionName(EditionIndex);
    // Without data there are no times to take the row's time range from, so empty ones are passed.
    if (!data_)
        return HistogramReportRow(app, fileName_, {}, {}, stats_, decimals());
    return HistogramReportRow(app, fileName_, data_->GetTimes(), rows_, stats_, decimals());
}

QPixmap THistogramDialog1::ChartPicture(const QSize& Size) const {
    return Chart1->toPixmap(Size.width(), Size.height());
}

THistogramReportData THistogramDialog1::ReportData() const {
    THistogramReportData d;
    d.Row = ReportRow();
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        d.AppIcon = icon.pixmap(32, 32).toImage();
    QSize size = Chart1->size();
    // A chart not laid out on screen has no useful size. 610 by 360 has the proportions of the 6.1
    // by 3.6 inch box the report draws the picture into, so it is not distorted there.
    if (!isVisible() || size.width() < 100 || size.height() < 100)
        size = QSize(610, 360);
    d.HistoChart = ChartPicture(size).toImage();
    return d;
}

void THistogramDialog1::PrintButtonClick() {
    if (printer_)
        printer_(*this);
    else
        TReportProject::RunHistogramReport(this, ReportData());
}
