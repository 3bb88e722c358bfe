#pragma once
// The multiple-interval dialog of the plain models (with the order of the interval types).
#include "sequence/DefDMN.h"
#include "sequence/ui/NmsBase.h"

#include <array>

class QComboBox;
class QGridLayout;
class QLabel;
class QSpinBox;

class TDefDMNForm : public TNmsBaseForm {
    Q_OBJECT
public:
    TDefDMNForm();
    static bool Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime);

    std::array<QSpinBox*, 14> IntervalSpn{}; // Interval1Spn .. Interval14Spn
    QGroupBox* IntervalTypesBox;
    // Row k: Hk, Mk, Sk, Nk spins, Burstk combo, Blinkk box.
    std::array<QSpinBox*, 7> H{}, M{}, S{}, N{};
    std::array<QComboBox*, 7> Burst{};
    std::array<QCheckBox*, 7> BlinkBox{};
    QLabel* SecondsLabel;
    QLabel* BurstLabel;
    QLabel* BlinkLabel;

protected:
    TDefDMNForm(const QString& Name, std::unique_ptr<TDefDMN> Logic);
    void ToControls() override;
    void FromControls() override;
    TDefDMN& dmn() const { return static_cast<TDefDMN&>(logic()); }
    QGridLayout* rowsGrid() const { return rows_; }

private:
    void build();
    QGridLayout* rows_ = nullptr;
};
