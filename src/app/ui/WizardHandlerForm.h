#pragma once
// The wizard's panel at the left of the main window: the title, a picture, and one label per
// step, the current one bold.
#include "app/WizardHandler.h"

#include <QDockWidget>
#include <vector>

class QLabel;
class QMainWindow;
class QScrollArea;
class QVBoxLayout;

class TWizardHandlerForm : public QDockWidget, public IWizardView {
    Q_OBJECT
public:
    explicit TWizardHandlerForm(QMainWindow* MainWindow);

    void ShowWizard(const QString& Title, const QStringList& Captions) override;
    void HighlightStep(int Index) override;
    void HideWizard() override;

    QWidget* WizardPnl;
    QWidget* TitlePnl;
    QLabel* TitleLbl;
    QLabel* WizardImg;
    QWidget* FillerPnl;
    QScrollArea* StepPnl;
    const std::vector<QLabel*>& StepLabels() const { return labels_; }

private:
    void setHighlighted(QLabel* Label, bool On);
    QWidget* steps_;
    QVBoxLayout* stepsLayout_;
    std::vector<QLabel*> labels_;
};
