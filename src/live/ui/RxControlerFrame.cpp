#include "live/ui/RxControlerFrame.h"

#include "conversion/Data.h"
#include "core/CurrentLogger.h"
#include "core/Formatting.h"
#include "core/LoggerGroup.h"
#include "core/ShellServices.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "live/TxControler.h"
#include "live/ui/OnlVrisk2Frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <optional>

namespace {

QPointer<TRxControlerFrame> instance;
const QString caption = QStringLiteral("Test Controller");

QSpinBox* spin(QWidget* Parent, const char* Name, int Min, int Max, int Value) {
    auto* s = new QSpinBox(Parent);
    s->setObjectName(QString::fromLatin1(Name));
    s->setRange(Min, Max);
    s->setValue(Value);
    return s;
}

} // namespace

TVriskConfigRxForm::TVriskConfigRxForm(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("VriskConfigRxForm"));
    setWindowTitle(QStringLiteral("Config"));
    auto* form = new QFormLayout(this);
    PulseSpn = spin(this, "PulseSpn", 0, 32767, 710);
    PulseIntervalSpn = spin(this, "PulseIntervalSpn", 0, 32767, 1700);
    PackageIntervalSpn = spin(this, "PackageIntervalSpn", 0, 255, 40);
    SPulseFactorSpn = spin(this, "SPulseFactorSpn", 1, 200, 50);
    UseClockingChk = new QCheckBox(QStringLiteral("Use clocking"), this);
    UseGroupChk = new QCheckBox(QStringLiteral("Use Group"), this);
    form->addRow(QStringLiteral("Pulse"), PulseSpn);
    form->addRow(QStringLiteral("Pulse Interval"), PulseIntervalSpn);
    form->addRow(QStringLiteral("Package Interval"), PackageIntervalSpn);
    form->addRow(QStringLiteral("S-Pulse factor"), SPulseFactorSpn);
    form->addRow(UseClockingChk);
    form->addRow(UseGroupChk);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(UseGroupChk, &QCheckBox::toggled, this, [this](bool On) {
        if (On && !CurrentGroup) {
            VornMessageBox(QStringLiteral("No group selected"), QStringLiteral("Config"), MB_ICONWARNING);
            UseGroupChk->setChecked(false);
        }
    });
}

bool TVriskConfigRxForm::EditConfig(TVriskRxConfig& Config) {
    if (exec() != QDialog::Accepted)
        return false;
    Config.Pulse = static_cast<uint16_t>(PulseSpn->value());
    Config.PulseInterval = static_cast<uint16_t>(PulseIntervalSpn->value());
    Config.PackageInterval = static_cast<uint8_t>(PackageIntervalSpn->value());
    Config.UseClocking = UseClockingChk->isChecked();
    Config.SPulseFactor = static_cast<uint8_t>(SPulseFactorSpn->value());
    return true;
}

TRxControlerFrame* TRxControlerFrame::Instance() {
    return instance;
}

TRxControlerFrame* TRxControlerFrame::ShowFrame(QMainWindow* Window, TRxExchanges Exchanges) {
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
    data->InitFromRecorderIni(*CurrentLogger, QStringLiteral("Rx"), mid);

    auto* frame = new TRxControlerFrame(std::move(Exchanges), data);
    auto* dock = new QDockWidget(caption, Window);
    dock->setObjectName(QStringLiteral("RxControlerDock"));
    // Only "Close" ends the panel: it gives the port and the Recorder menu back.
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea);
    dock->setWidget(frame);
    if (Window)
        Window->addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->show();
    instance = frame;
    frame->chart_ = ShowOnlineChart(data);
    return frame;
}

