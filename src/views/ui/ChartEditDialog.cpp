/*
 * Edits a private copy of a chart's titles, series and axes, so the caller's data stays untouched
 * until it takes Result. One set of input fields serves the whole list of series and another the
 * axes; series_ and axis_ remember whose values the fields hold. A change of the combo box first
 * stores the fields under the old index, then loads the new entry. Result stores both shown
 * entries before it returns, as typing alone writes nothing to the copy.
 */
#include "views/ui/ChartEditDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TChartEditDialog::TChartEditDialog(const TChartEdit& Edit, QWidget* Parent) : QDialog(Parent), edit_(Edit) {
    setWindowTitle(QStringLiteral("Edit chart"));
    auto* layout = new QVBoxLayout(this);

    auto* seriesGroup = new QGroupBox(QStringLiteral("Series"), this);
    auto* seriesForm = new QFormLayout(seriesGroup);
    SeriesBox = new QComboBox(seriesGroup);
    SeriesTitle = new QLineEdit(seriesGroup);
    SeriesColor = new QPushButton(QStringLiteral("Colour..."), seriesGroup);
    SeriesVisible = new QCheckBox(QStringLiteral("Visible"), seriesGroup);
    seriesForm->addRow(QStringLiteral("Series:"), SeriesBox);
    seriesForm->addRow(QStringLiteral("Title:"), SeriesTitle);
    seriesForm->addRow(QStringLiteral("Colour:"), SeriesColor);
    seriesForm->addRow(QString(), SeriesVisible);
    layout->addWidget(seriesGroup);

    auto* axisGroup = new QGroupBox(QStringLiteral("Axis"), this);
    auto* axisForm = new QFormLayout(axisGroup);
    AxisBox = new QComboBox(axisGroup);
    AxisTitle = new QLineEdit(axisGroup);
    AxisInverted = new QCheckBox(QStringLiteral("Inverted"), axisGroup);
    axisForm->addRow(QStringLiteral("Axis:"), AxisBox);
    axisForm->addRow(QStringLiteral("Title:"), AxisTitle);
    axisForm->addRow(QString(), AxisInverted);
    layout->addWidget(axisGroup);

    auto* titleGroup = new QGroupBox(QStringLiteral("Title"), this);
    auto* titleForm = new QFormLayout(titleGroup);
    Title1 = new QLineEdit(edit_.Title1, titleGroup);
    Title2 = new QLineEdit(edit_.Title2, titleGroup);
    titleForm->addRow(QStringLiteral("Line 1:"), Title1);
    titleForm->addRow(QStringLiteral("Line 2:"), Title2);
    layout->addWidget(titleGroup);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The boxes are filled before their signals are connected: the first addItem already moves the
    // current index from -1 to 0 and would run the store and show handlers too early.
    for (std::size_t i = 0; i < edit_.SeriesList.size(); ++i)
        SeriesBox->addItem(edit_.SeriesList[i].Title.isEmpty() ? QStringLiteral("Series %1").arg(i)
                                                               : edit_.SeriesList[i].Title);
    for (std::size_t i = 0; i < edit_.Axes.size(); ++i)
        AxisBox->addItem(edit_.Axes[i].Caption.isEmpty() ? QStringLiteral("Axis %1").arg(i) : edit_.Axes[i].Caption);
    seriesGroup->setEnabled(!edit_.SeriesList.empty());
    axisGroup->setEnabled(!edit_.Axes.empty());
    // The index is 0 here, or -1 for an empty list; then nothing is loaded and the group is
    // already disabled.
    showSeries(SeriesBox->currentIndex());
    showAxis(AxisBox->currentIndex());
    connect(SeriesBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        storeSeries();
        showSeries(i);
    });
    connect(AxisBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        storeAxis();
        showAxis(i);
    });
    connect(SeriesColor, &QPushButton::clicked, this, [this] {
        // An invalid colour means the choice was cancelled, and color_ stays. A new colour reaches
        // edit_ only with the next storeSeries.
        const QColor chosen = chooser_ ? chooser_(color_) : QColorDialog::getColor(color_, this);
        if (chosen.isValid()) {
            color_ = chosen;
            paintColorButton();
        }
    });
}

void TChartEditDialog::paintColorButton() {
    SeriesColor->setStyleSheet(QStringLiteral("background-color: %1").arg(color_.name()));
}

// Writes the fields to the entry at series_, which must still be the old index when the box
// changes. Without series the index is -1 and nothing is written.
void TChartEditDialog::storeSeries() {
    if (series_ < 0 || series_ >= static_cast<int>(edit_.SeriesList.size()))
        return;
    auto& s = edit_.SeriesList[static_cast<std::size_t>(series_)];
    s.Title = SeriesTitle->text();
    s.Color = color_;
    s.Visible = SeriesVisible->isChecked();
}

// series_ is set even when Index is out of range, so that a later storeSeries cannot write to the
// former entry.
void TChartEditDialog::showSeries(int Index) {
    series_ = Index;
    if (Index < 0 || Index >= static_cast<int>(edit_.SeriesList.size()))
        return;
    const auto& s = edit_.SeriesList[static_cast<std::size_t>(Index)];
    SeriesTitle->setText(s.Title);
    color_ = s.Color;
    SeriesVisible->setChecked(s.Visible);
    paintColorButton();
}

void TChartEditDialog::storeAxis() {
    if (axis_ < 0 || axis_ >= static_cast<int>(edit_.Axes.size()))
        return;
    auto& a = edit_.Axes[static_cast<std::size_t>(axis_)];
    a.Caption = AxisTitle->text();
    a.Inverted = AxisInverted->isChecked();
}

void TChartEditDialog::showAxis(int Index) {
    axis_ = Index;
    if (Index < 0 || Index >= static_cast<int>(edit_.Axes.size()))
        return;
    AxisTitle->setText(edit_.Axes[static_cast<std::size_t>(Index)].Caption);
    AxisInverted->setChecked(edit_.Axes[static_cast<std::size_t>(Index)].Inverted);
}

// May be called more than once, since storing the same fields again changes nothing.
TChartEdit TChartEditDialog::Result() {
    storeSeries();
    storeAxis();
    edit_.Title1 = Title1->text();
    edit_.Title2 = Title2->text();
    return edit_;
}
