/*
 * Shows a running data retrieval: step lines, a progress bar, the block counters and a Cancel
 * button. The worker's side drives it through the IRDWindow methods, with the lines held in
 * progress_ and the modal result in result_. Clear prepares the reused window for the next run,
 * and SetProgressMax has to precede SetProgressPosition because positions are cut to the current
 * maximum. Cancel and Escape abort the pending delay without closing the window.
 */
#include "operations/ui/RDForm.h"

#include "core/ShellWindow.h"
#include "link/Delay.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// The flags leave out the close button, so the title bar offers no way round the worker's result.
TRDform::TRDform(QWidget* mainForm)
    : TMasterForm(mainForm, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("RDform"));
    setWindowTitle(QStringLiteral("Retrieve Data from Recorder"));

    auto* layout = new QVBoxLayout(this);
    RDG = progress_.CreateMemo(this, QStringLiteral("RDG"), 380, 220);
    layout->addWidget(RDG);

    RDProgress = new QProgressBar(this);
    RDProgress->setObjectName(QStringLiteral("RDProgress"));
    // A range of 0 to 0 makes Qt show a busy indicator, which suits the time before the total is
    // known.
    RDProgress->setRange(0, 0);
    RDProgress->setValue(0);
    layout->addWidget(RDProgress);

    // Gives captions and counters alike an object name; the counters start empty.
    auto caption = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    L1 = caption("L1", QStringLiteral("Bytes received:"));
    L2 = caption("L2", QStringLiteral("of"));
    L3 = caption("L3", QStringLiteral("Packs received:"));
    L4 = caption("L4", QStringLiteral("of"));
    L5 = caption("L5", QStringLiteral("Resent packs:"));
    L6 = caption("L6", QStringLiteral("Time (min:sec):"));
    L7 = caption("L7", QStringLiteral("of"));
    L8 = caption("L8", QStringLiteral("Receive errors:"));
    RByteTxt = caption("RByteTxt", QString());
    TByteTxt = caption("TByteTxt", QString());
    RPacksTxt = caption("RPacksTxt", QString());
    TpacksTxt = caption("TpacksTxt", QString());
    ResentPacksTxt = caption("ResentPacksTxt", QString());
    RTimeTxt = caption("RTimeTxt", QString());
    TTimetxt = caption("TTimetxt", QString());
    RErrorsTxt = caption("RErrorsTxt", QString());

    auto* stats = new QGridLayout;
    // Rows with a total read as caption, received, "of", total. Resent packs and receive errors
    // have no total and use only the first two columns.
    stats->addWidget(L1, 0, 0);
    stats->addWidget(RByteTxt, 0, 1);
    stats->addWidget(L2, 0, 2);
    stats->addWidget(TByteTxt, 0, 3);
    stats->addWidget(L3, 1, 0);
    stats->addWidget(RPacksTxt, 1, 1);
    stats->addWidget(L4, 1, 2);
    stats->addWidget(TpacksTxt, 1, 3);
    stats->addWidget(L5, 2, 0);
    stats->addWidget(ResentPacksTxt, 2, 1);
    stats->addWidget(L6, 3, 0);
    stats->addWidget(RTimeTxt, 3, 1);
    stats->addWidget(L7, 3, 2);
    stats->addWidget(TTimetxt, 3, 3);
    stats->addWidget(L8, 4, 0);
    stats->addWidget(RErrorsTxt, 4, 1);
    layout->addLayout(stats);

    auto* buttons = new QHBoxLayout;
    RDCancelBtn = new QPushButton(QStringLiteral("Cancel data retrieval "), this);
    RDCancelBtn->setObjectName(QStringLiteral("RDCancelBtn"));
    buttons->addStretch();
    buttons->addWidget(RDCancelBtn);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(RDCancelBtn, &QPushButton::clicked, this, &TRDform::RDCancelBtnClick);
}

