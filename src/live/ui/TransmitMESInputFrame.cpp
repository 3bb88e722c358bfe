/*
 * Provides a spin box for the packet count and hands out a single instance, built on demand and
 * owned by a hidden widget while no dialog has it.
 */
#include "live/ui/TransmitMESInputFrame.h"

#include "live/TxControler.h"

#include <QLabel>
#include <QPointer>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>

namespace {
// Lives under a hidden holder; the frame dialog borrows it and gives it back.
std::unique_ptr<QWidget> holder;
// Becomes null if the frame is destroyed elsewhere, so the next request builds a new one instead
// of returning a dangling pointer.
QPointer<TTransmitMESInputFrame> programFrame;
} // namespace

TTransmitMESInputFrame::TTransmitMESInputFrame(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("TransmitMESInputFrame"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Number of MES packages to send"), this));
    SpinEdit1 = new QSpinBox(this);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setRange(0, TxMesCountMax);
    layout->addWidget(SpinEdit1);
}

TTransmitMESInputFrame* GetTransmitMESInputFrame() {
    if (!programFrame) {
        if (!holder)
            holder = std::make_unique<QWidget>();
        programFrame = new TTransmitMESInputFrame(holder.get());
    }
    return programFrame;
}
