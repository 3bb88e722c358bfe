#pragma once
// The edition name + " - Select Recorder Type": a choice among recorder models.
#include "core/LoggerType.h"
#include "core/ui/MasterForm.h"

#include <span>

class QComboBox;

class TNewRecForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TNewRecForm(QWidget* parent = nullptr);
    ~TNewRecForm() override;

    // The allowed models of CurrentLogger.
    bool SelectType(TLoggerType& LoggerType);
    // One entry per model of Types in that order, LoggerType preselected (else the first); on OK
    // LoggerType := the chosen model, true. False without showing for an empty list.
    bool Execute(std::span<const TLoggerType> Types, TLoggerType& LoggerType);

    // Fills the form for Types; used by Execute.
    void Load(std::span<const TLoggerType> Types, TLoggerType LoggerType);
    // The model of the selected entry; false when none is selected.
    bool Selected(TLoggerType& LoggerType) const;

private:
    QComboBox* RecorderCombo = nullptr;
};

TNewRecForm& NewRecForm();
