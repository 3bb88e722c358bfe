#pragma once
// "Communication parameters": the timing of the command layer. The power-cycle models use the
// variant with the interrupt pulse (TMRLCPForm, link/ui/MrlComPar.h).
#include "core/ui/MasterForm.h"
#include "link/ComSettings.h"

class QLabel;
class QSlider;
class QSpinBox;

class TCPForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TCPForm(QWidget* parent = nullptr) : TCPForm(TComParKind::Standard, parent) {}
    ~TCPForm() override;

    TComParKind Kind() const { return kind_; }
    void Load(const TComParValues& Values);
    TComParValues Values() const;

    // Copies the variables in, shows the form and on OK stores the values: true.
    bool Execute();

    // "Default"
    void DButClick();

protected:
    TCPForm(TComParKind Kind, QWidget* parent);

private:
    QSlider* addTrackBar(const QString& name, const QString& label, const TControlRange& range, int unitMs);
    QSpinBox* addSpinEdit(const QString& name, const QString& label, const TControlRange& range);

    TComParKind kind_;
    QSlider* NCP = nullptr;
    QSlider* CPD = nullptr;
    QSlider* CPTout = nullptr;
    QSlider* F0D = nullptr;
    QSpinBox* POD = nullptr;
    QSpinBox* IPL = nullptr;
    QSpinBox* IWT = nullptr;
};

// The kept form of the standard dialog.
TCPForm& CPForm();
bool EditCommunicationParameters();
