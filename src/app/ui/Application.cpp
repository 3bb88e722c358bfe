#include "app/ui/OnlineCommands.h"
#include "app/ui/TestControllerCommands.h"
#include "app/ui/SettingsDialogs.h"
#include "app/ui/Application.h"
#include "app/RecorderFiles.h"
#include "app/ui/FileDialogs.h"
#include "app/ui/Wizards.h"
#include "app/ui/LocalMessages.h"
#include "services/ui/ScreenCapture.h"
#include "services/ui/SupportCommands.h"
#include "app/ui/GroupViewer.h"
#include "core/ConnectionOptions.h"

#include "app/DataViewOpener.h"
#include "app/RecorderCommands.h"
#include "app/StartUp.h"
#include "app/ui/Main.h"
#include "app/ui/PwAboutBox.h"
#include "conversion/Conv.h"
#include "conversion/MidDecoder.h"
#include "conversion/ui/DefOOR.h"
#include "conversion/ui/DefOorCorr.h"
#include "conversion/ui/DefReCon.h"
#include "conversion/ui/DefReConPres.h"
#include "conversion/ui/DefReConTemp.h"
#include "core/EditionNames.h"
#include "core/GroupUtils.h"
#include "core/LoggerType.h"
#include "core/MB.h"
#include "core/OpenVt.h"
#include "core/ProgramTitle.h"
#include "core/SequenceServices.h"
#include "core/VornMessage.h"
#include "core/ui/MessageBoxPresenter.h"
#include "core/ui/NewGroupInput.h"
#include "core/ui/OpenVtForm.h"
#include "core/ui/TMF.h"
#include "link/Com4.h"
#include "link/ui/ListUsbDevices.h"
#include "live/PtFumaro.h"
#include "operations/Connect.h"
#include "operations/Data2PC.h"
#include "operations/BatteryLife.h"
#include "operations/DefSeqNr.h"
#include "operations/ESM.h"
#include "operations/NewRBD.h"
#include "operations/RecorderSettingsFiles.h"
#include "operations/EraseFlash.h"
#include "operations/SM.h"
#include "operations/RetrievalReport.h"
#include "operations/UplDef.h"
#include "operations/ui/F10.h"
#include "operations/ui/RDForm.h"
#include "operations/ui/StepForm.h"
#include "operations/ui/BatteryLifeForm.h"
#include "operations/ui/DefSeqNrForm.h"
#include "operations/ui/UplDef.h"
#include "platform/AppError.h"
#include "sequence/FumaroProgram.h"
#include "sequence/SequenceServicesImpl.h"
#include "sequence/ui/NMS.h"
#include "sequence/ui/SequenceDialogs.h"
#include "views/ui/DataChart.h"

#include <QApplication>
#include <QPointer>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <utility>
#include <QString>
#include <cstdint>

namespace {

constexpr uint8_t PantrellEdition = 2;

// The start-up moves into the program's folder and applies the edition to the model table;
// a session's end gives both back, so that the next session (a test) starts as the first.
QString folderBeforeStart;

void reportStartFailure(const QString& Text, QString* ErrorText) {
    if (ErrorText)
        *ErrorText = Text;
}

} // namespace

TApplicationSession::~TApplicationSession() {
    ResetDataViewOpener();
    SetFileDialogs(nullptr);
    ResetVestrelLocator();
    ResetGroupNameInput();
    ResetConversionGroupHandoff();
    ResetConversionService();
    ResetRetrieveOptionsDialog();
    RemoveSettingsDialogs();
    ResetRDWindow();
    ResetF10Window();
    ResetSleepOperations();
    ESMWindow().Reset();
    SMWindow().Reset();
    ETMMFWindow().Reset();
    ResetBatteryLifeDialog();
    RbdfWindow().Reset();
    ResetDefSeqNrDialog();
    ResetWaitWindowSink();
    ResetShellWindow();
    ResetSequenceWizards();
    ResetDataFolders();
    ResetCurrentFiles();
    ResetRecorderSettingsFiles();
    ResetMidDecoder();
    ResetProgramTitle();
    ResetSequenceDialogs();
    ResetSequenceServices();
    RemoveSupportCommands();
    RemoveLocalMessages();
    RemoveWizards();
    RemoveOnlineCommands();
    SetFumaroProgram(nullptr);
    RemoveTestControllerCommands();
    Form2.SetUsbDeviceChooser(nullptr);
    mainForm_.reset();
    if (presenter_)
        ResetMessagePresenter();
    ResetLoggerTypeTables();
    if (!folderBeforeStart.isEmpty())
        QDir::setCurrent(std::exchange(folderBeforeStart, QString()));
}

