/*
 * Declares a dialog editing a TDefNMSL, plus a plain struct of widget pointers that knows how to
 * create, fill and read itself.
 */
#pragma once
// The logic-level single-interval dialog, and the logic-level controls both logic dialogs share.
#include "sequence/DefNMSL.h"
#include "sequence/ui/NmsBase.h"

#include <QObject>

class QCheckBox;
class QGroupBox;
class QLabel;
class QSpinBox;
class QVBoxLayout;

// "Change logic level" and the group it shows.
struct TLogicLevelWidgets {
    QCheckBox* ChangeLevel = nullptr;
    QGroupBox* LevelBox = nullptr;
    QLabel* LevelLabel = nullptr;
    QSpinBox* LevelSpin = nullptr;
    QLabel* AddLabel = nullptr;
    QLabel* FPLabel = nullptr;
    QLabel* FactoryLabel = nullptr;

    // Call once before Show or Read, which use the pointers without a null check. The widgets
    // belong to their Qt parents, not to this struct.
    void Build(QWidget* Parent, QVBoxLayout* Layout);
    void Show(const TLogicLevelControls& Value);
    void Read(TLogicLevelControls& Value) const;
};

class TDefNMSLForm : public TNmsBaseForm {
    Q_OBJECT
public:
    TDefNMSLForm();
    static bool Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime);

    QSpinBox *HSpin, *MSpin, *SSpin;
    TLogicLevelWidgets Level;

protected:
    void ToControls() override;
    void FromControls() override;

private:
    // The unchecked cast holds because the constructor creates a TDefNMSL.
    TDefNMSL& nmsl() const { return static_cast<TDefNMSL&>(logic()); }
};
