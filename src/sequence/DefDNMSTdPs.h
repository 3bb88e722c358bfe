#pragma once
// The primary/secondary multiple-interval dialog: per row the primary choice, the secondary
// counter and two option boxes, on top of the plain multiple dialog.
#include "sequence/DefDMN.h"
#include "sequence/DefNMSTDPS.h"

// The count rule of a row with secondary counter C (after its own correction) and interval
// seconds S: with C, N is rounded down to a multiple of lcm(C, m), or up to it when smaller, m
// being the counts that make whole minutes (60 / gcd(S, 60), 1 without seconds); without C,
// ZeroMultiple (2 for the odd rule, 4 for model 22, 0 none) rounds N up to a multiple of
// lcm(ZeroMultiple, m), or to the largest one within 65535. The result always passes again.
int CorrectCountForCounter(int S, int C, int N, int ZeroMultiple);

// The multiple dialog's counter correction for primary choice P (-1: C passes).
int CorrectMultipleCounter(TCounterRule Rule, int C);

class TDefDNMSTdPs : public TDefDMN {
public:
    QStringList PSItems;
    std::array<int, 7> PS{}; // PS1..PS7
    std::array<int, 7> SC{}; // SC1..SC7, 0..255
    std::array<bool, 7> SCEnabled{};
    std::array<TOptionBox, 7> Sb{}; // Sb1..Sb7
    std::array<TOptionBox, 7> B{};  // B1..B7
    QString Label32;
    bool Label32Visible = false;
    QString AGLabel;
    bool AGLabelVisible = false;
    int GroupWidth = 617;
    bool HeartFiltVisible = false;
    int HeartFiltVal = 0;
    TOptionBox minCross;
    TOptionBox ExtraMeasChbox;

    void SaveControls() override;
    void RestoreControls() override;
    void LoadFromNms() override;
    void StoreToNms(uint8_t Value, TDateTime& StartDateTime) override;
    void LoadTemplate(bool FromTemplate) override;
    bool ValidateOk() override;
    void CancelEdit() override;

    void PSClick(int K); // K = 1..7
    void SbClick(int K); // model 17 from firmware 5: without unfiltered Acc no tilt burst
    void BClick(int K);  // model 17 from firmware 5: the tilt burst needs unfiltered Acc

    void ClampChoices();

private:
    TCounterRule rule_ = TCounterRule::Odd;
    std::array<uint16_t, 7> backupPrimary_{};
    std::array<int, 7> savedSC_{};
    std::array<int, 7> savedPS_{};
};