TRxControlerFrame::TRxControlerFrame(TRxExchanges Exchanges, std::shared_ptr<TData> Data) : data_(std::move(Data)) {
    setObjectName(QStringLiteral("RxControlerFrame"));
    auto* outer = new QVBoxLayout(this);

    auto* commands = new QGroupBox(QStringLiteral("Commands"), this);
    auto* commandLayout = new QVBoxLayout(commands);
    auto button = [commands, commandLayout](const QString& Text, const char* Name) {
        auto* b = new QPushButton(Text, commands);
        b->setObjectName(QString::fromLatin1(Name));
        commandLayout->addWidget(b);
        return b;
    };
    ReadMESBtn = button(QStringLiteral("Retrieve MES packages"), "ReadMESBtn");
    ReadSingleByteBtn = button(QStringLiteral("Retrieve single byte"), "ReadSingleByteBtn");
    ConfigBtn = button(QStringLiteral("Config"), "ConfigBtn");
    DieBtn = button(QStringLiteral("Close"), "DieBtn");
    outer->addWidget(commands);

    auto* statistics = new QGroupBox(QStringLiteral("Statistics"), this);
    auto* statsLayout = new QGridLayout(statistics);
    IDSpn = spin(statistics, "IDSpn", RxIdMin, RxIdMax, RxIdDefault);
    IntervalSpn = spin(statistics, "IntervalSpn", RxIntervalMin, RxIntervalMax, RxIntervalDefault);
    ComboBox1 = new QComboBox(statistics);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(RxPatternNames());
    Memo2 = new QPlainTextEdit(statistics);
    Memo2->setObjectName(QStringLiteral("Memo2"));
    Memo2->setReadOnly(true);
    statsLayout->addWidget(new QLabel(QStringLiteral("ID"), statistics), 0, 0);
    statsLayout->addWidget(IDSpn, 0, 1);
    statsLayout->addWidget(new QLabel(QStringLiteral("Interval"), statistics), 1, 0);
    statsLayout->addWidget(IntervalSpn, 1, 1);
    statsLayout->addWidget(new QLabel(QStringLiteral("Type"), statistics), 2, 0);
    statsLayout->addWidget(ComboBox1, 2, 1);
    statsLayout->addWidget(Memo2, 3, 0, 1, 2);
    outer->addWidget(statistics, 1);

    auto* active = new QGroupBox(QStringLiteral("Active"), this);
    auto* activeLayout = new QVBoxLayout(active);
    CurrentLbl = new QLabel(active);
    CurrentLbl->setObjectName(QStringLiteral("CurrentLbl"));
    StopBtn = new QPushButton(QStringLiteral("Stop"), active);
    StopBtn->setObjectName(QStringLiteral("StopBtn"));
    StopBtn->setEnabled(false);
    Memo1 = new QPlainTextEdit(active);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    activeLayout->addWidget(CurrentLbl);
    activeLayout->addWidget(StopBtn);
    activeLayout->addWidget(Memo1, 1);
    outer->addWidget(active, 1);

    connect(ReadMESBtn, &QPushButton::clicked, this,
            [this] { readClick(2, RxCmdMes, RxMesSize, ReadMESBtn); });
    connect(ReadSingleByteBtn, &QPushButton::clicked, this,
            [this] { readClick(1, RxCmdSingleByte, RxSingleByteSize, ReadSingleByteBtn); });
    connect(ConfigBtn, &QPushButton::clicked, this, &TRxControlerFrame::configClick);
    connect(DieBtn, &QPushButton::clicked, this, &TRxControlerFrame::closeClick);
    connect(StopBtn, &QPushButton::clicked, this, &TRxControlerFrame::stopAction);
    connect(IDSpn, &QSpinBox::valueChanged, this, [this](int V) { stats_->SetId(V); });
    connect(IntervalSpn, &QSpinBox::valueChanged, this, &TRxControlerFrame::intervalChanged);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int Index) {
        stats_->Reset(Index);
        Memo2->setPlainText(stats_->GetReport());
    });

    TRxControler::TCallbacks cb;
    cb.Memo = [this](const QString& Text) { Memo1->appendPlainText(Text); };
    cb.Packet = [this](const TRxPacket& P) { packet(P); };
    cb.FileError = [this](const QString& Text) {
        if (!fileErrorShown_) {
            fileErrorShown_ = true;
            VornMessageBox(QStringLiteral("Could not write ") + Text, caption, MB_ICONERROR);
        }
    };
    controler_ = std::make_unique<TRxControler>(std::move(Exchanges), std::move(cb), stats_);
}

TRxControlerFrame::~TRxControlerFrame() {
    // The worker first (a stream still running is stopped): after the join no packet can
    // reach the table.
    controler_.reset();
    if (data_ && data_->RowCount() > 0) {
        const TDataFileFormat& f = DataFileFormat();
        if (!data_->SaveToFile(QString(f.FieldSeparator), f.Settings))
            VornMessageBox(data_->errorText(), caption, MB_ICONERROR);
    }
}

TVriskConfigRxForm* TRxControlerFrame::ConfigForm() {
    if (!configForm_)
        configForm_ = new TVriskConfigRxForm(this);
    return configForm_;
}

void TRxControlerFrame::SetMode(int Mode, const QString& Caption) {
    const int previous = mode_;
    if (StopBtn->isEnabled())
        stopAction();
    if (Mode != 0 && Mode != previous)
        Memo1->clear();
    mode_ = Mode;
    CurrentLbl->setText(Caption);
    StopBtn->setEnabled(Mode == 2);
}

void TRxControlerFrame::readClick(int Mode, uint8_t Command, int Size, QPushButton* Button) {
    SetMode(Mode, Button->text());
    // The worker stops a running stream before the command and reads only after "U".
    controler_->Retrieve(Command, Size);
}

void TRxControlerFrame::configClick() {
    TVriskRxConfig config;
    if (!ConfigForm()->EditConfig(config))
        return;
    pulse_ = config.Pulse;
    pulseInterval_ = config.PulseInterval;
    intervalChanged();
    stats_->SetId(IDSpn->value());
    SetMode(3, ConfigBtn->text());
    controler_->Config(config);
}

void TRxControlerFrame::intervalChanged() {
    stats_->SetInterval(RxIntervalDays(IntervalSpn->value(), pulse_, pulseInterval_));
}

void TRxControlerFrame::stopAction() {
    StopBtn->setEnabled(false);
    controler_->Stop();
    SetMode(0, QStringLiteral("Stop"));
}

void TRxControlerFrame::closeClick() {
    QWidget* dock = qobject_cast<QDockWidget*>(parentWidget());
    QPointer<QWidget> gone = dock ? dock : this;
    gone->hide();
    instance = nullptr;
    // The worker stops a running stream, then the port and the menu go back; the GUI never
    // waits for it.
    controler_->Finish([gone] {
        CommBusy = false;
        ShellServices().EnableRecorderMenu(true);
        if (gone)
            gone->deleteLater();
    });
}

void TRxControlerFrame::packet(const TRxPacket& P) {
    if (RxMemoFull(Memo1->blockCount()))
        Memo1->clear();
    Memo1->appendPlainText(P.MemoLine);
    Memo2->setPlainText(P.Report);
    const std::optional<double> values[] = {double(P.Packet.Value1), double(P.Packet.Value2),
                                            double(P.Packet.Value3)};
    data_->AddRow(static_cast<uint32_t>(data_->RowCount() + 1), values, P.Time);
    if (chart_ && TxChartRefreshDue(lastRefresh_, P.Time)) {
        chart_->RefreshFromData();
        lastRefresh_ = P.Time;
    }
}

void FreeRxControlerFrame() {
    if (!instance)
        return;
    QWidget* dock = instance->parentWidget();
    if (qobject_cast<QDockWidget*>(dock))
        delete dock;
    else
        delete instance.data();
    instance = nullptr;
}
