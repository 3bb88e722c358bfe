#include "conversion/ConversionOutputs.h"

#include "platform/FileAccess.h"

#include "conversion/Data.h"
#include "conversion/DataFileHeaders.h"
#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/LoggerType.h"
#include "core/VornMessage.h"
#include "platform/AtomicFile.h"
#include "platform/FileCommit.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

const std::array<QString, OutputFileCount> extensions{
    QStringLiteral("DAB"), QStringLiteral("DAT"), QStringLiteral("DAC"), QStringLiteral("OOR"),
    QStringLiteral("HAT"), QStringLiteral("HAS"), QStringLiteral("TNR"), QStringLiteral("ACC"),
    QStringLiteral("MNR"), QStringLiteral("MHN"), QStringLiteral("MAG"), QStringLiteral("BMD"),
    QStringLiteral("BAD"), QStringLiteral("BTD"), QStringLiteral("BCD")};

std::mutex hookLock;
TOutputFaultHook faultHook;
int faultErrno = EBUSY;

// False, with the hook's system error in Error, when the hook refuses the step.
bool hookAllows(TOutputStage stage, const QString& target, int& Error) {
    TOutputFaultHook hook;
    int error = EBUSY;
    {
        std::lock_guard<std::mutex> lock(hookLock);
        hook = faultHook;
        error = faultErrno;
    }
    if (!hook || hook(stage, target))
        return true;
    Error = error;
    return false;
}

