#pragma once
// "Communication Definition": the port and its power state. Also the helpers the communication
// dialogs share: each is created on first use and kept until the application ends, and shows
// centred on the main form.
#include "core/ui/MasterForm.h"
#include "link/ComSettings.h"

#include <QCoreApplication>
#include <QString>
#include <memory>

class QButtonGroup;
class QGridLayout;
class QLineEdit;
class QRadioButton;

// Centres the form on the application's active window (the main form), if there is one.
void CenterOnMainForm(QWidget& Form);

// The kept instance of a dialog: made on first use, destroyed with the application (before its
// widgets are torn down).
template <typename T> T& KeptForm() {
    static std::unique_ptr<T> form;
    if (!form) {
        form = std::make_unique<T>();
        qAddPostRoutine([] { form.reset(); });
    }
    return *form;
}

class TComForm : public TMasterForm {
    Q_OBJECT
public:
    explicit TComForm(QWidget* parent = nullptr);
    ~TComForm() override;

    // Shows the ports and the power state; on OK stores the choice and returns true. The caller
    // opens and powers the port, or closes it, accordingly.
    bool Execute(bool& PowerOn, QString& PortNumber);
    // The same over a prepared list (tests, callers with their own probe).
    bool Execute(const TComDefState& Initial, bool& PowerOn, QString& PortNumber);

    void Load(const TComDefState& State);
    TComDefState State() const;

private:
    QRadioButton* RbPON = nullptr;
    QRadioButton* RbPOFF = nullptr;
    QGridLayout* portGrid_ = nullptr;
    QButtonGroup* AvailablePorts = nullptr;
    QLineEdit* typedPath_ = nullptr;
    TComDefState loaded_;
};

TComForm& ComForm();
