#pragma once
// The release position frame: latitude and longitude in degrees, minutes and seconds.
#include "sequence/NmsBase.h"

#include <QWidget>

class QSpinBox;

class TLatLongFrame : public QWidget {
    Q_OBJECT
public:
    explicit TLatLongFrame(const QString& Name, QWidget* Parent = nullptr);
    void Show(const TLatLongValue& Value);
    TLatLongValue Read() const;

    QSpinBox *DLatD, *DLatM, *DLatS, *DLonD, *DLonM, *DLonS;
};
