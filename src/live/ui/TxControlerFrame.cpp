/*
 * Builds the transmitter panel from the mode table and turns clicks into worker commands. A click
 * that starts a mode first goes through SetMode, which stops the running mode, and only then gives
 * the worker its new command. Answers and samples return through the callbacks set in the
 * constructor and end in the memo, the table and the chart. Dialogs are asked before SetMode, so
 * cancelling one leaves the running mode alone.
 */
#include "live/ui/TxControlerFrame.h"

#include "core/ui/DisplayFrameForm.h"
#include "conversion/Data.h"
#include "live/ui/TransmitMESInputFrame.h"
#include "recorder/MemoryImages.h"
#include "sequence/ui/VriskTxPulseConfigFrame.h"
#include "recorder/Recorder.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Typed as the base class because the base keeps a reference to it; the cast in Instance holds as
// long as only this class uses it as its slot.
QPointer<TTestPanelFrame> instance;
} // namespace

TTxControlerFrame* TTxControlerFrame::Instance() {
    return static_cast<TTxControlerFrame*>(instance.data());
}

TTxControlerFrame* TTxControlerFrame::ShowFrame(QMainWindow* Window, TTxExchanges Exchanges) {
    if (ShowOpen(instance))
        return Instance();
    std::shared_ptr<TData> data = PanelTable(QStringLiteral("Tx"));
    if (!data)
        return nullptr;
    auto* frame = new TTxControlerFrame(std::move(Exchanges), std::move(data));
    frame->dockInto(Window, QStringLiteral("TxControlerDock"));
    return frame;
}

TTxControlerFrame::TTxControlerFrame(TTxExchanges Exchanges, std::shared_ptr<TData> Data)
    : TTestPanelFrame(instance, std::move(Data)) {
    setObjectName(QStringLiteral("TxControlerFrame"));
    auto* outer = new QVBoxLayout(this);

    auto* commands = new QGroupBox(QStringLiteral("Commands"), this);
    auto* grid = new QGridLayout(commands);
    // Indexed directly by mode number: 0 stays null because mode 0 gets no button, and 13 is the
    // highest mode that fits.
    modeButtons_.assign(14, nullptr);
    int row = 0;
    for (const TTxMode& m : TxModeTable()) {
        if (m.Mode == 0)
            continue;
        auto* b = new QPushButton(m.Caption, commands);
        modeButtons_[static_cast<std::size_t>(m.Mode)] = b;
        // Two columns: the third button (row 2) lands in grid row 1, column 0.
        grid->addWidget(b, row / 2, row % 2);
        ++row;
        switch (m.Mode) {
        case TxModeConfig:
            ConfigBtn = b;
            b->setObjectName(QStringLiteral("ConfigBtn"));
            connect(b, &QPushButton::clicked, this, &TTxControlerFrame::configClick);
            break;
        case TxModeMeasureAndTransmit:
            ModeINCPullBtn = b;
            b->setObjectName(QStringLiteral("ModeINCPullBtn"));
            connect(b, &QPushButton::clicked, this, &TTxControlerFrame::measureClick);
            break;
        case TxModeTransmitMes:
            Train41Btn = b;
            b->setObjectName(QStringLiteral("Train41Btn"));
            connect(b, &QPushButton::clicked, this, &TTxControlerFrame::transmitMesClick);
            break;
        default: {
            const int mode = m.Mode;
            b->setObjectName(QStringLiteral("ModeBtn%1").arg(mode));
            connect(b, &QPushButton::clicked, this, [this, mode] { modeClick(mode); });
            break;
        }
        }
    }
    // Leaves the half-filled last line behind. With 13 buttons they fill grid rows 0 to 6, row
    // becomes 14, the interval goes to grid row 8 and "Close" to 9.
    ++row;
    auto* intervalLabel = new QLabel(QStringLiteral("Interval"), commands);
    SpinEdit1 = new QSpinBox(commands);
    SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
    SpinEdit1->setToolTip(QStringLiteral("Pull Timer"));
    SpinEdit1->setRange(0, TxIntervalMax);
    SpinEdit1->setValue(TxIntervalDefault);
    grid->addWidget(intervalLabel, row / 2 + 1, 0);
    grid->addWidget(SpinEdit1, row / 2 + 1, 1);
    DieBtn = new QPushButton(QStringLiteral("Close"), commands);
    DieBtn->setObjectName(QStringLiteral("DieBtn"));
    grid->addWidget(DieBtn, row / 2 + 2, 0, 1, 2);
    connect(DieBtn, &QPushButton::clicked, this, &TTxControlerFrame::closeClick);
    outer->addWidget(commands);

    outer->addWidget(activeGroup(), 1);

    TTxControler::TCallbacks cb;
    cb.Memo = [this](const QString& Text) { addMemo(Text); };
    cb.Sample = [this](const TTxSample& S) {
        // The row is added before the chart is told, so a refresh already includes it.
        AddTxSample(*this->Data(), S);
        sampleAdded(S.Time);
    };
    cb.FileError = [this](const QString& Text) { showFileError(Text); };
    // Created last, when the memo and the other widgets the callbacks use exist. As a member of
    // this class it is also destroyed before the base's table.
    controler_ = std::make_unique<TTxControler>(std::move(Exchanges), std::move(cb));
}