// Withdraws the registration made in CreateRDform, as the window is about to go.
TRDform::~TRDform() {
    UnregisterRDWindow(this);
}

// Maps the worker's label identifiers to the widgets. A value outside the listed cases gives null,
// which SetLabel turns into no action.
QLabel* TRDform::Label(TRDLabel Which) const {
    switch (Which) {
    case TRDLabel::TByteTxt:
        return TByteTxt;
    case TRDLabel::RByteTxt:
        return RByteTxt;
    case TRDLabel::TpacksTxt:
        return TpacksTxt;
    case TRDLabel::RPacksTxt:
        return RPacksTxt;
    case TRDLabel::ResentPacksTxt:
        return ResentPacksTxt;
    case TRDLabel::RErrorsTxt:
        return RErrorsTxt;
    case TRDLabel::TTimetxt:
        return TTimetxt;
    case TRDLabel::RTimeTxt:
        return RTimeTxt;
    }
    return nullptr;
}

void TRDform::AddLine(const QString& Text) {
    progress_.Add(Text);
}

void TRDform::ReplaceLastLine(const QString& Text) {
    progress_.ReplaceLast(Text);
}

// Dims or restores only the captions of the block figures. L1 and L2 are left out because they
// belong to the byte count, and the counter labels themselves are not touched.
void TRDform::EnableBlockStats(bool Enabled) {
    for (QLabel* l : {L3, L4, L5, L6, L7, L8})
        l->setEnabled(Enabled);
}

void TRDform::EnableCancel(bool Enabled) {
    RDCancelBtn->setEnabled(Enabled);
}

void TRDform::SetLabel(TRDLabel Which, const QString& Text) {
    if (QLabel* l = Label(Which))
        l->setText(Text);
}

// QProgressBar ignores a value above its maximum, which would leave the bar short of the end. With
// a maximum of 1000, a position of 1024 is therefore set as 1000.
void TRDform::SetProgressPosition(int Value) {
    RDProgress->setValue(std::min(Value, RDProgress->maximum()));
}

// A negative total becomes 0, which brings back the busy indicator instead of an inverted range.
void TRDform::SetProgressMax(int Value) {
    RDProgress->setRange(0, std::max(Value, 0));
}

// Closes the window if it is visible; otherwise the result is kept and the next ShowModal returns
// it at once.
void TRDform::SetModalResult(int Result) {
    result_.Set(*this, Result);
}

void TRDform::SetStatusBar(const QString& Text, int Panel) {
    ShellWindow().SetStatusText(Panel, Text);
}

void TRDform::Clear() {
    progress_.Clear();
    result_.Clear();
    // Returns the bar to the busy state, so the old total does not limit the new run's positions.
    RDProgress->setRange(0, 0);
    RDProgress->setValue(0);
    // The last run's counts would read as this run's until its download sets them, and a run
    // refused before the download never does.
    for (QLabel* l :
         {TByteTxt, RByteTxt, TpacksTxt, RPacksTxt, ResentPacksTxt, RErrorsTxt, TTimetxt, RTimeTxt})
        l->clear();
    // A previous run may have ended with the button disabled, and that state would otherwise carry
    // over.
    RDCancelBtn->setEnabled(true);
}

int TRDform::ShowModal() {
    return result_.ShowModal(*this, [this] { return TMasterForm::ShowModal(); });
}

// Asks for permission even though the button can be disabled, since reject() also comes through
// here.
void TRDform::RDCancelBtnClick() {
    if (!RetrievalCancelAllowed())
        return;
    Delay.Abort();
}

// Does not call the base version, which would close the dialog while the worker is still running.
void TRDform::reject() {
    if (RDCancelBtn->isEnabled())
        RDCancelBtnClick();
}

TRDform* CreateRDform(QWidget* mainForm) {
    auto* form = new TRDform(mainForm);
    // The registered pointer stays in place until the destructor withdraws it.
    SetRDWindow(form);
    return form;
}
