/*
 * Edits seven interval types with GPS settings, the order in which fourteen steps use them, and
 * the GPS options shared by all of them. The constructor builds the table, the sequence and the
 * common widgets in turn. ToControls then loads them from the TDefMGPS logic and FromControls
 * stores them back. Both go through the base form first and rely on array slot k - 1 belonging to
 * type k.
 */
#include "sequence/ui/DefMGPS.h"

#include "sequence/ui/NmsControls.h"
#include "sequence/ui/SequenceDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

TDefMGPSForm::TDefMGPSForm() : TNmsBaseForm(QStringLiteral("DefMGPSForm"), std::make_unique<TDefMGPS>()) {
    IBox = new QGroupBox(QStringLiteral("Measurement Interval types"), this);
    IBox->setObjectName(QStringLiteral("IBox"));
    auto* grid = new QGridLayout(IBox);
    // Two heading rows: the group captions over the interval's time columns and over the two
    // choices taken after a good GPS code, then one label per column.
    grid->addWidget(new QLabel(QStringLiteral("Primary Interval"), IBox), 0, 1, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("After a GOOD GPS code performe"), IBox), 0, 7, 1, 2);
    const char* heads[]{"Type nr.",        "Hours",           "Minutes",
                        "Seconds",         "Number of meas.", "Secondary\n  Counter",
                        "GPS as\nPrimary", "Execute STDI",    "Change interval settings"};
    // Captions sit in grid row 1, below the group headings. Column 0 is the type number, so the
    // input columns start at 1.
    for (int c = 0; c < 9; ++c)
        grid->addWidget(new QLabel(QString::fromLatin1(heads[c]), IBox), 1, c);
    auto spin = [this](const QString& name, int low, int high) {
        auto* s = new QSpinBox(IBox);
        s->setObjectName(name);
        s->setRange(low, high);
        return s;
    };
    // k is the type number used in object names, and i the array slot. Two heading rows come
    // first, so type 1 lands in grid row 2 and type 7 in row 8.
    for (int k = 1; k <= 7; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        const QString n = QString::number(k);
        HS[i] = spin(QStringLiteral("HS") + n, 0, 99);
        MS[i] = spin(QStringLiteral("MS") + n, 0, 59);
        SS[i] = spin(QStringLiteral("SS") + n, 0, 99);
        // Zero measurements cannot be entered; the smallest count is 1.
        NS[i] = spin(QStringLiteral("NS") + n, 1, 65535);
        GS[i] = spin(QStringLiteral("GS") + n, 0, 255);
        CbGP[i] = new QCheckBox(IBox);
        // The first letter is upper case for rows 1 to 3 and lower case for rows 4 to 7, giving
        // CbGP3 but cbGP4. Object names are compared with case, so a lookup has to follow this
        // split.
        CbGP[i]->setObjectName((k <= 3 ? QStringLiteral("CbGP") : QStringLiteral("cbGP")) + n);
        CombSI[i] = new QComboBox(IBox);
        CombSI[i]->setObjectName(QStringLiteral("CombSI") + n);
        // FromControls stores the position in this list, so Never is 0, Only Once 1 and Always 2.
        CombSI[i]->addItems({QStringLiteral("Never"), QStringLiteral("Only Once"), QStringLiteral("Always")});
        CombAG[i] = new QComboBox(IBox);
        CombAG[i]->setObjectName(QStringLiteral("CombAG") + n);
        // The entries are requested for this row's number, so an index stored in AG has to be read
        // against the list of its own row.
        CombAG[i]->addItems(AfterGoodItems(k));
        // Ordered like heads without its first entry, because row[c] goes into column c + 1: CbGP
        // is row[5] and so stands in column 6, under "GPS as Primary".
        QWidget* const row[]{HS[i], MS[i], SS[i], NS[i], GS[i], CbGP[i], CombSI[i], CombAG[i]};
        grid->addWidget(new QLabel(n, IBox), k + 1, 0);
        for (int c = 0; c < 8; ++c)
            grid->addWidget(row[c], k + 1, c + 1);
    }
    Content()->addWidget(IBox);
    auto* order = new QGroupBox(QStringLiteral("Interval sequence"), this);
    auto* og = new QGridLayout(order);
    for (int k = 1; k <= 14; ++k) {
        auto* s = new QSpinBox(order);
        s->setObjectName(QStringLiteral("Interval%1Spn").arg(k));
        // Limited to the type numbers that exist in the table above.
        s->setRange(1, 7);
        IntervalSpn[static_cast<std::size_t>(k - 1)] = s;
        og->addWidget(new QLabel(QString::number(k), order), 0, k - 1);
        og->addWidget(s, 1, k - 1);
    }
    Content()->addWidget(order);
    Gps.Build(this, Content(),
              {QStringLiteral("SPOK: Sync bits and Parity OK "), QStringLiteral("2 Equal Codes (and SPOK)"),
               QStringLiteral("3 Equal Codes (and SPOK) ")},
              {QStringLiteral("Global   "), QStringLiteral("FPS-1   "), QStringLiteral("FPS-2   "),
               QStringLiteral("Fixed-ID   ")});
}

// Values outside a spin box's range are clamped on the way in: a stored count of 0 would appear as
// 1.
void TDefMGPSForm::ToControls() {
    TNmsBaseForm::ToControls();
    const TDefMGPS& l = mgps();
    for (std::size_t k = 0; k < 14; ++k)
        IntervalSpn[k]->setValue(l.IntervalSpn[k]);
    for (std::size_t k = 0; k < 7; ++k) {
        const TGpsIntervalRow& r = l.Rows[k];
        HS[k]->setValue(r.H);
        MS[k]->setValue(r.M);
        SS[k]->setValue(r.S);
        NS[k]->setValue(r.N);
        GS[k]->setValue(r.G);
        CbGP[k]->setChecked(r.P);
        // An index outside the list leaves the combo with no selection, and currentIndex() then
        // returns -1.
        CombSI[k]->setCurrentIndex(r.SI);
        CombAG[k]->setCurrentIndex(r.AG);
    }
    Gps.Show(l.Gps);
}

// Rewrites the rows, the sequence and the common GPS part as a whole; no field is checked for
// having changed.
void TDefMGPSForm::FromControls() {
    TNmsBaseForm::FromControls();
    TDefMGPS& l = mgps();
    for (std::size_t k = 0; k < 14; ++k)
        l.IntervalSpn[k] = IntervalSpn[k]->value();
    for (std::size_t k = 0; k < 7; ++k) {
        TGpsIntervalRow& r = l.Rows[k];
        r.H = HS[k]->value();
        r.M = MS[k]->value();
        r.S = SS[k]->value();
        r.N = NS[k]->value();
        r.G = GS[k]->value();
        r.P = CbGP[k]->isChecked();
        r.SI = CombSI[k]->currentIndex();
        r.AG = CombAG[k]->currentIndex();
    }
    Gps.Read(l.Gps);
    // Called after both the row choices and the common GPS choices are stored, so that it covers
    // what was just read, including a -1 from a combo with no selection.
    l.ClampChoices();
}

bool TDefMGPSForm::Execute(uint8_t Value, bool Unattended, TDateTime StartDateTime) {
    return SequenceDialog<TDefMGPSForm>().Run(Value, Unattended, StartDateTime);
}
