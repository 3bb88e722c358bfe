/*
 * Shows a wizard's progress in a fixed panel docked at the left of the main window. The
 * constructor builds the frame once and leaves it hidden; ShowWizard fills in the title and one
 * label per caption and shows it, HighlightStep moves the mark from label to label, and HideWizard
 * only hides, so the labels stay until the next ShowWizard.
 */
#include "app/ui/WizardHandlerForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int PanelWidth = 209;
const QColor Cream(255, 251, 240);
const QColor SkyBlue(166, 202, 240);
const QColor Silver(192, 192, 192);

// A plain child widget does not paint its palette's window colour unless auto-fill is on, so both
// settings are needed.
void paint(QWidget* W, const QColor& C) {
    QPalette p = W->palette();
    p.setColor(QPalette::Window, C);
    W->setPalette(p);
    W->setAutoFillBackground(true);
}

} // namespace

TWizardHandlerForm::TWizardHandlerForm(QMainWindow* MainWindow) : QDockWidget(MainWindow) {
    setObjectName(QStringLiteral("WizardHandlerForm"));
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    setTitleBarWidget(new QWidget(this)); // no title bar: a plain panel
    WizardPnl = new QWidget(this);
    WizardPnl->setObjectName(QStringLiteral("WizardPnl"));
    WizardPnl->setFixedWidth(PanelWidth);
    auto* layout = new QVBoxLayout(WizardPnl);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TitlePnl = new QWidget(WizardPnl);
    TitlePnl->setObjectName(QStringLiteral("TitlePnl"));
    TitlePnl->setFixedHeight(64);
    paint(TitlePnl, Cream);
    auto* title = new QHBoxLayout(TitlePnl);
    TitleLbl = new QLabel(TitlePnl);
    TitleLbl->setObjectName(QStringLiteral("TitleLbl"));
    TitleLbl->setAlignment(Qt::AlignCenter);
    TitleLbl->setWordWrap(true);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(19);
    TitleLbl->setFont(f);
    WizardImg = new QLabel(TitlePnl);
    WizardImg->setObjectName(QStringLiteral("WizardImg"));
    WizardImg->setFixedSize(48, 48);
    title->addWidget(TitleLbl, 1);
    title->addWidget(WizardImg);
    layout->addWidget(TitlePnl);

    FillerPnl = new QWidget(WizardPnl);
    FillerPnl->setObjectName(QStringLiteral("FillerPnl"));
    FillerPnl->setFixedHeight(17);
    paint(FillerPnl, SkyBlue);
    layout->addWidget(FillerPnl);

    StepPnl = new QScrollArea(WizardPnl);
    StepPnl->setObjectName(QStringLiteral("StepPnl"));
    StepPnl->setWidgetResizable(true);
    StepPnl->setFrameShape(QFrame::NoFrame);
    // Created without a parent; StepPnl takes ownership in setWidget below.
    steps_ = new QWidget;
    paint(steps_, SkyBlue);
    stepsLayout_ = new QVBoxLayout(steps_);
    stepsLayout_->setContentsMargins(0, 0, 0, 0);
    stepsLayout_->setSpacing(1);
    // Keeps a short list of steps at the top instead of spreading it over the height.
    stepsLayout_->setAlignment(Qt::AlignTop);
    StepPnl->setWidget(steps_);
    layout->addWidget(StepPnl, 1);

    setWidget(WizardPnl);
    MainWindow->addDockWidget(Qt::LeftDockWidgetArea, this);
    hide();
}

void TWizardHandlerForm::ShowWizard(const QString& Title, const QStringList& Captions) {
    // A deleted label leaves its parent and layout by itself, but labels_ must be cleared as well,
    // or HighlightStep would reach freed labels.
    for (QLabel* l : labels_)
        delete l;
    labels_.clear();
    for (const QString& caption : Captions) {
        auto* label = new QLabel(caption, steps_);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        label->setMinimumHeight(25);
        // The silver is set in advance and stays unseen; setHighlighted only switches the filling
        // on and off.
        QPalette p = label->palette();
        p.setColor(QPalette::Window, Silver);
        label->setPalette(p);
        label->setAutoFillBackground(false); // transparent until highlighted
        stepsLayout_->addWidget(label);
        labels_.push_back(label);
    }
    TitleLbl->setText(Title);
    show();
}

void TWizardHandlerForm::setHighlighted(QLabel* Label, bool On) {
    QFont f = Label->font();
    f.setBold(On);
    Label->setFont(f);
    Label->setAutoFillBackground(On);
}

// Clears only the label just before Index, so steps are to be highlighted in ascending order
// without gaps: Index 2 marks the third label and unmarks the second, Index 0 unmarks none. An
// index outside the list is ignored.
void TWizardHandlerForm::HighlightStep(int Index) {
    if (Index < 0 || static_cast<std::size_t>(Index) >= labels_.size())
        return;
    setHighlighted(labels_[static_cast<std::size_t>(Index)], true);
    if (Index > 0)
        setHighlighted(labels_[static_cast<std::size_t>(Index - 1)], false);
}

void TWizardHandlerForm::HideWizard() { hide(); }
