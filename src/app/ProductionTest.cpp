/*
 * Runs the production test of one recorder as a chain of steps and appends the outcome to a log.
 * RecorderF12TestExecute refuses or starts the run, runTest does the steps and returns the code of
 * the first one that fails, and TTestScope sets the communication options for the run and cleans
 * up after it. The log entry is written once the scope has ended, from the code and from
 * CurrentLogger, which therefore still has to describe the tested recorder.
 */
#include "app/ProductionTest.h"

#include "app/MainWindowState.h"
#include "app/RecorderCommands.h"
#include "core/ConnectionOptions.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/ProductionMode.h"
#include "core/SequenceServices.h"
#include "core/ShellWindow.h"
#include "link/Com4.h"
#include "platform/DateTime.h"
#include "platform/TextFile.h"
#include "recorder/Recorder.h"

#include <QFileInfo>

namespace {

// Erased is added to the success text only; a code outside 0 to 4 gives an empty text.
QString resultText(int Code, const QString& Erased) {
    switch (Code) {
    case 0:
        return QStringLiteral("OK") + Erased;
    case 1:
        return QStringLiteral("Error   F10 fault");
    case 2:
        return QStringLiteral("Error   Data Retrieval fault");
    case 3:
        return QStringLiteral("Error   Flash memory erase");
    case 4:
        return QStringLiteral("Error   IND->Recorder+Sleep");
    }
    return QString();
}

// The run's clean-up, whatever step ended it.
class TTestScope {
public:
    // The two echo options are read into the members before the body switches them on, so the
    // destructor can restore them.
    explicit TTestScope(IRecorderShellView& View)
        : view_(View), check_(DataEchoCheck), readBack_(DataEchoReadBack) {
        Form2.CommBusy = true;
        DataEchoCheck = true;
        DataEchoReadBack = true;
    }
    // Only the echo options go back to saved values: RidCompareTest and RidCrcTest are switched on
    // whatever they were before the run.
    ~TTestScope() {
        DataEchoCheck = check_;
        DataEchoReadBack = readBack_;
        Form2.CommBusy = false;
        RidCompareTest = true;
        RidCrcTest = true;
        view_.SetStatusText(2, QStringLiteral("PowOn"));
        TLogger::SetOffline();
    }
    // A copy would run the clean-up a second time.
    TTestScope(const TTestScope&) = delete;
    TTestScope& operator=(const TTestScope&) = delete;

private:
    IRecorderShellView& view_;
    bool check_;
    bool readBack_;
};

int runTest(bool ResetSeqNr) {
    TRecorderOperations& ops = RecorderOperations();
    // A recorder that is already on-line skips the connect and its event-log line, so such a run
    // cannot end with code 1.
    if (!CurrentRecorder().RecorderOnline) {
        if (!ops.ConnectAndGetRecorderId(1))
            return 1;
        const QString name = CurrentLogger ? CurrentLogger->RecorderName : QString();
        QString line = QStringLiteral("Connected to recorder (") + name + QStringLiteral(") Mode: ") +
                       GetRecorderModeText();
        if (!RidCrcTest)
            line += QStringLiteral(" CRC was disabled");
        EventLog::Write(line);
    }
    // A return of 0 counts as a failed retrieval.
    if (ops.RetrieveRecorderData(0, 1) == 0)
        return 2;
    // The erase is the last operand, so it is called for model 15 only; other models go straight
    // on to the sleep step.
    if (CurrentLogger && CurrentLogger->GetLoggerType() == 15 && !ops.EraseFlashMemory())
        return 3;
    // Without the sleep operations there is nothing to put the recorder to sleep with.
    if (!HasSleepOperations() || !SleepOperations().UpdateSettingsAndSleep(true, ResetSeqNr, 1, false, 0))
        return 4;
    return 0;
}

} // namespace

int RecorderF12TestExecute(IRecorderShellView& View, bool ResetSeqNr) {
    // Refused before TTestScope exists, since its destructor would clear the CommBusy that another
    // operation has set.
    if (!ProductionMode || Form2.CommBusy.load())
        return -1;
    int code = 0;
    {
        // The inner block ends the scope before the log is written: by then CommBusy is cleared
        // and the recorder is off-line.
        const TTestScope scope(View);
        code = runTest(ResetSeqNr);
    }
    WriteProductionTestLog(code);
    return code;
}

QStringList ProductionTestLogHead(const QString& Path) {
    return {QStringLiteral("\tFilename: ") + Path, QString(),
            QStringLiteral("\tRecorder       Date    -&-   Time       Result   Description"),
            QStringLiteral("\t") + QString(60, QLatin1Char('-'))};
}

QStringList ProductionTestLogEntry(const QString& RecorderName, TDateTime Now, int Code,
                                   const QString& Erased) {
    // With code 1 no recorder was connected, so eight blanks hold the column. A shorter name is
    // padded on the left, "1234" to four blanks and "1234"; a longer one is not cut.
    const QString name =
        Code == 1 ? QString(8, QLatin1Char(' ')) : RecorderName.rightJustified(8, QLatin1Char(' '));
    const QString when =
        FormatDateTime(u"ddddd tt", Now, FormatSettings::System()).rightJustified(20, QLatin1Char(' '));
    return {QStringLiteral("\t") + name + QStringLiteral("     ") + when + QStringLiteral("       ") +
                resultText(Code, Erased),
            QString(QChar(12))};
}

void WriteProductionTestLog(int Code) {
    QString erased;
    // The counters are shown only when this run has erased: model 15 with every step passed.
    if (Code == 0 && CurrentLogger && CurrentLogger->GetLoggerType() == 15) {
        const TEraseCounters& c = SequenceServices().EraseCounters();
        erased = QStringLiteral(" Erased P= ") + QString::number(c.ErasePage) + QStringLiteral(" S= ") +
                 QString::number(c.EraseSector);
    }
    const QString path = EventLog::ProductionTestLogFileName();
    const QString name = CurrentLogger ? CurrentLogger->RecorderName : QString();
    const QStringList entry = ProductionTestLogEntry(name, Now(), Code, erased);

    QString error;
    {
        const std::lock_guard<std::mutex> lock(EventLogLock);
        // Has to be asked before the file is opened, because appending creates it. The lock covers
        // the question and the writing, so two writers cannot both add the head.
        const bool fresh = !QFileInfo::exists(path);
        TextWriter out;
        if (out.open(path, TextWriter::Mode::Append)) {
            if (fresh) {
                for (const QString& line : ProductionTestLogHead(path))
                    out.writeLine(line);
            }
            for (const QString& line : entry)
                out.writeLine(line);
            // Closing is checked too, since text still buffered can fail to reach the disk at this
            // point.
            if (!out.close())
                error = out.errorText();
        } else {
            error = out.errorText();
        }
    }
    // The log's own lock is free again for this line.
    if (!error.isEmpty())
        EventLog::Write(QStringLiteral("Production test log not written: ") + error);
}