std::unique_ptr<TApplicationSession> StartApplication(const QStringList& Arguments, const TApplicationOptions& Options,
                                                      QString* ErrorText) {
    // A table row the program cannot serve ends the start before any window.
    try {
        CheckLoggerTypeTable();
    } catch (const AppError& e) {
        reportStartFailure(QString::fromUtf8(e.what()), ErrorText);
        std::fprintf(stderr, "%s\n", e.what());
        return nullptr;
    }
    std::unique_ptr<TApplicationSession> session(new TApplicationSession);
    if (Options.InstallMessagePresenter) {
        session->presenter_ = std::make_shared<MessageBoxPresenter>();
        SetMessagePresenter(session->presenter_);
    }
    if (!CheckByteOrder()) {
        const QString text = QStringLiteral("Unsupported machine architecture, Big-Endian");
        VornMessageBox(text, QString(), MB_OK);
        reportStartFailure(text, ErrorText);
        return nullptr;
    }

    // Edition 2 allows model 2 only.
    folderBeforeStart = QDir::currentPath();
    RunStartUp(Options.AllowedModels.value_or(RArrayOfLoggerType{KvoBrivoNr}), PantrellEdition);
    // The sequence definition answers what the recorder operations ask of it.
    InstallSequenceServices();
    // The "Set New Measurement Sequence" dialogs, the template dialogs and the interval question.
    InstallSequenceDialogs();
    // The satellite recorder's start writes its chip program through the device operations.
    SetFumaroProgram(&PtFumaroProgram());
    QApplication::setApplicationDisplayName(ApplicationTitle());

    session->mainForm_ = std::make_unique<TMainForm>(Arguments);
    TMainForm& mainForm = *session->mainForm_;
    if (!mainForm.CreateError().isEmpty()) {
        // No half-built window: the folder message, and the program ends.
        const QString text = mainForm.CreateError();
        VornMessageBox(text, QString(), MB_OK | MB_ICONERROR);
        reportStartFailure(text, ErrorText);
        return nullptr;
    }
    mainForm.InstallShellSeams();
    if (session->presenter_)
        session->presenter_->SetMainWindow(&mainForm);
    SetWaitWindowSink(std::make_shared<TMF>(&mainForm));
    CreateF10Form(&mainForm);
    CreateNMSForm(&mainForm);
    CreateRDform(&mainForm);
    CreateESMForm(&mainForm);
    CreateSMForm(&mainForm);
    CreateETMMFForm(&mainForm);
    CreateRbdfForm(&mainForm);
    CreateDefSeqNrForm(&mainForm);
    // "Set Battery Life" is made on first use and kept, with its last calculation.
    SetBatteryLifeDialog([form = &mainForm, dialog = static_cast<TBatteryLifeForm*>(nullptr)](uint16_t& Value) mutable {
        if (!dialog)
            dialog = new TBatteryLifeForm(form);
        return dialog->Execute(Value);
    });
    // "&Disconnect" commands the recorder to sleep through these.
    SetSleepOperations(std::make_shared<TRecorderSleepOperations>());
    SetRetrieveOptionsDialog(std::make_shared<TUplDefDialog>(&mainForm));
    // The conversion settings dialogs, opened by the Edit commands.
    SetReconvertDefinitionDialog(std::make_shared<TDRDialog>(&mainForm));
    SetTempReconvertDialog(std::make_shared<TDRTDialog>(&mainForm));
    SetPresReconvertDialog(std::make_shared<TDRPDialog>(&mainForm));
    SetOorLimitsDialog(std::make_shared<TDefOorDialog>(&mainForm));
    SetOorCorrectionDialog(std::make_shared<TDefOorCorrDialog>(&mainForm));
    InstallSettingsDialogs(&mainForm);
    // The retrieval converts with the conversion driver and its report.
    SetConversionService(std::make_shared<TStandardConversionService>());
    InstallRecorderReportGroupLines();
    InstallConversionGroupHandoff();
    // Groups ask for a member's alias and for the analysis program through these dialogs.
    RegisterNewGroupInput();
    RegisterOpenVtForm();
    // The wizards of the Wizards menu and their panel at the left.
    InstallWizards(mainForm);
    // Online measurement: the frames' chart windows in the workspace, the device items.
    InstallOnlineCommands(mainForm);
    // Recorder > "Test Controller": the device test panels.
    InstallTestControllerCommands(mainForm);
    // Connecting through the USB box lets the user pick the box from the boxes attached.
    Form2.SetUsbDeviceChooser([main = QPointer<TMainForm>(&mainForm)]() -> std::shared_ptr<ICommunicationDevice> {
        try {
            return TListUsbDevicesForm::SelectDevice(RecorderUsbVendorId, RecorderUsbProductId, main);
        } catch (const AppError& e) {
            VornMessageBox(e.text(), QString(), MB_OK | MB_ICONERROR);
            return nullptr;
        }
    });
    // Other programs' messages (the RF wizard's external start) on the edition's local name.
    InstallLocalMessages(mainForm);
    // Settings > "Options", Help > "Check for Updates" and "Submit Ticket", F1, the start-up check.
    InstallSupportCommands(&mainForm, mainForm.Reg());
    // Converted data opens in chart-and-table windows inside the main window.
    QMdiArea* workspace = mainForm.Workspace;
    SetDataViewOpener([workspace](std::shared_ptr<TData> Data, bool ShowPoints) {
        ShowDataChart(workspace, std::move(Data), ShowPoints);
    });

    SetFileDialogs(Options.FileDialogs ? Options.FileDialogs : std::make_shared<TQtFileDialogs>());
    // PrintScreen saves a screenshot wherever the focus is.
    InstallScreenCaptureKeys();
    // The group viewer: its dock and its "Group" menu after "&File"; the window owns it.
    new TGroupViewerForm(&mainForm);

    mainForm.show();
    session->about_ = new TPwAboutForm(EditionName(EditionIndex), QStringLiteral("Version ") + VersionText(),
                                       mainForm.Help1, &mainForm);
    if (Options.StartupQuestion) {
        TMainForm* form = &mainForm;
        QTimer::singleShot(0, form, [form] { form->StartupQuestion(); });
    }
    return session;
}

int RunApplication(QApplication& App) {
    Q_UNUSED(App);
    QString error;
    std::unique_ptr<TApplicationSession> session = StartApplication(QApplication::arguments(), {}, &error);
    if (!session)
        return 1;
    return QApplication::exec();
}