QPushButton* TTxControlerFrame::ModeButton(int Mode) const {
    return Mode >= 1 && Mode < static_cast<int>(modeButtons_.size()) ? modeButtons_[static_cast<std::size_t>(Mode)]
                                                                    : nullptr;
}

void TTxControlerFrame::modeClick(int Mode) {
    const TTxMode* m = FindTxMode(Mode);
    // A mode without a plain command is ignored before SetMode, so it does not stop the running
    // one.
    if (!m || !m->Command)
        return;
    // SetMode has to come first: its Stop would otherwise follow the new command and end the mode
    // just started.
    SetMode(Mode, m->Caption);
    controler_->ModeCommand(m->Command);
}

void TTxControlerFrame::configClick() {
    TVriskTxPulseConfigFrame* frame = GetVriskTxPulseConfigFrame();
    if (!ShowFrameDialog(frame, QStringLiteral("Vrisk-Tx Config")))
        return;
    TVriskTxPulse p;
    frame->GetPulseConfig(p);
    SetMode(TxModeConfig, ConfigBtn->text());
    controler_->Config(p.Pulse, p.PulseInterval, p.PackageInterval);
}

void TTxControlerFrame::transmitMesClick() {
    TTransmitMESInputFrame* frame = GetTransmitMESInputFrame();
    // The frame is kept between uses, so the count is preset from the recorder each time. A
    // negative count becomes 0 and one above the maximum becomes the maximum.
    frame->SpinEdit1->setValue(std::clamp(CurrentRecorder().MesPackageCount, 0, TxMesCountMax));
    if (!ShowFrameDialog(frame, QStringLiteral("MES")))
        return;
    SetMode(TxModeTransmitMes, Train41Btn->text());
    controler_->TransmitMes(static_cast<uint16_t>(frame->SpinEdit1->value()));
}

void TTxControlerFrame::measureClick() {
    SetMode(TxModeMeasureAndTransmit, ModeINCPullBtn->text());
    // The interval is read at the click; changing the box later takes effect at the next start.
    controler_->Start(static_cast<uint32_t>(SpinEdit1->value()));
}

void TTxControlerFrame::stopAction() {
    // Disabled first, because SetMode below calls stopAction again while the button is enabled and
    // the two would recurse without end.
    StopBtn->setEnabled(false);
    // Mode() must be read before SetMode resets it to 0: measuring is ended by Pause, everything
    // else by the Stop bytes.
    if (Mode() == TxModeMeasureAndTransmit)
        controler_->Pause();
    else
        controler_->StopBytes();
    SetMode(0, QStringLiteral("Stop"));
}

void TTxControlerFrame::closeClick() {
    // Runs even when no mode is active; mode 0 takes the StopBytes branch.
    stopAction();
    // The Stop bytes go out before the worker ends.
    closePanel(*controler_);
}

void FreeTxControlerFrame() {
    TTestPanelFrame::FreePanel(instance);
}