// Errors of a file that another program holds (busy, a running program's file, a lock); every
// other error is the file system's own (read-only, full, I/O, another device, permissions) and
// is shown as it is.
bool heldByAnotherProgram(int error) {
    return error == EBUSY || error == ETXTBSY || error == EAGAIN;
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

const QString terminating = QStringLiteral("\rTerminating conversion!");

// Position of the extension's dot in a file name, or -1 when the name part has none.
qsizetype extensionDot(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    return dot > slash ? dot : -1;
}

bool occupied(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Only a regular file, or nothing, is replaced: a link, a FIFO or a folder at an output's name
// is named to the user rather than silently replaced or written through.
bool replaceable(const QString& target) {
    return WhyNotReplaceable(target).isEmpty();
}

bool isHeartRateModel(TLoggerType model) {
    return model == KvoHeartNr || model == KvoHeartRFnr || model == KvoBrivoHRTnr;
}

} // namespace

QString OutputExtension(TOutputFile File) {
    return extensions[static_cast<std::size_t>(File)];
}

QString SoundFilesFolder() {
    return CurrentLogger ? CurrentLogger->GetSerialText() + QStringLiteral("/SSD") : QString();
}

TCommitTable MeasurementCommitTable() {
    // The text files of the pass, the data sets, and the files others write to a temporary of
    // the set: the angle file, the rotated raw file, the GPS files and the report.
    QStringList outputs(extensions.begin(), extensions.end());
    for (const QString& kind : ConversionDataKinds) {
        if (!outputs.contains(kind))
            outputs << kind;
    }
    outputs << QStringLiteral("A90") << QStringLiteral("DAR") << QStringLiteral("GPS")
            << QStringLiteral("POS") << QStringLiteral("AGF") << QStringLiteral("CIT");
    // The sound files lie in "<serial>/SSD" of the recorder whose measurement it is, a serial
    // being four or five digits: the measurement says whose, never the recorder connected now,
    // so that a record is judged the same whichever recorder is current, or none.
    const QString sound = QStringLiteral("[0-9]{4,5}/SSD");
    return {
        {TCommitKind::Replace, QString(), QString(), outputs},
        // "<n>#<base>": the first number up to 9999 free for both.
        {TCommitKind::Rename, QString(), QStringLiteral("#"), {QStringLiteral("DAD"), QStringLiteral("MIT")}, LastKeptNumber},
        // "<measurement number>_<base>.SSD" and ".SSC", "<number>_<kind>_<number>_<base>.SFS",
        // each with an "x" before it where the name was held by another program.
        {TCommitKind::Replace, sound, QStringLiteral("x?[0-9]+_"), {QStringLiteral("SSD"), QStringLiteral("SSC")}},
        {TCommitKind::Replace, sound, QStringLiteral("x?[0-9]+_[0-9]+_[0-9]+_"), {QStringLiteral("SFS")}},
    };
}

void SetOutputFaultHook(TOutputFaultHook Hook, int Errno) {
    std::lock_guard<std::mutex> lock(hookLock);
    faultHook = std::move(Hook);
    faultErrno = Errno;
}

int TConversionOutputs::RemoveStaleTemporaries(const QString& MeasurementFileName) {
    const QFileInfo measurement(MeasurementFileName);
    if (MeasurementFileName.isEmpty() || measurement.completeBaseName().isEmpty())
        return 0;
    // A commit a killed run left half done: its record says which files are whose.
    TCommitError error;
    switch (RecoverCommit(CommitRecordPath(MeasurementFileName), MeasurementCommitTable(), error)) {
    case TRecovery::None:
        break;
    case TRecovery::Completed:
        EventLog::Write(QStringLiteral("Conversion: completed the interrupted commit of the files of %1")
                            .arg(MeasurementFileName));
        break;
    case TRecovery::Undone:
        EventLog::Write(QStringLiteral("Conversion: undid the interrupted commit of the files of %1")
                            .arg(MeasurementFileName));
        break;
    case TRecovery::Failed:
        // Its temporaries and backups stay for a later try.
        EventLog::Write(QStringLiteral("Conversion: the interrupted commit of the files of %1 cannot be finished: %2: %3")
                            .arg(MeasurementFileName, error.File, error.Reason));
        return 0;
    case TRecovery::Refused:
        // Nothing it names is touched, its litter neither; the commit shows the box.
        EventLog::Write(QStringLiteral("Conversion: ") + RefusedRecordText(error.File, error));
        return 0;
    case TRecovery::Stopped:
        return 0;
    }

    const QDir folder = measurement.dir();
    // "<base>.<ext>" + a tag + six characters of the random alphabet, nothing else.
    const QRegularExpression pattern(
        QStringLiteral("^%1\\.[A-Za-z0-9]{1,4}(%2|%3)[A-Za-z0-9]{6}$")
            .arg(QRegularExpression::escape(measurement.completeBaseName()),
                 QRegularExpression::escape(TemporaryTag.toString()),
                 QRegularExpression::escape(BackupTag.toString())),
        QRegularExpression::CaseInsensitiveOption);
    int removed = 0;
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : entries) {
        const QRegularExpressionMatch match = pattern.match(info.fileName());
        if (!match.hasMatch() || info.isSymLink() || !info.isFile())
            continue;
        const QString path = info.filePath();
        if (match.captured(1).compare(BackupTag, Qt::CaseInsensitive) != 0) {
            // Only one no running writer holds.
            if (RemoveStaleTemporary(path))
                ++removed;
            continue;
        }
        // A backup no record names (a run that kept none) whose target is gone is all that is
        // left of that file: it goes back.
        const QString target = path.left(path.size() - BackupTag.size() - SiblingSuffixLength);
        if (QString reason; !occupied(target) && RenameFile(path, target, reason, TReplace::Never))
            continue;
        if (QFile::remove(path))
            ++removed;
    }
    if (removed > 0)
        EventLog::Write(QStringLiteral("Conversion: removed %1 temporary files of an interrupted run beside %2")
                            .arg(removed)
                            .arg(MeasurementFileName));
    return removed;
}

TConversionOutputs::TConversionOutputs(const QString& MeasurementFileName,
                                       const TDataFileFormatSettings& Formats)
    : measurementFileName_(MeasurementFileName), formats_(Formats) {}

TConversionOutputs::~TConversionOutputs() {
    if (state_ == State::Open)
        Discard();
}

QString TConversionOutputs::TargetName(const QString& Ext) const {
    const QString ext = Ext.startsWith(u'.') ? Ext.mid(1) : Ext;
    const qsizetype dot = extensionDot(measurementFileName_);
    return (dot >= 0 ? measurementFileName_.left(dot) : measurementFileName_) + u'.' + ext;
}

QString TConversionOutputs::InputExtension() const {
    const qsizetype dot = extensionDot(inputName_);
    return dot >= 0 ? inputName_.mid(dot + 1) : QString();
}

void TConversionOutputs::ShowEmptyInputMessage() const {
    VornMessageBox(QStringLiteral("No data in ") + inputName_ + terminating,
                   InputExtension() + QStringLiteral(" File empty"), MB_ICONERROR);
}

