/*
 * Creates the group of GPS settings used inside a dialog and moves its values to and from a
 * TGpsCommonControls record. Build has to run first, because Show and Read use the widget pointers
 * directly. The caller supplies the parent, the layout and two of the choice lists, so dialogs can
 * differ in those texts while sharing the rest. Show copies the record to the widgets, and Read
 * does the reverse and then calls Clamp on the record.
 */
#include "sequence/ui/GpsControls.h"

#include "sequence/ui/NmsControls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

void TGpsCommonWidgets::Build(QWidget* Parent, QVBoxLayout* Layout, const QStringList& GoodItems,
                              const QStringList& FormatItems) {
    RbGood = new TRadioGroup(QStringLiteral("RbGood"), QStringLiteral("A GOOD GPS measurement is defined as"),
                             GoodItems, Parent);
    Layout->addWidget(RbGood);
    GB2 = new QGroupBox(QStringLiteral("Set STDI (Special Temp Depth Interval) "), Parent);
    GB2->setObjectName(QStringLiteral("GB2"));
    auto* g2 = new QGridLayout(GB2);
    // Takes the parent as an argument because it serves both GB2 and, further down, GB1.
    auto spin = [](QWidget* p, const char* name, int low, int high) {
        auto* s = new QSpinBox(p);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(low, high);
        return s;
    };
    SIHSpin = spin(GB2, "SIHSpin", 0, 99);
    SIMSpin = spin(GB2, "SIMSpin", 0, 59);
    SISSpin = spin(GB2, "SISSpin", 0, 99);
    // The lower bound of 1 keeps a count of zero from being entered.
    SINSpin = spin(GB2, "SINSpin", 1, 65535);
    const char* heads[]{"Hours", "Minutes", "Seconds", "Number of meas."};
    // Same order as heads, so index i puts a caption directly above its spin box.
    QSpinBox* const spins[]{SIHSpin, SIMSpin, SISSpin, SINSpin};
    for (int i = 0; i < 4; ++i) {
        g2->addWidget(new QLabel(QString::fromLatin1(heads[i]), GB2), 0, i);
        g2->addWidget(spins[i], 1, i);
    }
    Layout->addWidget(GB2);
    Tmode = new TRadioGroup(QStringLiteral("Tmode"), QStringLiteral("Primary Receive Code Format"),
                            FormatItems, Parent);
    Layout->addWidget(Tmode);
    GB1 = new QGroupBox(QStringLiteral("Initial Position"), Parent);
    GB1->setObjectName(QStringLiteral("GB1"));
    auto* g1 = new QGridLayout(GB1);
    NS = new QComboBox(GB1);
    NS->setObjectName(QStringLiteral("NS"));
    // Position is stored: S is 0 and N is 1. The degrees boxes hold no sign, so 40 degrees south
    // is NS 0 with BK 40.
    NS->addItems({QStringLiteral("S"), QStringLiteral("N")});
    NS->setToolTip(QStringLiteral("Latitude hemisfer"));
    EW = new QComboBox(GB1);
    EW->setObjectName(QStringLiteral("EW"));
    EW->addItems({QStringLiteral("W"), QStringLiteral("E")});
    EW->setToolTip(QStringLiteral("Longitude hemisphere"));
    BK = spin(GB1, "BK", 0, 90);
    // Arrow steps are 10 degrees, but values in between can be typed.
    BK->setSingleStep(10);
    LK = spin(GB1, "LK", 0, 180);
    LK->setSingleStep(10);
    g1->addWidget(new QLabel(QStringLiteral("Latitude"), GB1), 0, 0);
    g1->addWidget(NS, 0, 1);
    g1->addWidget(new QLabel(QStringLiteral("Latitude degrees"), GB1), 0, 2);
    g1->addWidget(BK, 0, 3);
    g1->addWidget(new QLabel(QStringLiteral("Longitude"), GB1), 1, 0);
    g1->addWidget(EW, 1, 1);
    g1->addWidget(new QLabel(QStringLiteral("Longitude degrees"), GB1), 1, 2);
    g1->addWidget(LK, 1, 3);
    Layout->addWidget(GB1);
}

void TGpsCommonWidgets::Show(const TGpsCommonControls& v) {
    RbGood->SetItemIndex(v.RbGood);
    SIHSpin->setValue(v.SIHSpin);
    SIMSpin->setValue(v.SIMSpin);
    SISSpin->setValue(v.SISSpin);
    SINSpin->setValue(v.SINSpin);
    Tmode->SetItemIndex(v.Tmode);
    NS->setCurrentIndex(v.NS);
    EW->setCurrentIndex(v.EW);
    BK->setValue(v.BK);
    LK->setValue(v.LK);
}

void TGpsCommonWidgets::Read(TGpsCommonControls& v) const {
    v.RbGood = RbGood->ItemIndex();
    v.SIHSpin = SIHSpin->value();
    v.SIMSpin = SIMSpin->value();
    v.SISSpin = SISSpin->value();
    v.SINSpin = SINSpin->value();
    v.Tmode = Tmode->ItemIndex();
    v.NS = NS->currentIndex();
    v.EW = EW->currentIndex();
    v.BK = BK->value();
    v.LK = LK->value();
    // Runs on the values just copied; a combo box without a selection, for example, reports an
    // index of -1.
    v.Clamp();
}
