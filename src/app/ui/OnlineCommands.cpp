/*
 * Runs the online measurement commands against the connected recorder. Most commands go through
 * startFrame, which opens a live window that keeps the link busy until it ends. MeasOnlineExecute
 * may instead run a blocking routine and then show the file it wrote. RetrieveMESDataClick does
 * its transfer on a worker thread behind a progress dialog, then writes, tabulates and charts the
 * records. All paths share Form2.CommBusy and the Recorder menu state, which are set before the
 * link is used and have to be released together.
 */
#include "app/ui/OnlineCommands.h"

#include "app/DataFileReader.h"
#include "app/OnlineDispatch.h"
#include "app/ViewCommands.h"
#include "app/ui/Main.h"
#include "conversion/ConversionSettings.h"
#include "conversion/Data.h"
#include "core/Checksums.h"
#include "core/CurrentFiles.h"
#include "core/CurrentLogger.h"
#include "core/ProgramTitle.h"
#include "core/ShellWindow.h"
#include "core/VornMessage.h"
#include "link/Com4.h"
#include "link/Delay.h"
#include "live/CompareTool.h"
#include "live/RetrieveMESData.h"
#include "live/ui/OnlVrisk2Frame.h"
#include "live/ui/OnlineWindow.h"
#include "operations/RecorderSettingsFiles.h"
#include "recorder/MemoryImages.h"
#include "operations/WorkerWindow.h"
#include "views/ui/DataChart.h"
#include "recorder/Recorder.h"
#include "core/EditionNames.h"
#include "platform/DateTime.h"

#include <QEventLoop>
#include <QProgressDialog>
#include <QString>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

namespace {

QString caption() {
    return ProgramTitle();
}

// The Recorder menu is the frame's until it ends.
void startFrame(TOnlineFrameKind Kind) {
    // The menu item may still be reachable after the recorder went offline, so the state is tested
    // before anything is marked busy.
    if (!CurrentRecorder().RecorderOnline || !CurrentLogger)
        return;
    Form2.CommBusy = true;
    ShellWindow().EnableRecorderMenu(false);
    ApplyDataFileFormat();
    // When Create succeeds, busy stays set and the menu stays disabled on return, because the
    // frame is still using the link. Only a failed start is undone here.
    if (!TOnlVrisk2Frame::Create(Kind, ConversionSettings().OnlineAsBin)) {
        Form2.CommBusy = false;
        ShellWindow().EnableRecorderMenu(true);
    }
}

// Maps the chosen routine to its call and passes on its success flag. A routine added to
// TOnlineRoutine without a case here ends at the final false, which MeasOnlineExecute handles as a
// communication failure and answers by setting the recorder offline.
bool runRoutine(TOnlineRoutine R) {
    switch (R) {
    case TOnlineRoutine::Temp:
        return RunOnlineTemp();
    case TOnlineRoutine::Load:
        return RunOnlineLoad();
    case TOnlineRoutine::ThreeD:
        return RunOnline3D();
    case TOnlineRoutine::TempDepth:
        return RunOnlineTempDepth();
    case TOnlineRoutine::TempLight:
        return RunOnlineTempLight();
    case TOnlineRoutine::MoorlinCtd:
        return RunOnlineMoorlinCtd();
    case TOnlineRoutine::Ctd:
        return RunOnlineCtd();
    }
    return false;
}

} // namespace

void InstallOnlineCommands(TMainForm& Form) {
    // The chart host keeps this workspace pointer in its lambda, not the form.
    // RemoveOnlineCommands therefore has to run before the workspace is destroyed.
    QMdiArea* workspace = Form.Workspace;
    SetOnlineChartHost([workspace](std::shared_ptr<TData> Data) { return ShowDataChart(workspace, std::move(Data), false); });
    SetViewHook(TViewHook::OnlineSecondaryMeasurementsClick, OnlineSecondaryMeasurementsClick);
    SetViewHook(TViewHook::OnlineMeasurementTransmitandEcho1Click, OnlineMeasurementTransmitandEcho1Click);
}

// Undoes InstallOnlineCommands: the chart host and both view hooks are cleared, so none of them
// can still be called through this registration.
void RemoveOnlineCommands() {
    ResetOnlineChartHost();
    SetViewHook(TViewHook::OnlineSecondaryMeasurementsClick, nullptr);
    SetViewHook(TViewHook::OnlineMeasurementTransmitandEcho1Click, nullptr);
}

// Picks a frame or a routine from the logger model, its T variant and the edition. The routine
// path holds the link for the whole call and releases it at the end, on success and failure alike.
void MeasOnlineExecute() {
    if (!CurrentRecorder().RecorderOnline || !CurrentLogger)
        return;
    const int model = static_cast<int>(CurrentLogger->GetLoggerType());
    const TOnlineChoice choice = OnlineChoiceFor(model, CurrentLogger->IsTVariant(), EditionIndex);
    if (choice.IsFrame) {
        // Returns before the busy flag is touched, since startFrame sets it itself and leaves it
        // set for the running frame.
        startFrame(choice.Frame);
        return;
    }
    Form2.CommBusy = true;
    ShellWindow().EnableRecorderMenu(false);
    ApplyDataFileFormat();
    if (runRoutine(choice.Routine)) {
        // The file the routine wrote, whatever the measurement file names.
        ViewDataFile(LastOnlineFileName(), 50);
    } else {
        // A failed routine closes the port and puts the shell offline, so the next online command
        // stops at its RecorderOnline test until a connection is made again.
        CloseComPort();
        ShellWindow().SetStatusText(2, QString());
        ShowCommError(QString());
        ShellWindow().SetOffline();
    }
    Form2.CommBusy = false;
    ShellWindow().EnableRecorderMenu(true);
    // Reached after a failed routine too, but not on the frame path.
    RecorderSettingsFiles().WriteRecorderIni();
}

