#pragma once
// "Communication parameters" for the power-cycle models: the standard controls (the prompt delay
// down to 0) plus the interrupt pulse and wake-up delay.
#include "link/ui/ComPar.h"

class TMRLCPForm : public TCPForm {
    Q_OBJECT
public:
    explicit TMRLCPForm(QWidget* parent = nullptr) : TCPForm(TComParKind::Mrl, parent) {}
};

TMRLCPForm& MRLCPForm();
bool EditMrlCommunicationParameters();
