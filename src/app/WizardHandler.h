#pragma once
// A wizard: a titled, fixed list of steps run in order in a panel at the left of the main window.
// A step's result 0 stops the wizard, 1 goes on, anything else runs the same step again. The
// Wizards menu's rules are here too, without widgets.
#include "app/WizardSteps.h"
#include "core/LoggerType.h"

#include <QString>
#include <QStringList>
#include <vector>

// The panel the steps are shown in.
class IWizardView {
public:
    virtual ~IWizardView() = default;
    // Rebuilds the step labels from scratch and shows the panel.
    virtual void ShowWizard(const QString& Title, const QStringList& Captions) = 0;
    // Step Index bold and opaque; the one before it back to normal.
    virtual void HighlightStep(int Index) = 0;
    virtual void HideWizard() = 0;
};
// The main window registers its panel; without one wizards run without showing their steps.
void SetWizardView(IWizardView* View);

class TWizardHandler {
public:
    TWizardHandler(const QString& MenuItem, std::vector<TWizardStep> Steps, const QString& Title);
    void SetTitle(const QString& Title) { title_ = Title; }
    const QString& Title() const { return title_; }
    const QString& MenuItem() const { return menuItem_; }
    QString GetStepCaption(int Index) const;
    int StepCount() const { return static_cast<int>(steps_.size()); }

    // Runs the steps (mode -1, an empty scratch text). A step that throws ends the wizard with
    // its text in an error box captioned with the program's title and in the log; the result is
    // then false. In every case the panel is hidden and BatteryLifeEditing cleared.
    bool Run();

private:
    QString menuItem_;
    std::vector<TWizardStep> steps_;
    QString title_;
};

// Wizards menu (opening it): each item's caption and whether it is shown.
struct TWizardsMenuInput {
    TLoggerType Model = KvoBrivoNr;
    bool Online = false;
    bool Production = false;
};
struct TWizardsMenuItem {
    QString Name;
    QString Caption;
    bool Visible = true;
};
std::vector<TWizardsMenuItem> Wizards1Click(const TWizardsMenuInput& In);