void Command1Click() {
    startFrame(TOnlineFrameKind::VriskCommand1);
}

void Command2Click() {
    startFrame(TOnlineFrameKind::VriskCommand2);
}

void OnlineSecondaryMeasurementsClick() {
    startFrame(TOnlineFrameKind::FumaroSecondary);
}

void OnlineMeasurementTransmitandEcho1Click() {
    // startFrame tests CurrentLogger as well, but the model is read here to build its argument, so
    // the pointer has to be checked first. Model 34 gets its own frame kind.
    if (!CurrentLogger)
        return;
    startFrame(CurrentLogger->GetLoggerType() == 34 ? TOnlineFrameKind::VriskRxTransmitEcho
                                                     : TOnlineFrameKind::VriskTransmitEcho);
}

// Receives the MES packs, then turns the records into files, a data table and a chart. The worker
// captures locals of this function by reference, so the function must not leave before the join.
void RetrieveMESDataClick() {
    if (!CurrentRecorder().RecorderOnline || !CurrentLogger)
        return;
    // Tested before the busy flag and menu are changed, so this early return has nothing to
    // restore.
    if (Form2.UsesUsbDevice()) {
        VornMessageBox(QStringLiteral("Retrieve MES Data needs the serial port"), caption(), MB_ICONERROR);
        return;
    }
    Form2.CommBusy = true;
    ShellWindow().EnableRecorderMenu(false);
    ApplyDataFileFormat();
    const int32_t bytes = CurrentRecorder().MesByteCount;
    const int32_t records = CurrentRecorder().MesPackageCount;

    // The maximum is at least 1, because a QProgressDialog whose minimum and maximum are both 0
    // shows a busy indicator instead of steps.
    QProgressDialog progress(QStringLiteral("Retrieving MES data..."), QStringLiteral("Cancel"), 0,
                             std::max(1, MesPacksFor(bytes)));
    progress.setObjectName(QStringLiteral("MesProgress"));
    progress.setWindowTitle(QStringLiteral("Retrieve MES Data"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    // Without these two settings the dialog would reset and hide itself when the last pack sets
    // the maximum, before the worker has finished.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    // Cancel only raises the abort state. The worker sees it through the Delay.Aborted callback
    // and ends by itself, so the join below still takes place.
    QObject::connect(&progress, &QProgressDialog::canceled, [] { Delay.Abort(); });
    progress.show();

    TForm2MesPort port;
    TRetrieveMESData retrieval(port);
    TMesTransfer transfer;
    bool done = false;
    QEventLoop loop;
    // An abort left from earlier would otherwise end this transfer at its first check. The same
    // two calls after the join clear a cancel from this transfer for later users of Delay.
    Delay.Reset();
    Delay.SetAborted(false);
    std::thread worker([&] {
        transfer = retrieval.ReceivePacks(
            bytes,
            [&progress](int k, int n) {
                OnGuiThread([&progress, k, n] {
                    progress.setLabelText(QStringLiteral("Pack %1 of %2").arg(k).arg(n));
                    progress.setValue(k);
                });
            },
            [] { return Delay.Aborted(); });
        OnGuiThread([&] {
            done = true;
            loop.quit();
        });
    });
    // A quit issued before exec has no effect on a later exec, so the loop is skipped if the
    // worker's last step has already run.
    if (!done)
        loop.exec();
    // After the join nothing writes transfer or retrieval any more, so both can be read without a
    // lock.
    worker.join();
    Delay.Reset();
    Delay.SetAborted(false);
    progress.hide();

    const std::vector<TMesRecord> got = retrieval.Records(records);
    QString outcome = MesTransferOutcome(transfer);
    // Packs received before a cancel or error are kept: 3 of 10 packs still give files and a
    // chart. A started transfer that expected 0 packs also counts, while one that never started
    // writes nothing.
    const bool anything = transfer.Started && (transfer.PacksReceived > 0 || transfer.PacksExpected == 0);
    if (anything) {
        QString error;
        const QString mid = CurrentFiles().MidFileName();
        if (!WriteMesFiles(got, mid, error)) {
            outcome = error;
        } else {
            const TCompareTool tool;
            auto data = std::make_shared<TData>();
            data->InitFromRecorderIni(*CurrentLogger, QStringLiteral("DMT"), mid);
            for (const TMesRecord& r : got) {
                tool.Forward(CompareMesKind, r);
                TMesPacket p;
                DecodeMesPacket(p, r);
                const std::optional<double> values[] = {double(p.Value1), double(p.Value2), double(p.Value3)};
                // Rows are numbered from 1, and the same number serves as the time value: the
                // first record gets row 1 and time 1.0, the second row 2 and time 2.0.
                const auto row = static_cast<uint32_t>(data->RowCount() + 1);
                data->AddRow(row, values, static_cast<TDateTime>(row));
            }
            // The chart appears only once the table is saved. A failed save replaces the
            // transfer's outcome text with the table's error.
            if (!data->SaveToFile(QStringLiteral("\t"), DataFileFormat().Settings))
                outcome = data->errorText();
            else
                ShowOnlineChart(data);
        }
    }
    Form2.CommBusy = false;
    ShellWindow().EnableRecorderMenu(true);
    // Shown after the link is released. The icon depends on the exact text "Done", so changing
    // that wording in MesTransferOutcome would turn a success into an error box.
    VornMessageBox(outcome, caption(), outcome == QStringLiteral("Done") ? MB_ICONINFORMATION : MB_ICONERROR);
}