bool TConversionOutputs::SetupDataFiles(const QString& InputName, const QString& InputPath) {
    if (state_ != State::Open)
        return false;
    inputName_ = InputName;
    const QString path = InputPath.isEmpty() ? InputName : InputPath;
    const QString ext = InputExtension();
    if (!QFileInfo::exists(path)) {
        failWith(ext + QStringLiteral(" File Not Found"), QStringLiteral("Not found: ") + InputName);
        return false;
    }
    if (!input_.open(path)) {
        // Read access is refused for the file's own reason (a folder, no permission, an I/O
        // error), never because another program has it open: that reason is the text.
        failWith(ext + QStringLiteral(" File handle error"), WithFinalNames(input_.errorText()));
        return false;
    }
    if (input_.AtEnd()) {
        CloseInput();
        ShowEmptyInputMessage();
        error_ = QStringLiteral("No data in ") + InputName;
        Discard();
        return false;
    }
    for (TOutputFile kind : {TOutputFile::Dab, TOutputFile::Dat, TOutputFile::Dac, TOutputFile::Oor}) {
        if (!openText(kind))
            return false;
    }
    File(TOutputFile::Dac)->writeLine(DacSectionLine(1));
    if (CurrentLogger && isHeartRateModel(CurrentLogger->GetLoggerType())) {
        for (TOutputFile kind : {TOutputFile::Hat, TOutputFile::Has}) {
            AssignFileLogged(TargetName(OutputExtension(kind)), QStringLiteral("Conv.SetupDataFiles"));
            TextWriter* w = openText(kind);
            if (!w)
                return false;
            // A failed header write stays in the writer and fails the commit.
            WriteEcgHeader(*w, formats_);
        }
    }
    return true;
}

bool TConversionOutputs::openCompanion(TOutputFile Kind) {
    TextWriter* w = openText(Kind);
    if (!w)
        return false;
    // As with the ECG headers, a failed write is reported by the commit.
    if (Kind == TOutputFile::Btd)
        WriteBtdHeader(*w, formats_);
    else if (Kind == TOutputFile::Bcd)
        WriteBcdHeader(*w, formats_);
    return true;
}

TConversionOutputs::Entry* TConversionOutputs::findTarget(const QString& Target) {
    for (auto& e : entries_) {
        if (e->Target == Target)
            return e.get();
    }
    return nullptr;
}

THeldTemporary TConversionOutputs::createTemporary(const QString& Target) {
    if (int error = 0; !hookAllows(TOutputStage::Create, Target, error)) {
        failOnFile(QStringLiteral("Cannot write"), Target, error);
        return {};
    }
    // Made new under a name of its own, no link followed; an existing target passes its
    // permissions on. What the system said is the reason (a new name is never another
    // program's).
    QString reason;
    THeldTemporary held = CreateTemporaryBeside(Target, &reason);
    if (held.isNull()) {
        showFileFault(QStringLiteral("Cannot write"), Target, reason, 0);
        Discard();
    }
    return held;
}

TConversionOutputs::Entry* TConversionOutputs::addEntry(const QString& Target) {
    if (state_ != State::Open)
        return nullptr;
    if (!replaceable(Target)) {
        failNotReplaceable(Target);
        return nullptr;
    }
    THeldTemporary temporary = createTemporary(Target);
    if (temporary.isNull())
        return nullptr;
    // One temporary per target: the later output is the one that counts.
    if (Entry* old = findTarget(Target)) {
        closeEntry(*old);
        QFile::remove(old->Temporary);
        std::erase_if(entries_, [old](const std::unique_ptr<Entry>& e) { return e.get() == old; });
    }
    auto entry = std::make_unique<Entry>();
    entry->Target = Target;
    entry->Temporary = temporary.path();
    entry->Held = std::move(temporary);
    entries_.push_back(std::move(entry));
    return entries_.back().get();
}

TextWriter* TConversionOutputs::openText(TOutputFile Kind) {
    Entry* e = addEntry(TargetName(OutputExtension(Kind)));
    if (!e)
        return nullptr;
    auto writer = std::make_unique<TextWriter>();
    if (!writer->open(e->Temporary, TextWriter::Mode::Truncate)) {
        failWith(QStringLiteral("File handle error"), WithFinalNames(writer->errorText()));
        return nullptr;
    }
    e->Kind = static_cast<int>(Kind);
    writers_[static_cast<std::size_t>(Kind)] = writer.get();
    e->Writer = std::move(writer);
    return writers_[static_cast<std::size_t>(Kind)];
}

