/*
 * Edits the magnetic field definition: a date, time, latitude and field strength for deployment
 * and for retrieval, the temperature correction switch, and a reference value the user may put in
 * place of the recorder's. ShowState stores the whole incoming state in base_ and fills the
 * controls; State starts from that copy and overwrites what the controls can change. Two helpers,
 * showPlace and readPlace, move one place's values between state and controls and must stay mirror
 * images.
 */
#include "conversion/ui/DefPos.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Day 0 of TDateTime.
const QDate dayZero(1899, 12, 30);

// The range is set before any value arrives, and QSpinBox clamps setValue to it: a minute of 75
// would show, and read back, as 59.
QSpinBox* spin(QWidget* parent, const QString& name, int lo, int hi) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    return s;
}

// Builds the controls of one place. The prefix p keeps object names apart, so "D" gives "DDate"
// and "DLatM" where "R" gives "RDate" and "RLatM". The caller has to put Box into a layout.
TPosForm::TPlace place(QWidget* parent, const QString& caption, const QString& p) {
    TPosForm::TPlace r;
    r.Box = new QGroupBox(caption, parent);
    r.Date = new QDateEdit(r.Box);
    r.Date->setObjectName(p + QStringLiteral("Date"));
    r.Date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    r.Hour = spin(r.Box, p + QStringLiteral("H"), 0, 23);
    r.Minute = spin(r.Box, p + QStringLiteral("M"), 0, 59);
    r.LatD = spin(r.Box, p + QStringLiteral("LatD"), 0, 90);
    r.LatM = spin(r.Box, p + QStringLiteral("LatM"), 0, 59);
    r.LatS = spin(r.Box, p + QStringLiteral("LatS"), 0, 59);
    r.Field = spin(r.Box, p + QStringLiteral("HVL"), FieldVectorMin, FieldVectorMax);
    auto* g = new QGridLayout(r.Box);
    g->addWidget(r.Date, 0, 0);
    g->addWidget(r.Hour, 0, 1);
    g->addWidget(r.Minute, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Latitude (° ' '')"), r.Box), 1, 0);
    g->addWidget(r.LatD, 1, 1);
    g->addWidget(r.LatM, 1, 2);
    g->addWidget(r.LatS, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("F (nT)"), r.Box), 2, 0);
    g->addWidget(r.Field, 2, 1);
    return r;
}

void showPlace(const TPosForm::TPlace& p, TDateTime date, int32_t h, int32_t m, const TDms& lat,
               int32_t field) {
    // The date is a count of days from day 0, and the cast drops a fraction of a day: 45000.75
    // becomes 45000, shown as 2023-03-15. The time of day travels separately in h and m.
    p.Date->setDate(dayZero.addDays(qint64(date)));
    p.Hour->setValue(h);
    p.Minute->setValue(m);
    p.LatD->setValue(lat.Degrees);
    p.LatM->setValue(lat.Minutes);
    p.LatS->setValue(lat.Seconds);
    p.Field->setValue(field);
}

void readPlace(const TPosForm::TPlace& p, TDateTime& date, int32_t& h, int32_t& m, TDms& lat,
               int32_t& field) {
    // The reverse of showPlace: 2023-03-15 gives 45000, a whole number of days.
    date = TDateTime(dayZero.daysTo(p.Date->date()));
    h = p.Hour->value();
    m = p.Minute->value();
    lat = {p.LatD->value(), p.LatM->value(), p.LatS->value()};
    field = p.Field->value();
}
} // namespace

