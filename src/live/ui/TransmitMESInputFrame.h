#pragma once
// The count of stored MES packets the transmitter is to send, shown in a frame dialog by the
// transmitter test panel's "Transmit MES".
#include <QWidget>

class QSpinBox;

class TTransmitMESInputFrame : public QWidget {
    Q_OBJECT
public:
    explicit TTransmitMESInputFrame(QWidget* Parent = nullptr);
    QSpinBox* SpinEdit1; // 0..65535: the count goes out in 16 bits
};

// The one frame, created on the first call; kept between uses.
TTransmitMESInputFrame* GetTransmitMESInputFrame();
