/*
 * Runs the conductivity fits and the writing of new RBD files for a list of files on a worker
 * thread, while the calling GUI thread keeps processing events. The worker fills a vector of runs
 * and an error text that belong to the caller, and the caller reads them only after the worker has
 * been joined. Charts and reports are then opened on the GUI thread, those of finished items also
 * when a later one failed.
 */
#include "app/ProductionCommands.h"

#include "app/DataViewOpener.h"
#include "conversion/ConductivityOptimisation.h"
#include "core/MB.h"
#include "core/ProgramTitle.h"
#include "core/ShellWindow.h"
#include "core/VornMessage.h"
#include "link/Delay.h"
#include "platform/AppError.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

const QString ConductivityCommandCaption = QStringLiteral("Conductivity Optimization");

namespace {

// Starts empty; SelectArcFiles then gives an empty list, with which both commands return false at
// once.
TArcFileSelector& selector() {
    static TArcFileSelector s;
    return s;
}

// Runs Work on a worker while the wait window shows Text; the GUI thread keeps processing
// events (boxes, the window) until the worker has ended. Returns the error text, empty on success.
QString runBehindWaitWindow(const QString& Text, const std::function<void()>& Work) {
    QString error;
    std::atomic<bool> finished{false};
    ShowConverting(Text);
    {
        // The jthread joins at the end of this block, so error, finished and whatever Work
        // captured outlive the worker. An exception must not leave the thread function, as that
        // would end the program; its text is carried out in error instead.
        std::jthread worker([&] {
            try {
                Work();
            } catch (const AppError& e) {
                error = e.text();
            } catch (const std::exception& e) {
                error = QString::fromLocal8Bit(e.what());
            }
            finished.store(true);
        });
        // The time limit brings the loop back to the flag even when events keep coming.
        while (!finished.load())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    CloseWait();
    return error;
}

// The hook ignores both progress numbers; returning false asks the work to stop.
TProgressHook cancelByDelay() {
    return [](qint64, qint64) { return !Delay.Aborted(); };
}

} // namespace

void SetArcFileSelector(TArcFileSelector Selector) {
    selector() = std::move(Selector);
}

void ResetArcFileSelector() {
    selector() = nullptr;
}

QStringList SelectArcFiles() {
    return selector() ? selector()() : QStringList();
}

bool RunConductivityOptimisationCommand(const QStringList& Files) {
    if (Files.isEmpty())
        return false;
    // Without this, an abort left from an earlier operation would cancel the first file.
    Delay.SetAborted(false);
    std::vector<TOptimisationRun> runs;
    bool cancelled = false;
    const QString error = runBehindWaitWindow(QStringLiteral("Conductivity optimisation"), [&] {
        for (const QString& file : Files) {
            // Each file runs twice, with optimise true and then false, so two files give up to
            // four runs.
            for (const bool optimise : {true, false}) {
                std::optional<TOptimisationRun> run =
                    RunConductivityOptimisation(file, 7, optimise, cancelByDelay());
                if (!run) {
                    // An empty result means the run was cancelled. The remaining files are
                    // skipped, but the runs already in the vector are still shown.
                    cancelled = true;
                    return;
                }
                runs.push_back(std::move(*run));
            }
        }
    });
    // What was done before a failure is still shown.
    for (const TOptimisationRun& run : runs) {
        for (const auto& chart : run.Charts)
            OpenDataView(chart, false);
        ShellWindow().ViewTextFile(run.ReportFile, false);
    }
    if (!error.isEmpty()) {
        VornMessageBox(error, ConductivityCommandCaption, MB_OK | MB_ICONERROR);
        return false;
    }
    return !cancelled;
}

bool RunArcNewRbdCommand(const QStringList& Files, TLoggerType Model) {
    if (Files.isEmpty())
        return false;
    std::vector<TNewRbdRun> runs;
    const QString error = runBehindWaitWindow(QStringLiteral("New RBD files"), [&] {
        // An exception ends the loop here; the files before it keep their entry and their summary
        // is shown before the error box.
        for (const QString& file : Files)
            runs.push_back(WriteNewRbdFiles(file, Model));
    });
    for (const TNewRbdRun& run : runs)
        ShellWindow().ViewTextFile(run.SummaryFile, false);
    if (!error.isEmpty()) {
        VornMessageBox(error, ConductivityCommandCaption, MB_OK | MB_ICONERROR);
        return false;
    }
    VornMessageBox(QStringLiteral("OK"), ProgramTitle(), MB_OK);
    return true;
}
