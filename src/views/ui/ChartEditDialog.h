#pragma once
// "Edit chart": series title, colour and visibility; axis title and inversion; the two title
// lines. No series can be added: no data column would stand behind it.
#include <QColor>
#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

struct TChartEdit {
    struct Series {
        QString Title;
        QColor Color;
        bool Visible = true;
    };
    struct Axis {
        QString Caption;
        bool Inverted = false;
    };
    std::vector<Series> SeriesList;
    std::vector<Axis> Axes;
    QString Title1;
    QString Title2;
};

class TChartEditDialog : public QDialog {
    Q_OBJECT
public:
    TChartEditDialog(const TChartEdit& Edit, QWidget* Parent = nullptr);
    // What the dialog holds now (the edits of the shown series and axis included).
    TChartEdit Result();

    // Tests replace the colour dialog (it returns the colour chosen, an invalid one on Cancel).
    void SetColorChooser(std::function<QColor(const QColor&)> Chooser) { chooser_ = std::move(Chooser); }

    QComboBox* SeriesBox = nullptr;
    QLineEdit* SeriesTitle = nullptr;
    QPushButton* SeriesColor = nullptr;
    QCheckBox* SeriesVisible = nullptr;
    QComboBox* AxisBox = nullptr;
    QLineEdit* AxisTitle = nullptr;
    QCheckBox* AxisInverted = nullptr;
    QLineEdit* Title1 = nullptr;
    QLineEdit* Title2 = nullptr;

private:
    void storeSeries();
    void showSeries(int Index);
    void storeAxis();
    void showAxis(int Index);
    void paintColorButton();

    TChartEdit edit_;
    int series_ = -1;
    int axis_ = -1;
    QColor color_;
    std::function<QColor(const QColor&)> chooser_;
};
