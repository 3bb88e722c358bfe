#pragma once
// Widgets the channel reconvert definitions share: the linear adjustment group and the numeric
// edit. Their rules are conversion/ReconvertBlocks.h.
#include "conversion/ReconvertBlocks.h"
#include "core/ui/MasterForm.h"

#include <QGroupBox>
#include <QLineEdit>
#include <array>
#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

// "Linear adjustment": LadRbt, LdRbt, the sign group LMGBox (LMSub, LMAdd), LAV and LAT.
class TLinearAdjustBox : public QGroupBox {
    Q_OBJECT
public:
    // ValueCaption: "Linear adjustment value (mBAR)" ...; ValueMax: LAV's upper bound.
    TLinearAdjustBox(const QString& ValueCaption, int ValueMax, QWidget* parent = nullptr);
    void ShowState(const TLinearAdjustState& State);
    TLinearAdjustState State() const;

    QRadioButton* LadRbt = nullptr;
    QRadioButton* LdRbt = nullptr;
    QGroupBox* LMGBox = nullptr;
    QRadioButton* LMSub = nullptr;
    QRadioButton* LMAdd = nullptr;
    QSpinBox* LAV = nullptr;
    QSpinBox* LAT = nullptr;

private:
    void enableInputs(bool On);
};

// The angle offset group: Aadj "No angle offset adjustment", the AtRetrieve box and per axis a
// group with the field (XOV, YOV, ZOV) and "Add" / "Subtract". While Aadj is checked everything
// else is hidden.
class TAxisOffsetBox : public QGroupBox {
    Q_OBJECT
public:
    // FieldCaption: "Offset adjustment (m°)", or "(°)" for the compass heading.
    TAxisOffsetBox(const QString& FieldCaption, QWidget* parent = nullptr);
    void ShowState(const TAxisOffsetState& State);
    TAxisOffsetState State() const;

    struct TAxis {
        QGroupBox* Box = nullptr;
        QSpinBox* Field = nullptr;
        QRadioButton* Add = nullptr;
        QRadioButton* Subtract = nullptr;
    };
    QCheckBox* Aadj = nullptr;
    QCheckBox* AtRetrieve = nullptr;
    std::array<TAxis, 3> Axes; // XOV, YOV, ZOV

    // Axis groups shown (1..3); the others stay hidden.
    void SetAxes(size_t Count) { axes_ = Count; showInputs(); }

private:
    void showInputs();
    TAxisOffsetState base_;
    size_t axes_ = 3;
};

// The range group: NewOr "No New Range", the AtRetrieve box, a row of minimum and maximum spins
// per axis and the three buttons that fill them. While NewOr is checked the rest is hidden.
class TAxisRangeBox : public QGroupBox {
    Q_OBJECT
public:
    // Names: the rows' object-name letters ("X", "Y", "Z" or "X", "Y", "W").
    TAxisRangeBox(const QString& Caption, const std::array<QString, 3>& Names, QWidget* parent = nullptr);
    void ShowState(const TAxisRangeState& State);
    TAxisRangeState State() const;

    struct TRow {
        QLabel* Label = nullptr;
        QSpinBox* Min = nullptr; // X_min ..
        QSpinBox* Max = nullptr; // X_max ..
    };
    QCheckBox* NewOr = nullptr;
    QCheckBox* AtRetrieve = nullptr;
    std::array<TRow, 3> Rows;
    QPushButton* StatBtn = nullptr;  // "Use Last Conversion Statistic values"
    QPushButton* CalibBtn = nullptr; // "Calibration values from recorder "
    QPushButton* LastBtn = nullptr;  // "Last defined values"

    // Rows shown (2 or 3); the others stay hidden.
    void SetRows(size_t Count) { rows_ = Count; showInputs(); }

private:
    void showInputs();
    void fill(const TAxisRangeValues& Values);
    TAxisRangeState base_;
    size_t rows_ = 3;
};

// An edit that takes only numbers (FilterNumberText after each change).
class TNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumberEdit(QWidget* parent = nullptr);
};

// A definition dialog's window: title and close button, no minimise or maximise.
inline constexpr Qt::WindowFlags DefinitionFormFlags = Qt::Dialog | Qt::CustomizeWindowHint |
                                                       Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                       Qt::WindowCloseButtonHint;

// The row at the foot of a definition dialog: OK (the default button, its click the form's to
// handle) and Cancel, which closes the form with mrCancel.
QHBoxLayout* AddOkCancelRow(TMasterForm* Form, QPushButton*& OKBtn, QPushButton*& CancelBtn);

// The window of a definition dialog over its form F, made on first use. F has ShowState,
// State, Confirmed (set by its OK handler), OnShown, and WriteInPlace: what the form edits in
// place (the spike record) is written only after OK, so Cancel leaves it.
template <typename F, typename State> class TDefinitionDialog : public IDefinitionDialog<State> {
public:
    explicit TDefinitionDialog(QWidget* mainForm) : mainForm_(mainForm) {}
    ~TDefinitionDialog() override {
        if (form_ && !form_->parent())
            delete form_;
    }
    TDefinitionDialog(const TDefinitionDialog&) = delete;
    TDefinitionDialog& operator=(const TDefinitionDialog&) = delete;

    bool Execute(State& S) override {
        if (!form_)
            form_ = new F(mainForm_);
        form_->OnShown = OnShown;
        form_->ShowState(S);
        form_->ShowModal();
        if (!form_->Confirmed)
            return false;
        S = form_->State();
        form_->WriteInPlace();
        return true;
    }
    F* Form() const { return form_; }
    std::function<void(F&)> OnShown;

private:
    QWidget* mainForm_ = nullptr;
    F* form_ = nullptr;
};
