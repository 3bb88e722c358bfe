/*
 * Adds per-row primary/secondary settings and some general options to the interval dialog, with
 * clicks passed on to the logic.
 */
#pragma once
// The primary/secondary multiple-interval dialog.
#include "sequence/DefDNMSTdPs.h"
#include "sequence/ui/DefDMN.h"

class TDefDNMSTdPsForm : public TDefDMNForm {
    Q_OBJECT
public:
    TDefDNMSTdPsForm();
    static bool Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime);

    // Slot k - 1 belongs to row k, as in the inherited arrays.
    std::array<QComboBox*, 7> PS{};
    std::array<QSpinBox*, 7> SC{};
    std::array<QCheckBox*, 7> Sb{};
    std::array<QCheckBox*, 7> B{};
    QLabel* Label32;
    QLabel* AGLabel;
    QLabel* HeartFiltLb;
    QComboBox* HeartFiltVal;
    QCheckBox* minCross;
    QCheckBox* ExtraMeasChbox;

protected:
    void ToControls() override;
    void FromControls() override;

private:
    // The cast relies on the constructor creating a TDefDNMSTdPs.
    TDefDNMSTdPs& ps() const { return static_cast<TDefDNMSTdPs&>(logic()); }
    // K counts rows from 1.
    void handle(void (TDefDNMSTdPs::*Handler)(int), int K);
};
