/*
 * Runs a modal calculator in which one of time, temperature and PU is the result and the other two
 * are inputs. The radio buttons choose the result: CrgClick locks and blanks its field, CalcClick
 * fills it through CalculatePu, and a change to an input blanks it again. The radio ids 0 to 2,
 * the field order Time, Temp, PU and the TPuResult values must agree. ShowPUCalculator reuses one
 * form, so entries last from one opening to the next.
 */
#include "conversion/ui/CalcForm.h"

#include "conversion/PuCalculator.h"
#include "core/VornMessage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <memory>

// A field of the calculator that can show no value (the result before Calc); its value stays
// and shows again once it is an input.
class TPuField : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    // QSpinBox does not rewrite its text when blank_ changes, so the text is set here by hand.
    void SetBlank(bool Blank) {
        blank_ = Blank;
        lineEdit()->setText(textFromValue(value()));
    }

protected:
    // Overridden so that the text also stays empty when QSpinBox redraws it itself, as after
    // setValue.
    QString textFromValue(int Value) const override {
        return blank_ ? QString() : QSpinBox::textFromValue(Value);
    }

private:
    bool blank_ = false;
};

TCalcForm::TCalcForm(QWidget* parent) : TMasterForm(parent) {
    setObjectName(QStringLiteral("CalcForm"));
    setWindowTitle(PuCalculatorCaption);
    auto* layout = new QVBoxLayout(this);

    auto* box = new QGroupBox(QStringLiteral("Select Result Parameter"), this);
    box->setObjectName(QStringLiteral("Crg"));
    auto* boxLayout = new QVBoxLayout(box);
    Crg = new QButtonGroup(this);
    const QString items[] = {QStringLiteral("Time duration (minutes)"),
                             QStringLiteral("Temperature setpoint (°C)"),
                             QStringLiteral("Pasteurisation Units (PU)")};
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(items[i], box);
        item->setObjectName(QStringLiteral("Crg%1").arg(i));
        Crg->addButton(item, i);
        boxLayout->addWidget(item);
    }
    layout->addWidget(box);

    auto* grid = new QGridLayout;
    const auto spin = [this, grid](int row, const QString& label, const char* name, int value) {
        auto* s = new TPuField(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(PuFieldMin, PuFieldMax);
        s->setValue(value);
        auto* l = new QLabel(label, this);
        l->setBuddy(s);
        grid->addWidget(l, row, 0);
        grid->addWidget(s, row, 1);
        return s;
    };
    Time = spin(0, QStringLiteral("Time duration (minutes)"), "Time", 50);
    Temp = spin(1, QStringLiteral("Temperature setpoint (°C)"), "Temp", 60);
    PU = spin(2, QStringLiteral("Pasteurisation Units (PU)"), "PU", 17);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    CalcBtn = new QPushButton(QStringLiteral("Calc"), this);
    CalcBtn->setObjectName(QStringLiteral("CalcBtn"));
    CalcBtn->setDefault(true);
    OkBtn = new QPushButton(QStringLiteral("Exit"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    buttons->addStretch();
    buttons->addWidget(CalcBtn);
    buttons->addWidget(OkBtn);
    layout->addLayout(buttons);

    Crg->button(int(TPuResult::Pu))->setChecked(true);
    // Called directly because setChecked does not emit idClicked.
    CrgClick();
    connect(Crg, &QButtonGroup::idClicked, this, [this] { CrgClick(); });
    // Only a changed input makes the result stale, so the setValue on the result field in
    // CalcClick has no effect here.
    for (TPuField* field : {Time, Temp, PU})
        connect(field, &QSpinBox::valueChanged, this, [this, field] {
            if (TPuField* result = ResultField(); result && field != result)
                result->SetBlank(true);
        });
    connect(CalcBtn, &QPushButton::clicked, this, [this] { CalcClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { done(mrOk); });
}

// With Temp selected, which is 1: fields[1] receives c.Field, and c.Exact goes into the warning if
// c.Outside is set.
void TCalcForm::CalcClick() {
    const int which = Crg->checkedId();
    if (which < 0)
        return;
    const TPuCalculation c = CalculatePu(TPuResult(which), Time->value(), Temp->value(), PU->value());
    TPuField* fields[] = {Time, Temp, PU};
    fields[which]->setValue(c.Field);
    // Until this call textFromValue returns an empty text, so the number just set would stay
    // hidden.
    fields[which]->SetBlank(false);
    if (c.Outside)
        VornMessageBox(PuOutsideText(c.Exact), PuCalculatorCaption, MB_OK | MB_ICONWARNING);
}

// Switching the result from PU to Time shows PU's stored number again, as an input, and blanks
// Time, whose number also stays stored.
void TCalcForm::CrgClick() {
    const int which = Crg->checkedId();
    TPuField* fields[] = {Time, Temp, PU};
    for (int i = 0; i < 3; ++i) {
        const bool result = i == which;
        fields[i]->setReadOnly(result);
        fields[i]->SetBlank(result);
        QPalette p = fields[i]->palette();
        // The inputs take the application's text colour, which undoes the red of a former result.
        p.setColor(QPalette::Text, result ? QColor(Qt::red) : QApplication::palette().color(QPalette::Text));
        fields[i]->setPalette(p);
    }
}

// Null while no button is checked; the valueChanged handler tests for that.
TPuField* TCalcForm::ResultField() const {
    TPuField* fields[] = {Time, Temp, PU};
    const int which = Crg->checkedId();
    return which >= 0 && which < 3 ? fields[which] : nullptr;
}

TCalcForm& CalcForm() {
    static std::unique_ptr<TCalcForm> form;
    if (!form) {
        form = std::make_unique<TCalcForm>();
        // Qt runs this routine while the application object is being destroyed. Left to the
        // static's own destructor, the widget could outlive QApplication.
        qAddPostRoutine([] { form.reset(); });
    }
    return *form;
}

void ShowPUCalculator() {
    CalcForm().ShowModal();
}
