/*
 * Docks the receiver's test panel and shows what comes in as text, as a report and as table rows.
 * The buttons hand commands to controler_, whose callbacks bring back memo lines, packets and file
 * errors; a packet updates both memos and adds a row to the panel's table. The panel gives stats_
 * its ID, interval and pattern and passes it to controler_ as well. One file-wide pointer holds
 * the open panel, so a second request shows that one again.
 */
#include "live/ui/RxControlerFrame.h"

#include "conversion/Data.h"
#include "core/LoggerGroup.h"
#include "core/VornMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <optional>

namespace {

// Becomes null by itself when the panel is deleted. It has the base's type because the base's
// static functions work on it; Instance casts it back.
QPointer<TTestPanelFrame> instance;

QSpinBox* spin(QWidget* Parent, const char* Name, int Min, int Max, int Value) {
    auto* s = new QSpinBox(Parent);
    s->setObjectName(QString::fromLatin1(Name));
    // The range must come before the value: a new QSpinBox allows 0 to 99, so a start value of 710
    // would be cut to 99.
    s->setRange(Min, Max);
    s->setValue(Value);
    return s;
}

} // namespace

TVriskConfigRxForm::TVriskConfigRxForm(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("VriskConfigRxForm"));
    setWindowTitle(QStringLiteral("Config"));
    auto* form = new QFormLayout(this);
    // The upper limits keep the casts in EditConfig lossless: 32767 fits in 16 bits, and 255 and
    // 200 fit in 8.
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
            // This fires toggled again with On false, which the condition above lets pass, so the
            // box appears once.
            UseGroupChk->setChecked(false);
        }
    });
}

// Config is written only on "OK"; after "Cancel" it is untouched. The fields are not filled from
// Config: they show what was last entered, as ConfigForm keeps one dialog for the panel's life.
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
    // The cast holds because only this class's constructor hands the pointer to the base.
    return static_cast<TRxControlerFrame*>(instance.data());
}

TRxControlerFrame* TRxControlerFrame::ShowFrame(QMainWindow* Window, TRxExchanges Exchanges) {
    // With a panel already open, the Exchanges given here are dropped and the panel keeps its own.
    if (ShowOpen(instance))
        return Instance();
    std::shared_ptr<TData> data = PanelTable(QStringLiteral("Rx"));
    // Without a table there is no panel: the caller gets null and nothing is docked.
    if (!data)
        return nullptr;
    auto* frame = new TRxControlerFrame(std::move(Exchanges), std::move(data));
    frame->dockInto(Window, QStringLiteral("RxControlerDock"));
    return frame;
}

TRxControlerFrame::TRxControlerFrame(TRxExchanges Exchanges, std::shared_ptr<TData> Data)
    : TTestPanelFrame(instance, std::move(Data)) {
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

    outer->addWidget(activeGroup(), 1);

    // The first number is the panel mode passed to SetMode: 2 for MES packages, 1 for single
    // bytes; configClick uses 3 and stopAction 0.
    connect(ReadMESBtn, &QPushButton::clicked, this,
            [this] { readClick(2, RxCmdMes, RxMesSize, ReadMESBtn); });
    connect(ReadSingleByteBtn, &QPushButton::clicked, this,
            [this] { readClick(1, RxCmdSingleByte, RxSingleByteSize, ReadSingleByteBtn); });
    connect(ConfigBtn, &QPushButton::clicked, this, &TRxControlerFrame::configClick);
    // The worker stops a running stream last, then the port and the menu go back.
    connect(DieBtn, &QPushButton::clicked, this, [this] { closePanel(*controler_); });
    // Connected only after the boxes have their start values and the list its items, so building
    // the panel sets off none of these handlers.
    connect(IDSpn, &QSpinBox::valueChanged, this, [this](int V) { stats_->SetId(V); });
    connect(IntervalSpn, &QSpinBox::valueChanged, this, &TRxControlerFrame::intervalChanged);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this](int Index) {
        // A new pattern starts the statistics over, and the report is shown at once instead of
        // with the next packet.
        stats_->Reset(Index);
        Memo2->setPlainText(stats_->GetReport());
    });

    TRxControler::TCallbacks cb;
    cb.Memo = [this](const QString& Text) { addMemo(Text); };
    cb.Packet = [this](const TRxPacket& P) { packet(P); };
    cb.FileError = [this](const QString& Text) { showFileError(Text); };
    // Made last, so the memos and the table that the callbacks write to exist before the first
    // call. The callbacks hold a bare this, so the controller must not call them once the frame is
    // gone.
    controler_ = std::make_unique<TRxControler>(std::move(Exchanges), std::move(cb), stats_);
}

TVriskConfigRxForm* TRxControlerFrame::ConfigForm() {
    // Made on first use and owned by the panel as its parent; keeping it preserves the entries
    // from one opening to the next.
    if (!configForm_)
        configForm_ = new TVriskConfigRxForm(this);
    return configForm_;
}

void TRxControlerFrame::readClick(int Mode, uint8_t Command, int Size, QPushButton* Button) {
    // The mode is set before the command is handed over, so the answers find the panel already
    // switched. The button's own text serves as the title.
    SetMode(Mode, Button->text());
    // The worker stops a running stream before the command and reads only after "U".
    controler_->Retrieve(Command, Size);
}

void TRxControlerFrame::configClick() {
    TVriskRxConfig config;
    // A cancelled dialog leaves the mode, the statistics and the receiver as they were.
    if (!ConfigForm()->EditConfig(config))
        return;
    // Kept because the statistics' interval is derived from both values; intervalChanged has to
    // come after the two assignments to use the new ones.
    pulse_ = config.Pulse;
    pulseInterval_ = config.PulseInterval;
    intervalChanged();
    stats_->SetId(IDSpn->value());
    SetMode(3, ConfigBtn->text());
    controler_->Config(config);
}

void TRxControlerFrame::intervalChanged() {
    // The box's value alone is not enough: the result also depends on the last accepted pulse and
    // pulse interval, so this runs after a config as well as after an edit.
    stats_->SetInterval(RxIntervalDays(IntervalSpn->value(), pulse_, pulseInterval_));
}

void TRxControlerFrame::stopAction() {
    // Disabled first, so a second click cannot ask for another stop while this one is under way.
    StopBtn->setEnabled(false);
    controler_->Stop();
    SetMode(0, QStringLiteral("Stop"));
}

void TRxControlerFrame::packet(const TRxPacket& P) {
    // A full memo is emptied as a whole before the new line goes in, so the latest packet stays
    // visible. The table rows are not affected.
    if (RxMemoFull(Memo1->blockCount()))
        Memo1->clear();
    Memo1->appendPlainText(P.MemoLine);
    Memo2->setPlainText(P.Report);
    // Widened to the optional doubles a row is made of; a packet fills all three columns, so none
    // is left empty.
    const std::optional<double> values[] = {double(P.Packet.Value1), double(P.Packet.Value2),
                                            double(P.Packet.Value3)};
    // Rows are numbered from 1: a table with 0 rows gives the new one number 1, a table with 41
    // gives 42.
    Data()->AddRow(static_cast<uint32_t>(Data()->RowCount() + 1), values, P.Time);
    // Called after AddRow, so the new row is already in the table when the panel learns of the
    // sample.
    sampleAdded(P.Time);
}

// Lets other code remove the panel without access to the pointer, which is private to this file.
void FreeRxControlerFrame() {
    TTestPanelFrame::FreePanel(instance);
}
