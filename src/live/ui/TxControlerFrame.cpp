#include "live/ui/TxControlerFrame.h"

#include "app/ui/DisplayFrameForm.h"
#include "conversion/Data.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/ShellServices.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "live/ui/OnlVrisk2Frame.h"
#include "live/ui/TransmitMESInputFrame.h"
#include "operations/MemoryImages.h"
#include "sequence/ui/VriskTxPulseConfigFrame.h"
#include "views/ui/DataChart.h"

#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QPointer<TTxControlerFrame> instance;
const QString caption = QStringLiteral("Test Controller");

} // namespace

TTxControlerFrame* TTxControlerFrame::Instance() {
    return instance;
}

TTxControlerFrame* TTxControlerFrame::ShowFrame(QMainWindow* Window, TTxExchanges Exchanges) {
    if (instance) {
        if (auto* dock = qobject_cast<QDockWidget*>(instance->parentWidget()))
            dock->show();
        return instance;
    }
    if (!CurrentLogger)
        return nullptr;
    const QString mid = ShellServices().MidFileName();
    if (mid.isEmpty()) {
        VornMessageBox(QStringLiteral("No measurement file: connect the recorder first"), caption, MB_ICONERROR);
        return nullptr;
    }
    auto data = std::make_shared<TData>();
    data->InitFromRecorderIni(*CurrentLogger, QStringLiteral("Tx"), mid);

    auto* frame = new TTxControlerFrame(std::move(Exchanges), data);
    auto* dock = new QDockWidget(caption, Window);
    dock->setObjectName(QStringLiteral("TxControlerDock"));
    // Only "Close" ends the panel: it gives the port and the Recorder menu back.
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea);
    dock->setWidget(frame);
    if (Window)
        Window->addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->show();
    instance = frame;
    // The chart window opens with the panel.
    frame->chart_ = ShowOnlineChart(data);
    return frame;
}

TTxControlerFrame::TTxControlerFrame(TTxExchanges Exchanges, std::shared_ptr<TData> Data) : data_(std::move(Data)) {
    setObjectName(QStringLiteral("TxControlerFrame"));
    auto* outer = new QVBoxLayout(this);

    auto* commands = new QGroupBox(QStringLiteral("Commands"), this);
    auto* grid = new QGridLayout(commands);
    modeButtons_.assign(14, nullptr);
    int row = 0;
    for (const TTxMode& m : TxModeTable()) {
        if (m.Mode == 0)
            continue;
        auto* b = new QPushButton(m.Caption, commands);
        modeButtons_[static_cast<std::size_t>(m.Mode)] = b;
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

    auto* active = new QGroupBox(QStringLiteral("Active"), this);
    auto* activeLayout = new QVBoxLayout(active);
    CurrentLbl = new QLabel(active);
    CurrentLbl->setObjectName(QStringLiteral("CurrentLbl"));
    StopBtn = new QPushButton(QStringLiteral("Stop"), active);
    StopBtn->setObjectName(QStringLiteral("StopBtn"));
    StopBtn->setEnabled(false);
    connect(StopBtn, &QPushButton::clicked, this, &TTxControlerFrame::stopAction);
    Memo1 = new QPlainTextEdit(active);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    activeLayout->addWidget(CurrentLbl);
    activeLayout->addWidget(StopBtn);
    activeLayout->addWidget(Memo1, 1);
    outer->addWidget(active, 1);

    TTxControler::TCallbacks cb;
    cb.Memo = [this](const QString& Text) { Memo1->appendPlainText(Text); };
    cb.Sample = [this](const TTxSample& S) { sample(S); };
    cb.FileError = [this](const QString& Text) {
        if (!fileErrorShown_) {
            fileErrorShown_ = true;
            VornMessageBox(QStringLiteral("Could not write ") + Text, caption, MB_ICONERROR);
        }
    };
    controler_ = std::make_unique<TTxControler>(std::move(Exchanges), std::move(cb));
}

TTxControlerFrame::~TTxControlerFrame() {
    // The worker first: after the join no sample can reach the table.
    controler_.reset();
    // A panel that logged nothing leaves an earlier table as it was.
    if (data_ && data_->RowCount() > 0) {
        const TDataFileFormat& f = DataFileFormat();
        if (!data_->SaveToFile(QString(f.FieldSeparator), f.Settings))
            VornMessageBox(data_->errorText(), caption, MB_ICONERROR);
    }
}

QPushButton* TTxControlerFrame::ModeButton(int Mode) const {
    return Mode >= 1 && Mode < static_cast<int>(modeButtons_.size()) ? modeButtons_[static_cast<std::size_t>(Mode)]
                                                                    : nullptr;
}

void TTxControlerFrame::SetMode(int Mode, const QString& Caption) {
    // The mode active at the click decides about the memo, not the Stop that ends it.
    const int previous = mode_;
    if (StopBtn->isEnabled())
        stopAction();
    if (Mode != 0 && Mode != previous)
        Memo1->clear();
    mode_ = Mode;
    CurrentLbl->setText(Caption);
    StopBtn->setEnabled(TxStopEnabled(Mode));
}

void TTxControlerFrame::modeClick(int Mode) {
    const TTxMode* m = FindTxMode(Mode);
    if (!m || !m->Command)
        return;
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
    frame->SpinEdit1->setValue(std::clamp(MesPackageCount, 0, TxMesCountMax));
    if (!ShowFrameDialog(frame, QStringLiteral("MES")))
        return;
    SetMode(TxModeTransmitMes, Train41Btn->text());
    controler_->TransmitMes(static_cast<uint16_t>(frame->SpinEdit1->value()));
}

void TTxControlerFrame::measureClick() {
    SetMode(TxModeMeasureAndTransmit, ModeINCPullBtn->text());
    controler_->Start(static_cast<uint32_t>(SpinEdit1->value()));
}

void TTxControlerFrame::stopAction() {
    StopBtn->setEnabled(false);
    if (mode_ == TxModeMeasureAndTransmit)
        controler_->Pause();
    else
        controler_->StopBytes();
    SetMode(0, QStringLiteral("Stop"));
}

void TTxControlerFrame::closeClick() {
    stopAction();
    QWidget* dock = qobject_cast<QDockWidget*>(parentWidget());
    QPointer<QWidget> gone = dock ? dock : this;
    gone->hide();
    instance = nullptr;
    // The port and the menu go back once the worker has sent what was asked (the Stop bytes);
    // the GUI never waits for it.
    controler_->Finish([gone] {
        CommBusy = false;
        ShellServices().EnableRecorderMenu(true);
        if (gone)
            gone->deleteLater();
    });
}

void TTxControlerFrame::sample(const TTxSample& S) {
    AddTxSample(*data_, S);
    if (chart_ && TxChartRefreshDue(lastRefresh_, S.Time)) {
        chart_->RefreshFromData();
        lastRefresh_ = S.Time;
    }
}

void FreeTxControlerFrame() {
    if (!instance)
        return;
    QWidget* dock = instance->parentWidget();
    if (qobject_cast<QDockWidget*>(dock))
        delete dock;
    else
        delete instance.data();
    instance = nullptr;
}
