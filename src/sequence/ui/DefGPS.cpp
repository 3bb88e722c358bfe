/*
 * Edits a single measurement interval together with its GPS options. The constructor lays out the
 * interval box, the choices for after a good GPS measurement and the shared GPS widgets.
 * ToControls fills them from the TDefGPS logic and FromControls writes them back, both starting
 * with the base form's part. No widget signal is connected here, so the logic learns of edits when
 * FromControls runs.
 */
#include "sequence/ui/DefGPS.h"

#include "sequence/ui/NmsControls.h"
#include "sequence/ui/SequenceDialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

TDefGPSForm::TDefGPSForm() : TNmsBaseForm(QStringLiteral("DefGPSForm"), std::make_unique<TDefGPS>()) {
    IBox = new QGroupBox(QStringLiteral("Set primary measurement interval time"), this);
    IBox->setObjectName(QStringLiteral("IBox"));
    auto* grid = new QGridLayout(IBox);
    // Creates the box without placing it; the loop below puts it into the grid. Each range starts
    // at 0.
    auto spin = [this](const char* name, int high) {
        auto* s = new QSpinBox(IBox);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(0, high);
        return s;
    };
    HSpin = spin("HSpin", 99);
    MSpin = spin("MSpin", 59);
    // Up to 99, so 90 seconds can be entered directly instead of as 1 minute and 30 seconds.
    SSpin = spin("SSpin", 99);
    GSpin = spin("GSpin", 255);
    const char* heads[]{"Hours", "Minutes", "Seconds", "Secondary interval"};
    // Must keep the order of heads, since the same index picks the caption and the box for a
    // column: i = 3 puts GSpin under "Secondary interval".
    QSpinBox* const spins[]{HSpin, MSpin, SSpin, GSpin};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(QString::fromLatin1(heads[i]), IBox), 0, i);
        grid->addWidget(spins[i], 1, i);
    }
    CbGPSPry = new QCheckBox(QStringLiteral("GPS is the primary measurement"), IBox);
    CbGPSPry->setObjectName(QStringLiteral("CbGPSPry"));
    grid->addWidget(CbGPSPry, 2, 0, 1, 4);
    Content()->addWidget(IBox);
    auto* group1 = new QGroupBox(QStringLiteral("After a GOOD GPS measurement "), this);
    group1->setObjectName(QStringLiteral("GroupBox1"));
    auto* g1 = new QVBoxLayout(group1);
    // The selected index is stored in the logic as it is, so the order of these texts must match
    // the numbers the logic works with. The same holds for RGSI below.
    RbAG =
        new TRadioGroup(QStringLiteral("RbAG"), QString(),
                        {QStringLiteral("Continue as before"), QStringLiteral("Swap primary and secondary"),
                         QStringLiteral("Cancel further GPS measurements")},
                        group1);
    RGSI = new TRadioGroup(QStringLiteral("RGSI"), QStringLiteral("Execute STDI (Special TD Interval)"),
                           {QStringLiteral("Never"), QStringLiteral("Only once"), QStringLiteral("Always")},
                           group1);
    g1->addWidget(RbAG);
    g1->addWidget(RGSI);
    Content()->addWidget(group1);
    // The caller supplies the texts because the wording varies between the GPS dialogs.
    Gps.Build(this, Content(),
              {QStringLiteral("Sync bits and Parity OK "), QStringLiteral("2 Equal Codes (and SPOK)"),
               QStringLiteral("3 Equal Codes (and SPOK) ")},
              {QStringLiteral("Global   "), QStringLiteral("FPS-1   "), QStringLiteral("FPS-2   "),
               QStringLiteral("FPS-ID   ")});
}

// The spin boxes clamp: a stored MSpin of 75 would be shown as 59, and the next FromControls would
// write 59 back.
void TDefGPSForm::ToControls() {
    TNmsBaseForm::ToControls();
    const TDefGPS& l = gps();
    HSpin->setValue(l.HSpin);
    MSpin->setValue(l.MSpin);
    SSpin->setValue(l.SSpin);
    GSpin->setValue(l.GSpin);
    CbGPSPry->setChecked(l.CbGPSPry);
    RbAG->SetItemIndex(l.RbAG);
    RGSI->SetItemIndex(l.RGSI);
    Gps.Show(l.Gps);
}

void TDefGPSForm::FromControls() {
    TNmsBaseForm::FromControls();
    TDefGPS& l = gps();
    l.HSpin = HSpin->value();
    l.MSpin = MSpin->value();
    l.SSpin = SSpin->value();
    l.GSpin = GSpin->value();
    l.CbGPSPry = CbGPSPry->isChecked();
    l.RbAG = RbAG->ItemIndex();
    l.RGSI = RGSI->ItemIndex();
    Gps.Read(l.Gps);
    // Runs once all the fields are in, so it sees the new choices and not those from before the
    // edit.
    l.ClampChoices();
}

bool TDefGPSForm::Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime) {
    return SequenceDialog<TDefGPSForm>().Run(Value, Unattended, StartDateTime);
}
