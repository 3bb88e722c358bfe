/*
 * Shows one TLinearEstimationRecord as two check boxes in a titled group and builds a new record
 * from them on request. The widget keeps no record of its own, so the check boxes are the sole
 * store between ShowRecord and ReadRecord.
 */
#include "conversion/ui/LinearEstimationFrame.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

TLinearEstimationFrame::TLinearEstimationFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("LinearEstimationFrame"));
    auto* outer = new QVBoxLayout(this);
    // Without outer margins the group box lines up with its neighbours in the host dialog.
    outer->setContentsMargins(0, 0, 0, 0);
    OutCalRangeBox = new QGroupBox(QStringLiteral("Linear estimation outside calibration range"), this);
    OutCalRangeBox->setObjectName(QStringLiteral("OutCalRangeBox"));
    outer->addWidget(OutCalRangeBox);

    COCR = new QCheckBox(QStringLiteral("Use linear estimation outside calibration "), OutCalRangeBox);
    COCR->setObjectName(QStringLiteral("COCR"));
    COCR->setChecked(true);
    UCOCRNt = new QCheckBox(QStringLiteral("Use at next data retrieval for this recorder"), OutCalRangeBox);
    UCOCRNt->setObjectName(QStringLiteral("UCOCRNt"));
    UCOCRNt->setChecked(true);
    auto* note =
        new QLabel(QStringLiteral("Note: This overrides OOR  correction definition"), OutCalRangeBox);

    auto* box = new QVBoxLayout(OutCalRangeBox);
    box->addWidget(COCR);
    box->addWidget(UCOCRNt);
    box->addWidget(note);
}

void TLinearEstimationFrame::ShowRecord(const TLinearEstimationRecord& Rec) {
    COCR->setChecked(Rec.On);
    UCOCRNt->setChecked(Rec.AtRetrieve);
}

TLinearEstimationRecord TLinearEstimationFrame::ReadRecord() const {
    // The values are matched by position, so reordering the record's fields would swap the two
    // settings without a compile error.
    return {COCR->isChecked(), UCOCRNt->isChecked()};
}
