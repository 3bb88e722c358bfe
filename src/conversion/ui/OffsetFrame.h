#pragma once
// The offset frame of the channel conversion settings dialogs: one TOffsetRecord. The rules
// live in conversion/OffsetSettings.h; this widget copies their view to and from its controls.
#include "conversion/OffsetSettings.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;

class TOffSetFrame : public QWidget {
    Q_OBJECT
public:
    explicit TOffSetFrame(QWidget* parent = nullptr);

    // The start point is shown only by the salinity dialog.
    void ShowRecord(const TOffsetRecord& Rec, bool ShowFromPoint);
    void ReadRecord(TOffsetRecord& Rec) const;
    // The channel's group caption ("Pressure offset adjustment") and value caption
    // ("Offset adjustment value [mBAR]").
    void SetCaptions(const QString& Group, const QString& Value);
    QString GroupCaption() const;
    QString ValueCaption() const;

    void AdRbtClick();
    void ZAdRbtClick();

    TOffsetFrameView View() const;
    void Apply(const TOffsetFrameView& View);

private:
    QGroupBox* ZeroBox = nullptr;
    QRadioButton* ZAdRbt = nullptr;
    QRadioButton* AdRbt = nullptr;
    QSpinBox* ZA = nullptr;
    QGroupBox* PMGBox = nullptr;
    QRadioButton* PMSub = nullptr;
    QRadioButton* PMAdd = nullptr;
    QLabel* Label4 = nullptr;
    QSpinBox* CondOffsetFromPoint = nullptr;
    QCheckBox* CB2 = nullptr;
};
