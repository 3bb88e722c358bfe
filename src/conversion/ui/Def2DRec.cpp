/*
 * Edits the offsets and ranges of a pitch and roll reconversion. ShowState loads both blocks,
 * keeps the state in base_ and clears Confirmed, so it must precede each opening; State() reads
 * the blocks back over base_.
 */
#include "conversion/ui/Def2DRec.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TD2DRForm::TD2DRForm(QWidget* mainForm) : TMasterForm(mainForm, DefinitionFormFlags) {
    setObjectName(QStringLiteral("D2DRForm"));
    auto* layout = new QVBoxLayout(this);
    Offsets = new TAxisOffsetBox(QStringLiteral("Offset adjustment (m°)"), this);
    Offsets->SetAxes(2);
    layout->addWidget(Offsets);
    Range = new TAxisRangeBox(QStringLiteral("New P&R Range Values "),
                              {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")}, this);
    // Three labels are given above, but two rows are asked for.
    Range->SetRows(2);
    layout->addWidget(Range);
    layout->addLayout(AddOkCancelRow(this, OKBtn, CancelBtn));
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        Confirmed = true;
        done(mrOk);
    });
}

void TD2DRForm::ShowState(const T2DReconvertState& State) {
    base_ = State;
    Confirmed = false;
    // The window title and the first axis title vary with the state, so they are set at each
    // opening.
    setWindowTitle(State.Caption);
    Offsets->Axes[0].Box->setTitle(State.FirstAxis);
    Offsets->ShowState(State.Offsets);
    Range->ShowState(State.Range);
    adjustSize();
}

T2DReconvertState TD2DRForm::State() const {
    T2DReconvertState s = base_;
    s.Offsets = Offsets->State();
    s.Range = Range->State();
    return s;
}

void TD2DRForm::showEvent(QShowEvent* Event) {
    TMasterForm::showEvent(Event);
    // OnShown waits for the event loop, so it runs after this handler has returned.
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
}
