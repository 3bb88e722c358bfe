#pragma once
// "Single spike correction": the box the channel reconvert dialogs embed to show and edit one
// spike record. The entry rules are SpikeTimeSeconds and SpikeLimit.
#include "conversion/SingleSpikeCorrection.h"

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class TSingleSpikeCorrectionComponent2 : public QGroupBox {
    Q_OBJECT
public:
    explicit TSingleSpikeCorrectionComponent2(QWidget* parent = nullptr);

    // Remembers R and shows it (time in seconds, "sec" selected); without R the box hides.
    void ShowRecord(TSpikeRecord* R);
    // Stores the box into the remembered record; an invalid time or limit disables it.
    void ReadRecord();
    // Checks one edit (or the time again when the unit changes): an invalid entry turns dark
    // red with white text.
    void EditChange(QLineEdit* Edit);

    bool TimeInvalid() const { return timeInvalid_; }
    bool LimitInvalid() const { return limitInvalid_; }

private:
    TSpikeRecord* record_ = nullptr;
    QCheckBox* UseBox = nullptr;
    QCheckBox* SlopeBox = nullptr;
    QLabel* TimeLbl = nullptr;
    QLabel* LimitLbl = nullptr;
    QLineEdit* TimeEdit = nullptr;
    QLineEdit* LimitEdit = nullptr;
    QComboBox* UnitBox = nullptr;
    bool timeInvalid_ = false;
    bool limitInvalid_ = false;
};
