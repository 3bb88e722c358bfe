#pragma once
// The com-box wizard: one step that walks the serial ports asking whether the box (or, for the
// cable model, the cable) answered on each.
#include "app/WizardHandler.h"
#include "core/LoggerType.h"

#include <functional>
#include <memory>

inline const QString ComBoxWizardName = QStringLiteral("Wizard_ComBoxConnection");

// Title and step: "Com Box Connection" / "Check Yellow Light", for model 0 "Cable Connection" /
// "Check Cable". Search is the port search; true goes on, false ends the wizard.
std::unique_ptr<TWizardHandler> CreateComBoxWizard(const QString& MenuItem, TLoggerType Model,
                                                   std::function<bool()> Search);
