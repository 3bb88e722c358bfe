/*
 * Three spin boxes edit one TVriskTxPulse, and one lazily made instance is shared by the whole
 * program. Values enter through SetPulseConfig and leave through GetPulseConfig, with the boxes as
 * the only store in between. The shared instance starts under a hidden parent, and Qt's
 * parent-child rules decide who deletes it.
 */
#include "sequence/ui/VriskTxPulseConfigFrame.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QSpinBox>

#include <memory>

namespace {
// The frame lives under a hidden holder until a window takes it as its child (and then owns it).
std::unique_ptr<QWidget> holder;
// QPointer becomes null when the frame is destroyed with its window, so the next call builds a new
// one.
QPointer<TVriskTxPulseConfigFrame> programFrame;
} // namespace

TVriskTxPulseConfigFrame::TVriskTxPulseConfigFrame(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("VriskTxPulseConfigFrame"));
    auto* grid = new QGridLayout(this);
    auto spin = [this, grid](const char* name, const char* label, int high, int value, int row) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        // The range must come before the value: a new spin box ends at 99 and would cut 700 down
        // to that.
        s->setRange(0, high);
        s->setValue(value);
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        grid->addWidget(s, row, 1);
        return s;
    };
    PulseSpn = spin("PulseSpn", "Pulse", 32767, 700, 0);
    PulseIntervalSpn = spin("PulseIntervalSpn", "Pulse Interval", 32767, 1700, 1);
    PackageIntervalSpn = spin("PackageIntervalSpn", "Package Interval", 255, 50, 2);
}

void TVriskTxPulseConfigFrame::GetPulseConfig(TVriskTxPulse& Config) const {
    // The casts lose nothing, since the boxes hold 0 to 32767 at most.
    Config.Pulse = static_cast<uint16_t>(PulseSpn->value());
    Config.PulseInterval = static_cast<uint16_t>(PulseIntervalSpn->value());
    Config.PackageInterval = static_cast<uint16_t>(PackageIntervalSpn->value());
}

void TVriskTxPulseConfigFrame::SetPulseConfig(const TVriskTxPulse& Config) {
    PulseSpn->setValue(Config.Pulse);
    PulseIntervalSpn->setValue(Config.PulseInterval);
    PackageIntervalSpn->setValue(Config.PackageInterval);
}

TVriskTxPulseConfigFrame* GetVriskTxPulseConfigFrame() {
    if (!programFrame) {
        if (!holder)
            holder = std::make_unique<QWidget>();
        programFrame = new TVriskTxPulseConfigFrame(holder.get());
    }
    return programFrame;
}

void ResetVriskTxPulseConfigFrame() {
    holder.reset();
}
