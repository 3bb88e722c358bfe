/*
 * Declares the widget for one such record; its check boxes are private, so a host dialog exchanges
 * values through ShowRecord and ReadRecord.
 */
#pragma once
// The frame "Linear estimation outside calibration range": one TLinearEstimationRecord.
#include "conversion/LinearEstimationSettings.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;

class TLinearEstimationFrame : public QWidget {
    Q_OBJECT
public:
    explicit TLinearEstimationFrame(QWidget* parent = nullptr);

    void ShowRecord(const TLinearEstimationRecord& Rec);
    TLinearEstimationRecord ReadRecord() const;

private:
    QGroupBox* OutCalRangeBox = nullptr;
    QCheckBox* COCR = nullptr;
    QCheckBox* UCOCRNt = nullptr;
};
