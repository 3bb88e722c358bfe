#pragma once
// The primary/secondary sequence dialogs' logic: one per-model table of the primary choice's
// items, the counter labels and the counter rules, for the single dialog (derived from the plain
// single dialog) and, in DefDNMSTdPs, the multiple one.
#include "core/LoggerType.h"
#include "sequence/DefNMS.h"

#include <QStringList>

enum class TCounterRule {
    Odd,    // 0 or an odd number from 3
    Mod4,   // 0 or 3 modulo 4
    NotOne, // anything but 1
    None,   // 0..255
};

struct TPrimarySecondaryRow {
    QStringList Items;    // the primary choice: "normal", first channel, second channel (if any)
    QString CounterLabel; // single dialog's Label8
    TCounterRule Rule = TCounterRule::Odd;
    QString Label32; // multiple dialog's rule text; empty: hidden
};

// The row of Model; MultiDialog: models 24 and 27 take the default row there.
TPrimarySecondaryRow PrimarySecondaryRow(TLoggerType Model, bool MultiDialog);

// The ten heart-rate sampling items ("100Hz  Fish [6s]" .. "800Hz  Rodents < 300g [0.75s]").
const QStringList& HeartSamplingItems();

// Models of the heart-rate group (23, 26, 29) and the radio group (24, 27).
bool IsHeartModel(TLoggerType Model);
bool IsRfModel(TLoggerType Model);

// The single dialog's counter check: the corrected counter, or -1 when Counter passes. Primary 0
// ("normal") wants 0.
int CorrectSingleCounter(TCounterRule Rule, int Primary, int Counter, bool NotOneApplies);

// The single dialog's count for primary choice Primary and secondary counter S.
uint16_t SinglePrimarySecondaryCount(TLoggerType Model, int Primary, int S);

// The radio cycle of an interval: (hours x 60 + minutes) x the secondary counter, worked wide
// and held at the 16-bit field's largest value.
uint16_t RadioCycleMinutes(int Hours, int Minutes, int Secondary);

// A check box as the dialog shows it.
struct TOptionBox {
    bool Visible = false;
    bool Enabled = false;
    bool Checked = false;
    QString Caption;
};

class TDefNMSTDPS : public TDefNMS {
public:
    QStringList PsdefItems;
    int Psdef = 0;
    int TdSpin = 0; // 0..255
    bool TdSpinEnabled = false;
    QString Label8;
    TOptionBox SaveBuffer;
    TOptionBox HeartBlink;
    bool RFOptionsVisible = false;
    TOptionBox Blink;
    TOptionBox minCross;
    TOptionBox HeartRF;
    bool HeartFiltVisible = false;
    int HeartFiltVal = 0; // item index
    TOptionBox ExtraMeasChbox;
    bool MeasPeriodVisible = false;
    int MeasPeriodDays = 7; // 0..999
    int LevRefVal = 0;      // model 13's sonic setting, 0..102

    void SaveControls() override;
    void RestoreControls() override;
    void LoadFromNms() override;
    void StoreToNms(uint8_t Value, TDateTime& StartDateTime) override;
    void LoadTemplate(bool FromTemplate) override;
    bool ValidateOk() override;

    // Handlers of the boxes.
    void PsdefClick();
    void HeartBlinkClick(); // model 17 from firmware 5: the tilt burst needs unfiltered Acc
    void SaveBufferClick(); // model 17 from firmware 5: without unfiltered Acc no tilt burst

    // The choice and the counter within their ranges; a choice that names no item takes item 0.
    void ClampChoices();

private:
    TCounterRule rule_ = TCounterRule::Odd;
    int savedTd_ = 0;
    int savedPsdef_ = 0;
};
