#include "app/StartUp.h"
#include "app/ui/Main.h"
#include "conversion/Conv.h"
#include "core/EventLog.h"
#include "core/LoggerType.h"
#include "core/MB.h"
#include "core/VornMessage.h"
#include "core/ui/MessageBoxPresenter.h"
#include "core/GroupUtils.h"
#include "core/OpenVt.h"
#include "core/ui/NewGroupInput.h"
#include "core/ui/OpenVtForm.h"
#include "core/ui/TMF.h"
#include "operations/Connect.h"
#include "operations/Data2PC.h"
#include "operations/RetrievalReport.h"
#include "operations/UplDef.h"
#include "operations/ui/F10.h"
#include "operations/ui/RDForm.h"
#include "operations/ui/UplDef.h"
#include "platform/AppError.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pantrell");

    // A table row the program cannot serve ends the start before any window.
    try {
        CheckLoggerTypeTable();
    } catch (const AppError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    auto presenter = std::make_shared<MessageBoxPresenter>();
    SetMessagePresenter(presenter);

    if (!CheckByteOrder()) {
        QMessageBox::critical(nullptr, QString(), "Unsupported machine architecture, Big-Endian");
        return 1;
    }

    constexpr uint8_t PantrellEdition = 2;
    RunStartUp({KvoBrivoNr}, PantrellEdition);
    QApplication::setApplicationDisplayName(ApplicationTitle());

    TMainForm mainForm(QApplication::arguments());
    SetShellServices(&mainForm);
    presenter->SetMainWindow(&mainForm);
    auto waitWindow = std::make_shared<TMF>(&mainForm);
    SetWaitWindowSink(waitWindow);
    CreateF10Form(&mainForm);
    CreateRDform(&mainForm);
    SetRetrieveOptionsDialog(std::make_shared<TUplDefDialog>(&mainForm));
    // The retrieval converts with the conversion driver and its report.
    SetConversionService(std::make_shared<TStandardConversionService>());
    InstallRecorderReportGroupLines();
    InstallConversionGroupHandoff();
    // Groups ask for a member's alias and for the analysis program through these dialogs.
    RegisterNewGroupInput();
    RegisterOpenVtForm();
    mainForm.show();

    const int result = QApplication::exec();
    EventLog::Write("Closed " + ApplicationTitle().section(' ', 0, 0));
    ResetVestrelLocator();
    ResetGroupNameInput();
    ResetConversionGroupHandoff();
    ResetConversionService();
    ResetRetrieveOptionsDialog();
    ResetRDWindow();
    ResetF10Window();
    ResetWaitWindowSink();
    ResetShellServices();
    ResetMessagePresenter();
    return result;
}