void TConversionOutputs::closeEntry(Entry& E) {
    if (!E.Writer)
        return;
    if (!E.Writer->close() && E.Error.isEmpty()) {
        E.Error = WithFinalNames(E.Writer->errorText());
        if (E.Error.isEmpty())
            E.Error = QStringLiteral("Cannot write \"%1\"").arg(E.Target);
    }
    if (E.Kind >= 0)
        writers_[static_cast<std::size_t>(E.Kind)] = nullptr;
    E.Writer.reset();
}

void TConversionOutputs::Close(TOutputFile Kind) {
    for (auto& e : entries_) {
        if (e->Kind == static_cast<int>(Kind))
            closeEntry(*e);
    }
}

void TConversionOutputs::CloseInput() {
    input_.close();
}

std::optional<QString> TConversionOutputs::TemporaryFor(const QString& Ext) {
    Entry* e = addEntry(TargetName(Ext));
    if (!e)
        return std::nullopt;
    return e->Temporary;
}

std::optional<QString> TConversionOutputs::TemporaryForTarget(const QString& Target) {
    Entry* e = addEntry(Target);
    if (!e)
        return std::nullopt;
    return e->Temporary;
}

bool TConversionOutputs::CanReplace(const QString& Target) {
    int error = 0;
    return replaceable(Target) && hookAllows(TOutputStage::Create, Target, error);
}

void TConversionOutputs::SetWriteError(const QString& Ext, const QString& ErrorText) {
    if (state_ != State::Open)
        return;
    QString text = WithFinalNames(ErrorText);
    if (text.isEmpty())
        text = QStringLiteral("Cannot write \"%1\"").arg(TargetName(Ext));
    failWith(QStringLiteral("File handle error"), text);
}

bool TConversionOutputs::SaveDataSet(TData& Set, const QString& Separator, const FormatSettings& Settings) {
    if (state_ != State::Open)
        return false;
    Entry* e = addEntry(Set.FileName);
    if (!e)
        return false;
    if (!Set.SaveToFile(Separator, Settings, e->Temporary)) {
        QString text = WithFinalNames(Set.errorText());
        if (text.isEmpty())
            text = QStringLiteral("Cannot write \"%1\"").arg(Set.FileName);
        failWith(QStringLiteral("File handle error"), text);
        return false;
    }
    // Its rows are in the temporary now.
    std::erase_if(rowsFiles_, [&Set](const RowsFile& r) {
        if (r.Set != &Set)
            return false;
        QFile::remove(r.Path);
        return true;
    });
    return true;
}

bool TConversionOutputs::StreamDataSet(TData& Set, const QString& Separator, const FormatSettings& Settings) {
    if (state_ != State::Open)
        return false;
    const QString& target = Set.FileName;
    if (!replaceable(target)) {
        failNotReplaceable(target);
        return false;
    }
    THeldTemporary held = createTemporary(target);
    if (held.isNull())
        return false;
    const QString rows = held.path();
    rowsFiles_.push_back({&Set, target, rows, std::move(held)});
    if (!Set.StreamRowsTo(rows, Separator, Settings)) {
        QString text = WithFinalNames(Set.errorText());
        if (text.isEmpty())
            text = QStringLiteral("Cannot write \"%1\"").arg(target);
        failWith(QStringLiteral("File handle error"), text);
        return false;
    }
    return true;
}

void TConversionOutputs::removeRowsFiles() {
    for (const RowsFile& r : rowsFiles_)
        QFile::remove(r.Path);
    rowsFiles_.clear();
}

bool TConversionOutputs::WriteFailed() const {
    for (const auto& e : entries_) {
        if (!e->Error.isEmpty() || (e->Writer && !e->Writer->errorText().isEmpty()))
            return true;
    }
    return false;
}

