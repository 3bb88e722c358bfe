/*
 * Lets the user edit out-of-range limits, with a decimal and a unit pair for each row of a
 * TOorLimitsState. TDefOorDialog::Execute drives the form: ShowState copies the state and builds
 * the row controls, ShowModal runs it, and State() supplies the result once OK is accepted. While
 * it is open, state_ is the working copy: Default, Previous and OK first pull the controls into it
 * with State(), and showRows writes it back to them. RowControls[i] belongs to state_.Rows[i], and
 * both directions rely on that pairing.
 */
#include "conversion/ui/DefOOR.h"

#include "core/VornMessage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

TDefTOORForm::TDefTOORForm(QWidget* mainForm)
    : TMasterForm(mainForm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("DefTOORForm"));
    setWindowTitle(QStringLiteral("Set Out Of Range (OOR) Parameters"));
    auto* layout = new QVBoxLayout(this);
    grid_ = new QGridLayout;
    grid_->addWidget(new QLabel(QStringLiteral("Decimal values (0-4095)"), this), 0, 1, 1, 2);
    grid_->addWidget(new QLabel(QStringLiteral("Unit values"), this), 0, 3, 1, 2);
    for (int c : {1, 3})
        grid_->addWidget(new QLabel(QStringLiteral("Min"), this), 1, c);
    for (int c : {2, 4})
        grid_->addWidget(new QLabel(QStringLiteral("Max"), this), 1, c);
    layout->addLayout(grid_);
    Heading = new QLabel(this);
    Heading->setObjectName(QStringLiteral("Heading"));
    Note = new QLabel(this);
    Note->setObjectName(QStringLiteral("Note"));
    layout->addWidget(Heading);
    layout->addWidget(Note);

    auto* buttons = new QHBoxLayout;
    auto button = [this](const char* text, const char* name) {
        auto* b = new QPushButton(QLatin1String(text), this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    DefaultBtn = button("Default", "DefaultBtn");
    PreviousBtn = button("Previous", "PreviousBtn");
    CancelBtn = button("Cancel", "CancelBtn");
    OKBtn = button("OK", "OKBtn");
    OKBtn->setDefault(true);
    for (auto* b : {DefaultBtn, PreviousBtn, CancelBtn, OKBtn})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(DefaultBtn, &QPushButton::clicked, this, &TDefTOORForm::DefaultBtnClick);
    connect(PreviousBtn, &QPushButton::clicked, this, &TDefTOORForm::PreviousBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &TDefTOORForm::OKBtnClick);
    // Confirmed stays false here, which is how Execute knows to discard the edits.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TDefTOORForm::ShowState(const TOorLimitsState& State) {
    Confirmed = false;
    state_ = State;
    // The rows follow the model; build them again for each opening.
    for (const TRowControls& rc : RowControls)
        for (QWidget* w : {static_cast<QWidget*>(rc.Label), static_cast<QWidget*>(rc.DvMin),
                           static_cast<QWidget*>(rc.DvMax), static_cast<QWidget*>(rc.UvMin),
                           static_cast<QWidget*>(rc.UvMax), static_cast<QWidget*>(rc.Range)})
            delete w;
    // The widgets are already deleted, so the old pointers must go before new rows are added.
    // Deleting a widget also takes it out of grid_.
    RowControls.clear();
    int line = 2;
    for (const TOorRow& r : state_.Rows) {
        TRowControls rc;
        auto spin = [this](int lo, int hi) {
            auto* s = new QSpinBox(this);
            s->setRange(lo, hi);
            s->setSingleStep(10);
            return s;
        };
        rc.Label = new QLabel(r.Label, this);
        // The decimal limits have the same bounds in each row, while the unit limits bring theirs
        // with the row.
        rc.DvMin = spin(OorDvMinLow, OorDvMinHigh);
        rc.DvMax = spin(OorDvMaxLow, OorDvMaxHigh);
        rc.UvMin = spin(r.UvMinLow, r.UvMinHigh);
        rc.UvMax = spin(r.UvMaxLow, r.UvMaxHigh);
        rc.Range = new QLabel(r.Range, this);
        grid_->addWidget(rc.Label, line, 0);
        grid_->addWidget(rc.DvMin, line, 1);
        grid_->addWidget(rc.DvMax, line, 2);
        grid_->addWidget(rc.UvMin, line, 3);
        grid_->addWidget(rc.UvMax, line, 4);
        grid_->addWidget(rc.Range, line, 5);
        // Sets the whole row first; the two loops below then narrow it. A visible row with
        // UvVisible but without HasDv keeps its label, unit boxes and range text and loses the
        // decimal boxes.
        for (QWidget* w : {static_cast<QWidget*>(rc.Label), static_cast<QWidget*>(rc.DvMin),
                           static_cast<QWidget*>(rc.DvMax), static_cast<QWidget*>(rc.UvMin),
                           static_cast<QWidget*>(rc.UvMax), static_cast<QWidget*>(rc.Range)})
            w->setVisible(r.Visible);
        for (QWidget* w : {static_cast<QWidget*>(rc.UvMin), static_cast<QWidget*>(rc.UvMax),
                           static_cast<QWidget*>(rc.Range)})
            w->setVisible(r.Visible && r.UvVisible);
        for (QWidget* w : {static_cast<QWidget*>(rc.DvMin), static_cast<QWidget*>(rc.DvMax)})
            w->setVisible(r.Visible && r.HasDv);
        // Hidden rows are added too, or the indexes of RowControls and state_.Rows would drift
        // apart.
        RowControls.push_back(rc);
        ++line;
    }
    Heading->setText(state_.Heading);
    Heading->setVisible(!state_.Heading.isEmpty());
    Note->setText(state_.Note);
    Note->setVisible(!state_.Note.isEmpty());
    showRows();
}

// QSpinBox clamps each value to its range, so a limit outside it is shown, and later read back, as
// the nearest bound. This holds for hidden boxes too.
void TDefTOORForm::showRows() {
    for (size_t i = 0; i < state_.Rows.size(); ++i) {
        const TOorRow& r = state_.Rows[i];
        RowControls[i].DvMin->setValue(r.DvMin);
        RowControls[i].DvMax->setValue(r.DvMax);
        RowControls[i].UvMin->setValue(r.UvMin);
        RowControls[i].UvMax->setValue(r.UvMax);
    }
}

// Builds on state_, so labels, ranges and visibility flags come back as given and only the four
// limits of each row are replaced. It needs the controls that ShowState built for the same rows.
TOorLimitsState TDefTOORForm::State() const {
    TOorLimitsState s = state_;
    for (size_t i = 0; i < s.Rows.size(); ++i) {
        const TRowControls& rc = RowControls[i];
        for (QSpinBox* spin : {rc.DvMin, rc.DvMax, rc.UvMin, rc.UvMax})
            spin->interpretText();
        s.Rows[i].DvMin = rc.DvMin->value();
        s.Rows[i].DvMax = rc.DvMax->value();
        s.Rows[i].UvMin = rc.UvMin->value();
        s.Rows[i].UvMax = rc.UvMax->value();
    }
    return s;
}

void TDefTOORForm::DefaultBtnClick() {
    // Takes in the current edits first, so that whatever SetOorDefaults leaves alone keeps what
    // the user typed.
    state_ = State();
    SetOorDefaults(state_);
    showRows();
}

void TDefTOORForm::PreviousBtnClick() {
    // As for Default, the edits are saved into state_ before the restore works on it.
    state_ = State();
    RestoreOorPrevious(state_);
    showRows();
}

void TDefTOORForm::OKBtnClick() {
    state_ = State();
    // A true result keeps the form open. The rows are rewritten first, so behind the message the
    // user sees the limits as state_ holds them after the check.
    if (ValidateOorLimits(state_)) {
        showRows();
        VornMessageBox(OorValidateText, OorValidateCaption, MB_OK | MB_ICONINFORMATION);
        return;
    }
    Confirmed = true;
    done(mrOk);
}

void TDefTOORForm::showEvent(QShowEvent* Event) {
    TMasterForm::showEvent(Event);
    // Runs OnShown from the event loop once the form is on screen, and not at all if the form is
    // destroyed before then.
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
}

// A form with a parent is left alone, because Qt deletes it together with that parent.
TDefOorDialog::~TDefOorDialog() {
    if (form_ && !form_->parent())
        delete form_;
}

// ShowState must come before ShowModal, as it resets Confirmed from the previous run. Unless OK
// was accepted, the caller's State stays untouched and the result is false.
bool TDefOorDialog::Execute(TOorLimitsState& State) {
    if (!form_)
        form_ = new TDefTDOORForm(mainForm_);
    form_->OnShown = OnShown;
    form_->ShowState(State);
    form_->ShowModal();
    if (!form_->Confirmed)
        return false;
    State = form_->State();
    return true;
}
