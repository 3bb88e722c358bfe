/*
 * Lets the user choose the GPS receive code format along with the hemispheres and whole degrees of
 * a position. ShowState copies the state into the combo boxes and spins, and State builds a new
 * one from them. Combo choices are stored as item indexes, so the order of the items is part of
 * the data.
 */
#include "conversion/ui/DefRGPSC.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

TDefRGpsCForm::TDefRGpsCForm(QWidget* mainForm) : TMasterForm(mainForm, DefinitionFormFlags) {
    setObjectName(QStringLiteral("DefRGpsCForm"));
    setWindowTitle(QStringLiteral("Set Primary GPS Receive Code Formats"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto combo = [this](const char* name, const QStringList& items) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->addItems(items);
        return c;
    };
    auto spin = [this](const char* name, int max) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QLatin1String(name));
        s->setRange(0, max);
        // Affects only the arrows and keys: up from 40 gives 50, while a typed 47 stays 47.
        s->setSingleStep(10);
        return s;
    };
    // Index 0 is S and 1 is N; in the next combo 0 is W and 1 is E.
    NS = combo("NS", {QStringLiteral("S"), QStringLiteral("N")});
    EW = combo("EW", {QStringLiteral("W"), QStringLiteral("E")});
    BK = spin("BK", 90);
    LK = spin("LK", 180);
    // Stored as index 0 to 3; the caption text is not read back.
    Tmode = combo("Tmode", {QStringLiteral("Global                          "),
                            QStringLiteral("FPS-1 (Known hemisphere)        "),
                            QStringLiteral("FPS-2 (Known hemisphere and )   "),
                            QStringLiteral("Fixed ID code                   ")});
    form->addRow(QStringLiteral("Latitude"), NS);
    form->addRow(QStringLiteral("Longitude"), EW);
    form->addRow(QStringLiteral("Latitude degrees"), BK);
    form->addRow(QStringLiteral("Longitude degrees"), LK);
    form->addRow(QStringLiteral("Receive Code Format"), Tmode);
    layout->addLayout(form);
    layout->addLayout(AddOkCancelRow(this, OKBtn, CancelBtn));
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // Takes in text still being edited before the form closes and State reads value().
        BK->interpretText();
        LK->interpretText();
        Confirmed = true;
        done(mrOk);
    });
}

void TDefRGpsCForm::ShowState(const TGpsCodeFormatState& State) {
    Confirmed = false;
    NS->setCurrentIndex(State.NS);
    EW->setCurrentIndex(State.EW);
    BK->setValue(State.BK);
    LK->setValue(State.LK);
    Tmode->setCurrentIndex(State.Tmode);
}

TGpsCodeFormatState TDefRGpsCForm::State() const {
    // Positional, so the order must match the field order of TGpsCodeFormatState.
    return {NS->currentIndex(), EW->currentIndex(), BK->value(), LK->value(), Tmode->currentIndex()};
}

void TDefRGpsCForm::showEvent(QShowEvent* Event) {
    TMasterForm::showEvent(Event);
    // Deferred to the event loop, so the callback runs after the show event is done.
    if (OnShown)
        QTimer::singleShot(0, this, [this] { OnShown(*this); });
}