TPosForm::TPosForm(QWidget* mainForm) : TMasterForm(mainForm, DefinitionFormFlags) {
    setObjectName(QStringLiteral("PosForm"));
    setWindowTitle(QStringLiteral("Magnetic field definition"));
    auto* layout = new QVBoxLayout(this);
    LocationBox = new QGroupBox(this);
    LocationBox->setObjectName(QStringLiteral("LocationBox"));
    auto* ll = new QVBoxLayout(LocationBox);
    Deployment = place(LocationBox, QStringLiteral("Deployment"), QStringLiteral("D"));
    Retrieval = place(LocationBox, QStringLiteral("Retrieval"), QStringLiteral("R"));
    UsePosition = new QCheckBox(LocationBox);
    UsePosition->setObjectName(QStringLiteral("UsePosition"));
    ll->addWidget(Deployment.Box);
    ll->addWidget(Retrieval.Box);
    ll->addWidget(UsePosition);
    layout->addWidget(LocationBox);

    TcorrMag = new QCheckBox(
        QStringLiteral("Use Temperature to correct Magnetic values, on all three axis U,V and W"), this);
    TcorrMag->setObjectName(QStringLiteral("TcorrMag"));
    layout->addWidget(TcorrMag);

    MagneticBox = new QGroupBox(QStringLiteral("Magnetic filed"), this);
    MagneticBox->setObjectName(QStringLiteral("MagneticBox"));
    auto* ml = new QGridLayout(MagneticBox);
    RecorderValue = new QLabel(MagneticBox);
    MagReference = spin(MagneticBox, QStringLiteral("MagReference"), FieldReferenceMin, FieldReferenceMax);
    UserOn = new QCheckBox(QStringLiteral("Use the New Magnetic Field Vector Reference (nT) "), MagneticBox);
    UserOn->setObjectName(QStringLiteral("UserOn"));
    ml->addWidget(RecorderValue, 0, 0);
    ml->addWidget(MagReference, 0, 1);
    ml->addWidget(UserOn, 1, 0, 1, 2);
    layout->addWidget(MagneticBox);
    // OKBtn starts out null, so this row has to be built before the connect below uses it.
    layout->addLayout(AddOkCancelRow(this, OKBtn, CancelBtn));
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // Makes each spin parse the text still in its editor, so that value() agrees with what the
        // user typed. The search is recursive and so reaches the spins inside both places and the
        // reference box.
        for (QSpinBox* s : findChildren<QSpinBox*>())
            s->interpretText();
        Confirmed = true;
        done(mrOk);
    });
}

void TPosForm::ShowState(const TMagneticFieldState& State) {
    // Kept so that State can return the fields that have no editable control, such as the captions
    // and visibility flags.
    base_ = State;
    Confirmed = false;
    // Hidden groups are still filled below and read back by State, so their values make the round
    // trip too.
    LocationBox->setVisible(State.LocationVisible);
    MagneticBox->setVisible(State.MagneticVisible);
    UsePosition->setText(State.PositionCaption);
    UsePosition->setChecked(State.UsePosition);
    showPlace(Deployment, State.DDate, State.DH, State.DM, State.DLat, State.DHVL);
    showPlace(Retrieval, State.RDate, State.RH, State.RM, State.RLat, State.RHVL);
    TcorrMag->setVisible(State.TcorrMagVisible);
    TcorrMag->setChecked(State.TcorrMag);
    RecorderValue->setText(State.RecorderText);
    MagReference->setValue(State.MagReference);
    UserOn->setChecked(State.UserOn);
    // The groups shown can differ from one call to the next, so the window is fitted again after
    // visibility and texts are set.
    adjustSize();
}

TMagneticFieldState TPosForm::State() const {
    TMagneticFieldState s = base_;
    s.UsePosition = UsePosition->isChecked();
    readPlace(Deployment, s.DDate, s.DH, s.DM, s.DLat, s.DHVL);
    readPlace(Retrieval, s.RDate, s.RH, s.RM, s.RLat, s.RHVL);
    s.TcorrMag = TcorrMag->isChecked();
    s.MagReference = MagReference->value();
    s.UserOn = UserOn->isChecked();
    return s;
}

void TPosForm::showEvent(QShowEvent* Event) {
    TMasterForm::showEvent(Event);
    // The zero timer runs the callback from the event loop, after this show event has been
    // handled. With this as its context, the call is dropped if the form is destroyed first.
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
}
