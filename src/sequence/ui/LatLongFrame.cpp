/*
 * Lays out six spin boxes in a grid and moves their numbers to and from a plain value struct. Show
 * fills the boxes and Read builds a new value from them. The frame keeps no second copy, so the
 * boxes themselves hold the position between the two calls.
 */
#include "sequence/ui/LatLongFrame.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

TLatLongFrame::TLatLongFrame(const QString& Name, QWidget* Parent) : QWidget(Parent) {
    setObjectName(Name);
    auto* grid = new QGridLayout(this);
    auto spin = [this](const char* name, int high) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        // The range limits Show as well as typing, because QSpinBox clamps setValue: a latitude of
        // 95 degrees passed to Show appears as 90, and Read then returns 90.
        s->setRange(0, high);
        return s;
    };
    DLatD = spin("DLatD", 90);
    DLatM = spin("DLatM", 60);
    DLatS = spin("DLatS", 59);
    DLonD = spin("DLonD", 180); // longitudes reach 180 degrees
    DLonM = spin("DLonM", 60);
    DLonS = spin("DLonS", 59);
    grid->addWidget(new QLabel(QStringLiteral("Deg"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Min"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Sec"), this), 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Latitude:"), this), 1, 0);
    grid->addWidget(DLatD, 1, 1);
    grid->addWidget(DLatM, 1, 2);
    grid->addWidget(DLatS, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Longitude:"), this), 2, 0);
    grid->addWidget(DLonD, 2, 1);
    grid->addWidget(DLonM, 2, 2);
    grid->addWidget(DLonS, 2, 3);
}

void TLatLongFrame::Show(const TLatLongValue& v) {
    DLatD->setValue(v.DLatD);
    DLatM->setValue(v.DLatM);
    DLatS->setValue(v.DLatS);
    DLonD->setValue(v.DLonD);
    DLonM->setValue(v.DLonM);
    DLonS->setValue(v.DLonS);
}

TLatLongValue TLatLongFrame::Read() const {
    TLatLongValue v;
    v.DLatD = DLatD->value();
    v.DLatM = DLatM->value();
    v.DLatS = DLatS->value();
    v.DLonD = DLonD->value();
    v.DLonM = DLonM->value();
    v.DLonS = DLonS->value();
    return v;
}