bool TConversionOutputs::Commit() {
    if (state_ == State::Committed)
        return true;
    if (state_ == State::Discarded)
        return false;
    CloseInput();
    for (auto& e : entries_)
        closeEntry(*e);
    for (const auto& e : entries_) {
        if (!e->Error.isEmpty()) {
            failWith(QStringLiteral("File handle error"), e->Error);
            return false;
        }
    }
    for (const auto& e : entries_) {
        if (!replaceable(e->Target)) {
            failNotReplaceable(e->Target);
            return false;
        }
    }

    // One step for the whole set: a killed run leaves a record beside it, from which the next
    // conversion of the measurement completes or undoes it (RemoveStaleTemporaries).
    std::vector<TCommitRename> renames;
    for (const auto& e : entries_)
        renames.push_back({e->Temporary, e->Target});
    TCommitError error;
    int refusedWith = 0;
    const TCommitResult result =
        CommitRenames(CommitRecordPath(measurementFileName_), MeasurementCommitTable(), TCommitKind::Replace,
                      renames, error, [&refusedWith](const QString& target) {
                          return hookAllows(TOutputStage::Commit, target, refusedWith);
                      });
    if (result == TCommitResult::Done) {
        entries_.clear();
        removeRowsFiles();
        state_ = State::Committed;
        return true;
    }
    if (result == TCommitResult::Failed && error.Refused) {
        error_ = RefusedRecordText(error.File, error);
        VornMessageBox(error_ + terminating, QStringLiteral("File handle error"), MB_ICONERROR);
    } else if (result != TCommitResult::Stopped) {
        const int code = error.Errno != 0 ? error.Errno : refusedWith;
        showFileFault(QStringLiteral("Cannot replace"), error.File, code != 0 ? systemReason(code) : error.Reason, code);
    }
    // An unfinished commit needs its temporaries to be finished later; a stopped one leaves
    // everything as a killed process does.
    if (result == TCommitResult::Failed)
        Discard();
    else
        abandon();
    return false;
}

void TConversionOutputs::abandon() {
    CloseInput();
    for (auto& e : entries_)
        closeEntry(*e);
    entries_.clear();
    rowsFiles_.clear();
    writers_.fill(nullptr);
    state_ = State::Discarded;
}

void TConversionOutputs::Discard() {
    CloseInput();
    for (auto& e : entries_) {
        closeEntry(*e);
        QFile::remove(e->Temporary);
    }
    entries_.clear();
    removeRowsFiles();
    writers_.fill(nullptr);
    if (state_ == State::Open)
        state_ = State::Discarded;
}

QString TConversionOutputs::WithFinalNames(QString Text) const {
    for (const auto& e : entries_)
        Text.replace(e->Temporary, e->Target);
    for (const RowsFile& r : rowsFiles_)
        Text.replace(r.Path, r.Target);
    return Text;
}

std::vector<QString> TConversionOutputs::Temporaries() const {
    std::vector<QString> list;
    for (const auto& e : entries_)
        list.push_back(e->Temporary);
    for (const RowsFile& r : rowsFiles_)
        list.push_back(r.Path);
    return list;
}

void TConversionOutputs::failOnFile(const QString& Action, const QString& Target, int Error) {
    showFileFault(Action, Target, systemReason(Error), Error);
    Discard();
}

void TConversionOutputs::failNotReplaceable(const QString& Target) {
    // What is at the name (a link, a FIFO, a folder) is the user's to move: the conversion
    // neither follows nor removes it.
    error_ = QStringLiteral("Cannot replace \"%1\": %2").arg(Target, WhyNotReplaceable(Target));
    VornMessageBox(error_ + QStringLiteral("\rRemove or rename it and convert again") + terminating,
                   QStringLiteral("File handle error"), MB_ICONERROR);
    Discard();
}

void TConversionOutputs::showFileFault(const QString& Action, const QString& Target, const QString& Reason, int Error) {
    error_ = QStringLiteral("%1 \"%2\": %3").arg(Action, Target, Reason);
    const QString text =
        heldByAnotherProgram(Error) ? Target + QStringLiteral(" is in use (by another program)") : error_;
    VornMessageBox(text + terminating, QStringLiteral("File handle error"), MB_ICONERROR);
}

void TConversionOutputs::failWith(const QString& Caption, const QString& Reason) {
    error_ = Reason;
    VornMessageBox(Reason + terminating, Caption, MB_ICONERROR);
    Discard();
}
