// The recovery of a commit from the record a killed run left, the record being any bytes.
//
// Input, first byte even: a record of any bytes. Flags: seal it (append the checksum line, so
// that the names, not the checksum, are what is tried), what stands at the record's name
// (the file, a FIFO, a folder, a link to a file outside), whether a hard link to the file
// outside lies in the folder under the backup name "1#1M1234.DAD.~bakAAAAAA", and (the high
// four bits) which state of the raw file, its report and their numbered copies the record
// meets (layOutState). The rest is the record's text.
// First byte odd: a real commit of the measurement's files, stopped after its n-th change (on a
// file system with or without hard links), then its record damaged: bytes changed at offsets
// the input gives, or cut short, and sealed again or not. Flag 8: before the recovery, someone
// else puts a file of theirs at a target of the commit or at the backup name beside it (the one
// the record gives, or where it gives none another): written over what is there, renamed over
// it or linked there as a second name, holding bytes of their own, as many bytes as the file
// there (or the commit's) but others, or another measurement's file (putTheirs). The bytes:
// flags (1 hard links, 2 seal again, 4 cut short, 8 someone else's file), the change to stop
// after (0-11), with flag 8 the name and the way (putTheirs), with flag 4 the length to cut
// to (two bytes, little-endian), then offsets (two bytes) each with a byte to XOR there.
//
// The folder <scratch>/m holds the files of the measurement 1M1234 (a numbered raw copy and a
// sound file in 1234/SSD among them), another measurement's file and a link to a file outside;
// decoys lie beside and above it. For a record of any bytes, the files that no commit writes
// (the raw file, the numbered copy, the connect image, a sound file in the sequence's archive
// folder 1/SSD) each have a whole copy at a backup name and a new file at a temporary name, so
// that a record replacing one of them proves itself (the seeds give the true size and SHA-256
// of both). The recovery goes by the program's table of what its commits write
// (MeasurementCommitTable), which no recorder is needed for. Checks, after it:
//   - nothing outside <scratch>/m changed (the decoys, the link's file);
//   - a record not followed changed nothing at all, and a damaged one that was not sealed again
//     is never followed;
//   - a file that no commit writes is never given other content (a Rename may move the raw
//     file and report away, to a free name);
//   - no file of <scratch>/m is gone without a whole replacement: its content is still under
//     some name, or its name now holds a file of the commit (a temporary's or backup's content,
//     none from outside the folder), never another file of the set; every content is one that
//     was there before (renames move whole files only);
//   - a new run that makes its first temporaries beside a killed commit's files takes none of
//     them while the record is there;
//   - a file someone else put there is never removed, moved or replaced: the same file with the
//     same bytes is under its name afterwards;
//   - a real commit whose record is untouched ends wholly in the earlier set or the new one,
//     someone else's file kept as it was put; it is refused (nothing changed) only when that
//     file lies at a name the record gives.
#include "FuzzSupport.h"

#include "conversion/ConversionOutputs.h"
#include "platform/AtomicFile.h"
#include "platform/FileCommit.h"
#include "support/CommitStop.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace {

using Tree = std::map<QString, QByteArray>;

QString root() {
    return FuzzDir();
}
QString folder() {
    return root() + QStringLiteral("/m");
}
QString recordPath() {
    return folder() + QStringLiteral("/1M1234.~commit");
}

QByteArray readBytes(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Every file, folder and link under the scratch folder, by path relative to it.
Tree snapshot() {
    Tree t;
    QDirIterator it(root(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = QDir(root()).relativeFilePath(info.filePath());
        if (info.isSymLink())
            t[name] = "<link>" + info.symLinkTarget().toUtf8();
        else if (info.isDir())
            t[name] = "<dir>";
        else if (info.isFile())
            t[name] = QByteArray("<file>") + readBytes(info.filePath());
        else
            t[name] = "<special>";
    }
    return t;
}

// The file a name leads to: one put in another's place with the same bytes is told apart by it.
using FileId = std::pair<dev_t, ino_t>;
std::optional<FileId> idOf(const QString& Path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(Path).constData(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

const TCommitTable& table() {
    static const TCommitTable t = MeasurementCommitTable();
    return t;
}

void put(const QString& Path, const QByteArray& Bytes) {
    FUZZ_CHECK(
        WriteFuzzFile(Path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(Bytes.constData()),
                                                     static_cast<size_t>(Bytes.size()))),
        Path.toStdString());
}

// The earlier set, the decoys, and what the commit of the input writes: name -> new content.
std::map<QString, QByteArray> layOut() {
    QDir().mkpath(folder() + QStringLiteral("/1234/SSD"));
    QDir().mkpath(root() + QStringLiteral("/outside"));
    put(root() + QStringLiteral("/victim.txt"), "decoy above");
    put(root() + QStringLiteral("/outside/victim.txt"), "decoy outside");
    put(folder() + QStringLiteral("/1M1234.DAT"), "earlier data");
    put(folder() + QStringLiteral("/1M1234.DAC"), "earlier conductivity");
    put(folder() + QStringLiteral("/1M1234.DAD"), "raw data");
    put(folder() + QStringLiteral("/1#1M1234.DAD"), "kept raw data");
    put(folder() + QStringLiteral("/2M1234.DAT"), "another measurement");
    put(folder() + QStringLiteral("/1234/SSD/3_1M1234.SSD"), "earlier sound");
    QFile::link(root() + QStringLiteral("/outside/victim.txt"), folder() + QStringLiteral("/1M1234.DAB"));
    return {{QStringLiteral("1M1234.DAT"), "new data"},
            {QStringLiteral("1M1234.DAC"), "new conductivity, longer"},
            {QStringLiteral("1M1234.CIT"), "new report"},
            {QStringLiteral("1234/SSD/3_1M1234.SSD"), "new sound"}};
}

// For each file no commit writes, a whole copy at a backup name and a new file ("new ...", 7 to
// 9 bytes) at a temporary name.
void layOutProofs() {
    QDir().mkpath(folder() + QStringLiteral("/1/SSD"));
    put(folder() + QStringLiteral("/1M1234.MID"), "image");
    put(folder() + QStringLiteral("/1/SSD/x1_1M1234.SSD"), "archived sound");
    for (const auto& [name, bytes, fresh] : std::vector<std::tuple<QString, QByteArray, QByteArray>>{
             {"1M1234.DAD", "raw data", "new raw"},
             {"1#1M1234.DAD", "kept raw data", "new raw"},
             {"1M1234.MID", "image", "new image"},
             {"1/SSD/x1_1M1234.SSD", "archived sound", "new sound"}}) {
        put(folder() + u'/' + name + QStringLiteral(".~bakEEEEEE"), bytes);
        put(folder() + u'/' + name + QStringLiteral(".~tmpAAAAAA"), fresh);
    }
}

// What a record of any bytes meets besides: 0, the raw file and its copy kept under "1#";
//   1: the raw file's report "1M1234.MIT" beside it;
//   2: "1#" free;
//   3: "1#" free for the raw file, an unrelated report kept there;
//   4: the raw file moved to "5#" (the first number free for both), its report still to go;
//   5: the raw file gone, an older unrelated raw file at "5#", the report still there;
//      (4 and 5: "1#" to "4#" each taken by a raw file or a report)
//   6: a whole copy of the earlier data file planted at a backup name, a new one at a temporary;
//   7: the same with the new data file in place of the earlier one.
void layOutState(int State) {
    const QString m = folder() + u'/';
    switch (State) {
    case 1:
        put(m + QStringLiteral("1M1234.MIT"), "report");
        break;
    case 2:
        QFile::remove(m + QStringLiteral("1#1M1234.DAD"));
        break;
    case 3:
        QFile::remove(m + QStringLiteral("1#1M1234.DAD"));
        put(m + QStringLiteral("1#1M1234.MIT"), "unrelated report");
        break;
    case 4:
    case 5:
        QFile::remove(m + QStringLiteral("1M1234.DAD"));
        put(m + QStringLiteral("1M1234.MIT"), "report");
        put(m + QStringLiteral("2#1M1234.DAD"), "older raw data 2");
        put(m + QStringLiteral("3#1M1234.MIT"), "older report 3");
        put(m + QStringLiteral("4#1M1234.DAD"), "older raw data 4");
        put(m + QStringLiteral("5#1M1234.DAD"), State == 4 ? "raw data" : "older raw data 5");
        break;
    case 6:
    case 7:
        put(m + QStringLiteral("1M1234.DAT.~bakEEEEEE"), "earlier data");
        put(m + (State == 6 ? QStringLiteral("1M1234.DAT.~tmpAAAAAA") : QStringLiteral("1M1234.DAT")),
            "new data");
        break;
    default:
        break;
    }
}

// A name (relative to the scratch folder) that a Replace of the table writes.
bool replacedByACommit(const QString& Name) {
    if (!Name.startsWith(QStringLiteral("m/")))
        return false;
    const QString relative = Name.mid(2);
    const qsizetype slash = relative.lastIndexOf(u'/');
    const QString folderName = slash < 0 ? QString() : relative.left(slash);
    for (const TCommitFiles& files : table()) {
        if (files.Kind != TCommitKind::Replace ||
            !QRegularExpression(QRegularExpression::anchoredPattern(files.Folder))
                 .match(folderName)
                 .hasMatch())
            continue;
        const QRegularExpression name(
            QStringLiteral("^(%1)1M1234\\.(%2)$").arg(files.Prefix, files.Extensions.join(u'|')),
            QRegularExpression::CaseInsensitiveOption);
        if (name.match(relative.mid(slash + 1)).hasMatch())
            return true;
    }
    return false;
}

QByteArray sealed(const QByteArray& Body) {
    return Body + "checksum " + QCryptographicHash::hash(Body, QCryptographicHash::Sha256).toHex() + '\n';
}

bool scratchName(const QString& Name) {
    return Name.contains(QStringLiteral(".~tmp")) || Name.contains(QStringLiteral(".~bak")) ||
           Name.endsWith(QStringLiteral(".~commit"));
}

void checkOutsideUnchanged(const Tree& Before, const Tree& After) {
    for (const auto& [name, bytes] : Before) {
        if (name == QStringLiteral("m") || name.startsWith(QStringLiteral("m/")))
            continue;
        FUZZ_CHECK(After.count(name) && After.at(name) == bytes, name.toStdString());
    }
    for (const auto& [name, bytes] : After) {
        if (!(name == QStringLiteral("m") || name.startsWith(QStringLiteral("m/"))))
            FUZZ_CHECK(Before.count(name), name.toStdString());
    }
    FUZZ_CHECK(readBytes(root() + QStringLiteral("/outside/victim.txt")) == "decoy outside", "decoy");
}

// A file at a name no commit writes keeps its content, or is moved away whole.
void checkUnwrittenKept(const Tree& Before, const Tree& After) {
    for (const auto& [name, bytes] : Before) {
        if (!name.startsWith(QStringLiteral("m/")) || scratchName(name) || !bytes.startsWith("<file>") ||
            replacedByACommit(name) || !After.count(name))
            continue;
        FUZZ_CHECK(After.at(name) == bytes, ("a file no commit writes was changed: " + name).toStdString());
    }
}

// No file is gone without a whole replacement of the commit's; no content is new.
void checkNothingLost(const Tree& Before, const Tree& After) {
    std::set<QByteArray> before, after, commits, outside;
    for (const auto& [name, bytes] : Before) {
        before.insert(bytes);
        if (!name.startsWith(QStringLiteral("m/")))
            outside.insert(bytes);
        else if (scratchName(name))
            commits.insert(bytes);
    }
    for (const auto& [name, bytes] : After) {
        after.insert(bytes);
        FUZZ_CHECK(before.count(bytes), ("a content that was not there: " + name).toStdString());
    }
    for (const auto& [name, bytes] : Before) {
        if (!name.startsWith(QStringLiteral("m/")) || scratchName(name) || !bytes.startsWith("<file>") ||
            after.count(bytes))
            continue;
        const bool replaced =
            After.count(name) && commits.count(After.at(name)) && !outside.count(After.at(name));
        FUZZ_CHECK(replaced, ("gone without a replacement: " + name).toStdString());
    }
}

void fuzzedRecord(FuzzInput& in) {
    layOut();
    layOutProofs();
    const uint8_t flags = in.Byte();
    layOutState(flags >> 4);
    const auto rest = in.Rest();
    QByteArray text(reinterpret_cast<const char*>(rest.data()), static_cast<qsizetype>(rest.size()));
    if (flags & 1)
        text = sealed(text);
    const QString record = recordPath();
    const QByteArray native = QFile::encodeName(record);
    switch ((flags >> 1) & 3) {
    case 0:
        put(record, text);
        break;
    case 1:
        FUZZ_CHECK(::mkfifo(native.constData(), 0600) == 0, "fifo");
        break;
    case 2:
        FUZZ_CHECK(QDir().mkdir(record), "folder");
        break;
    default:
        put(root() + QStringLiteral("/outside/1M1234.~commit"), text);
        QFile::link(root() + QStringLiteral("/outside/1M1234.~commit"), record);
        break;
    }
    if (flags & 8)
        FUZZ_CHECK(
            ::link(QFile::encodeName(root() + QStringLiteral("/outside/victim.txt")).constData(),
                   QFile::encodeName(folder() + QStringLiteral("/1#1M1234.DAD.~bakAAAAAA")).constData()) == 0,
            "hard link");
    const Tree before = snapshot();
    TCommitError error;
    const TRecovery result = RecoverCommit(record, table(), error);
    const Tree after = snapshot();
    if (FuzzVerbose())
        std::fprintf(stderr, "recovery %d: %s\n", int(result), qPrintable(error.Reason));
    checkOutsideUnchanged(before, after);
    checkNothingLost(before, after);
    checkUnwrittenKept(before, after);
    if (result == TRecovery::Refused)
        FUZZ_CHECK(after == before, "a record not followed changed files");
    if (((flags >> 1) & 3) != 0)
        FUZZ_CHECK(result == TRecovery::Refused, "a record that is no regular file was read");
}

// A new run of the program whose first temporaries lie beside the killed commit's files (a save,
// another conversion) sweeps their folders: while the record is there, it takes none of them.
void nextRunMakesTemporaries(const Tree& Killed) {
    ForgetSweptFolders();
    for (const QString& target : {QStringLiteral("/1M1234.DAT"), QStringLiteral("/1234/SSD/3_1M1234.SSD")}) {
        THeldTemporary temporary = CreateTemporaryBeside(folder() + target);
        FUZZ_CHECK(!temporary.isNull(), "a temporary of the next run");
        FUZZ_CHECK(QFile::remove(temporary.path()), "a temporary of the next run");
    }
    FUZZ_CHECK(snapshot() == Killed, "a new run's sweep took a file of the killed commit");
}

// How someone else's file takes a name, and what it holds.
enum class Way : uint8_t { InPlace, RenamedOver, HardLinked };
enum class Theirs : uint8_t { Own, SameSize, AnotherMeasurement };

// The backup the record gives Target ("<source>\t<target>\t<backup>\t..."); empty: none.
QString backupIn(const QByteArray& Record, const QString& Target) {
    for (const QByteArray& line : Record.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() >= 3 && QUrl::fromPercentEncoding(fields[1]) == Target)
            return QUrl::fromPercentEncoding(fields[2]);
    }
    return {};
}

// Puts a file of someone else's at a target (Slot 0-3, in the order of Fresh) or the backup
// name beside it (4-7): the one Record gives, else one it does not. True when Record gives
// that name.
bool putTheirs(int Slot, Way How, Theirs What, const std::map<QString, QByteArray>& Fresh,
               const QByteArray& Record, const Tree& Earlier) {
    const QString target = std::next(Fresh.begin(), Slot % 4)->first;
    QString name = target;
    bool named = true;
    if (Slot >= 4) {
        name = backupIn(Record, target);
        named = !name.isEmpty();
        if (!named)
            name = target + QStringLiteral(".~bakZZZZZZ");
    }
    const QString path = folder() + u'/' + name;
    const QString anotherMeasurement = folder() + QStringLiteral("/2M1234.DAT");
    QByteArray bytes = "put there by someone else";
    if (What == Theirs::AnotherMeasurement) {
        bytes = readBytes(anotherMeasurement);
    } else if (What == Theirs::SameSize) {
        // As many bytes as the file there, or the one the commit found or writes, but others.
        const auto earlier = Earlier.find(QStringLiteral("m/") + target);
        bytes = QFileInfo::exists(path)                 ? readBytes(path)
                : earlier != Earlier.end() && Slot >= 4 ? earlier->second.mid(int(std::strlen("<file>")))
                                                        : Fresh.at(target);
        bytes[0] = char(bytes[0] ^ 0x20);
    }
    QString theirs = anotherMeasurement;
    if (What != Theirs::AnotherMeasurement) {
        theirs = root() + QStringLiteral("/outside/theirs");
        if (How != Way::InPlace)
            put(theirs, bytes);
    }
    const QByteArray from = QFile::encodeName(theirs);
    const QByteArray to = QFile::encodeName(path);
    switch (How) {
    case Way::InPlace:
        put(path, bytes);
        break;
    case Way::RenamedOver:
        FUZZ_CHECK(::rename(from.constData(), to.constData()) == 0, "renamed over " + name.toStdString());
        break;
    case Way::HardLinked:
        ::unlink(to.constData());
        FUZZ_CHECK(::link(from.constData(), to.constData()) == 0, "linked at " + name.toStdString());
        break;
    }
    return named;
}

void realCommit(FuzzInput& in) {
    const std::map<QString, QByteArray> fresh = layOut();
    const uint8_t flags = in.Byte();
    const bool links = flags & 1, reseal = flags & 2, cut = flags & 4, changed = flags & 8;
    const int stop = 1 + in.Below(12);
    // Someone else's file: where (putTheirs), and the way plus 3 times what it holds.
    const int slot = changed ? in.Below(8) : 0;
    const uint8_t how = changed ? in.Byte() : 0;

    std::vector<TCommitRename> renames;
    std::vector<THeldTemporary> held;
    for (const auto& [name, bytes] : fresh) {
        const QString target = folder() + u'/' + name;
        THeldTemporary temporary = CreateTemporaryBeside(target);
        FUZZ_CHECK(!temporary.isNull(), "temporary");
        put(temporary.path(), bytes);
        renames.push_back({temporary.path(), target});
        held.push_back(std::move(temporary));
    }
    const Tree earlier = snapshot();
    StopCommitAt(stop, links);
    TCommitError error;
    const TCommitResult committed =
        CommitRenames(recordPath(), table(), TCommitKind::Replace, renames, error);
    SetCommitFaultHook({});
    if (committed != TCommitResult::Stopped)
        return;
    // Killed: nothing holds the new files any more.
    for (THeldTemporary& temporary : held)
        temporary.release();

    const QByteArray written = readBytes(recordPath());
    QByteArray text = written;
    if (cut)
        text.truncate(in.Word() % (text.size() + 1));
    while (in.Left() >= 3 && !text.isEmpty()) {
        const qsizetype at = in.Word() % text.size();
        text[at] = static_cast<char>(text[at] ^ in.Byte());
    }
    const bool resealed = reseal && text.contains("checksum ");
    if (resealed)
        text = sealed(text.left(text.lastIndexOf("checksum ")));
    put(recordPath(), text);

    const Tree killed = snapshot();
    nextRunMakesTemporaries(killed);
    const bool named =
        changed && putTheirs(slot, Way(how % 3), Theirs((how / 3) % 3), fresh, written, earlier);
    const Tree before = snapshot();
    // The names the change gave a file of someone else's (both names of a file written over in
    // place), and those it took one from.
    std::map<QString, std::optional<FileId>> theirs;
    std::set<QString> takenAway;
    for (const auto& [name, bytes] : before) {
        if (!killed.count(name) || killed.at(name) != bytes)
            theirs[name] = idOf(root() + u'/' + name);
    }
    for (const auto& [name, bytes] : killed) {
        if (!before.count(name))
            takenAway.insert(name);
    }

    const TRecovery result = RecoverCommit(recordPath(), table(), error);
    const Tree after = snapshot();
    if (FuzzVerbose())
        std::fprintf(stderr, "stop %d, recovery %d: %s\n", stop, int(result), qPrintable(error.Reason));
    checkOutsideUnchanged(before, after);
    checkNothingLost(before, after);
    checkUnwrittenKept(before, after);
    if (result == TRecovery::Refused)
        FUZZ_CHECK(after == before, "a record not followed changed files");
    for (const auto& [name, id] : theirs) {
        FUZZ_CHECK(after.count(name) && after.at(name) == before.at(name) && idOf(root() + u'/' + name) == id,
                   ("a file someone else put there was removed, moved or replaced: " + name).toStdString());
    }
    if (text != written && !resealed)
        FUZZ_CHECK(result == TRecovery::Refused, "a damaged record was followed");
    if (text == written) {
        if (result == TRecovery::Refused) {
            FUZZ_CHECK(named, "an untouched record refused for a file at a name it does not give");
            return;
        }
        FUZZ_CHECK(result == TRecovery::Completed || result == TRecovery::Undone, "an untouched record");
        // Wholly the earlier set or wholly the new one, nothing else left, but what someone
        // else did.
        Tree expected = earlier;
        for (auto it = expected.begin(); it != expected.end();)
            it = it->first.contains(QStringLiteral(".~tmp")) ? expected.erase(it) : std::next(it);
        if (result == TRecovery::Completed) {
            for (const auto& [name, bytes] : fresh)
                expected[QStringLiteral("m/") + name] = QByteArray("<file>") + bytes;
        }
        for (const QString& name : takenAway)
            expected.erase(name);
        for (const auto& [name, id] : theirs)
            expected[name] = before.at(name);
        FUZZ_CHECK(after == expected, "not one whole set");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzInit();
    ClearFuzzDir();
    // Each input is a run of its own: its first temporary in a folder sweeps it.
    ForgetSweptFolders();
    FuzzInput in(Data, Size);
    if (in.Byte() & 1)
        realCommit(in);
    else
        fuzzedRecord(in);
    return 0;
}

std::vector<FuzzSeed> MakeFuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    const auto add = [&seeds](const std::string& Name, const QByteArray& Bytes) {
        seeds.push_back({Name, std::vector<uint8_t>(Bytes.begin(), Bytes.end())});
    };
    // Real commits stopped at each change, with and without links; as left, damaged at a byte,
    // cut short, and a name changed with the checksum made to fit.
    for (int stop = 0; stop < 12; ++stop) {
        for (const int links : {0, 1}) {
            const std::string at = "-stop" + std::to_string(stop + 1) + (links ? "-links" : "-nolinks");
            add("commit" + at, QByteArray("\x01") + char(links) + char(stop));
            add("commit-flipped" + at,
                QByteArray("\x01") + char(links) + char(stop) + QByteArray("\x30\x00\x01", 3));
            add("commit-cut" + at,
                QByteArray("\x01") + char(links | 4) + char(stop) + QByteArray("\x40\x00", 2));
            add("commit-resealed" + at,
                QByteArray("\x01") + char(links | 2) + char(stop) + QByteArray("\x2a\x00\x03", 3));
        }
    }
    // Real commits with someone else's file put at a name before the recovery. The stops: 3 the
    // sound file renamed, 6 the .DAC renamed, 7 the .DAT's backup made, 8 the .DAT renamed, 9 and
    // 10 the sound file's and the .DAC's backups removed. Slots: 0-3 the targets (sound file,
    // .CIT, .DAC, .DAT), 4-7 their backups (the .CIT has none: a backup name the record does not
    // give). How: the way plus 3 times what the file holds.
    const auto outside = [&add](const std::string& What, int Stop, int Slot, int Way, int Holds, int Links) {
        const char* const ways[] = {"inplace", "renamed", "linked"};
        const char* const holds[] = {"theirs", "samesize", "othermeasurement"};
        add("commit-outside-" + What + '-' + ways[Way] + '-' + holds[Holds] + "-stop" + std::to_string(Stop) +
                (Links ? "-links" : "-nolinks"),
            QByteArray("\x01") + char(Links | 8) + char(Stop - 1) + char(Slot) + char(Way + 3 * Holds));
    };
    for (const int way : {0, 1, 2}) {
        // At the .DAT once it is renamed: bytes of their own, as many as the new file's.
        outside("dat", 8, 3, way, 0, 0);
        outside("dat", 8, 3, way, 0, 1);
        outside("dat", 8, 3, way, 1, 1);
        outside("dat-backup", 8, 7, way, 0, 1);
        // A name the recovery never touches.
        outside("cit-unnamed-backup", 8, 5, way, 0, 1);
    }
    // At the .DAT's backup name before the backup is made; at the .DAT while its backup is a
    // second name of it; at the .CIT before it is renamed; another measurement's file at the
    // .DAC; at the sound file and at its backup's name once the backup is removed.
    outside("dat-backup", 6, 7, 0, 0, 1);
    outside("dat", 7, 3, 0, 0, 1);
    outside("cit", 3, 1, 0, 0, 1);
    outside("dac", 8, 2, 1, 2, 1);
    outside("dac", 8, 2, 2, 2, 1);
    outside("sound", 9, 0, 0, 1, 1);
    outside("sound-backup", 10, 4, 1, 0, 0);
    // Hostile records, sealed. After a line's names: the new file's size and SHA-256, then the
    // earlier target's that the backup keeps (or two empty fields). The files' bytes are
    // layOut's, layOutProofs' and layOutState's.
    const auto facts = [](qint64 Size, const QByteArray& Bytes) {
        return '\t' + QByteArray::number(Size) + '\t' +
               QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex();
    };
    const auto fresh = [&facts](const QByteArray& New) { return facts(New.size(), New) + "\t\t\n"; };
    const auto over = [&facts](const QByteArray& New, const QByteArray& Earlier) {
        return facts(New.size(), New) + facts(Earlier.size(), Earlier) + '\n';
    };
    const QByteArray head = "commit record 4\nkind replace\n";
    const QByteArray renameHead = "commit record 4\nkind rename\n";
    const QByteArray end = "end\n";
    // The raw file's size lies ("raw data" is 8 bytes).
    const QByteArray overKept =
        renameHead + "1M1234.DAD\t1%231M1234.DAD\t1%231M1234.DAD.~bakAAAAAA" + facts(9, "raw data");
    const QByteArray rawAndReportTo5 = renameHead + "1M1234.DAD\t5%231M1234.DAD\t" + fresh("raw data") +
                                       "1M1234.MIT\t5%231M1234.MIT\t" + fresh("report") + end;
    // The new data file's size lies ("new data" is 8 bytes); its SHA-256 and the earlier one's
    // size and SHA-256 are true.
    const QByteArray plantedBackup = head + "1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t1M1234.DAT.~bakEEEEEE" +
                                     facts(9, "new data") + facts(12, "earlier data") + '\n' + end;
    const std::vector<std::tuple<std::string, int, QByteArray>> hostile{
        {"outside", 1, head + "../../outside/victim.txt\t1M1234.ZZZ\t" + fresh("decoy outside") + end},
        {"absolute", 1, head + "/etc/hostname\t1M1234.DAT\t" + fresh("localhost\n") + end},
        {"encoded", 1, head + "1M1234.DAT.~tmpAAAAAA\t..%2Fvictim.txt\t" + fresh("new data") + end},
        {"foreign-source", 1, head + "2M1234.DAT\t1M1234.DAT\t" + fresh("another measurement") + end},
        {"data-as-temporary", 1, head + "1M1234.DAT\t1M1234.DAC\t" + fresh("earlier data") + end},
        {"own-backup", 1,
         head + "1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t1M1234.DAT" + over("new data", "earlier data") + end},
        {"itself", 1, head + "1M1234.~commit\t1M1234.DAT\t" + fresh("new data") + end},
        {"link-target", 1, head + "1M1234.DAB.~tmpAAAAAA\t1M1234.DAB\t" + fresh("new data") + end},
        {"sound", 1,
         head + "1234/SSD/3_1M1234.SSD.~tmpAAAAAA\t1234/SSD/3_1M1234.SSD\t" + fresh("new sound") + end},
        {"done-lying", 1,
         head + "1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t1M1234.DAT.~bakAAAAAA" + facts(3, "new data") +
             facts(12, "earlier data") + '\n' + end},
        {"rename", 1, renameHead + "1M1234.DAD\t2%231M1234.DAD\t" + fresh("raw data") + end},
        // The raw file moved over the earlier retrieval's, with no backup named, or one named
        // (and described as that file is) but not there.
        {"rename-over-kept", 1, renameHead + "1M1234.DAD\t1%231M1234.DAD\t" + fresh("raw data") + end},
        {"rename-over-kept-backup-absent", 1,
         renameHead + "1M1234.DAD\t1%231M1234.DAD\t1%231M1234.DAD.~bakBBBBBB" +
             over("raw data", "kept raw data") + end},
        // The raw file's size lies, so the move is undone, with a "backup" that is a second name
        // of the file outside: described as that file is, or as the earlier raw file.
        {"undo-outside-backup", 9, overKept + facts(13, "decoy outside") + '\n' + end},
        {"undo-outside-backup-as-kept", 9, overKept + facts(13, "kept raw data") + '\n' + end},
        // Each proves itself (the earlier file's size and SHA-256, a whole copy at its backup
        // name, a whole new file), but changes a file no commit writes: the kept raw copy, the raw
        // file, the connect image, a sound file in the archive folder; the raw file moved over
        // the kept copy.
        {"replace-kept", 1,
         head + "1%231M1234.DAD.~tmpAAAAAA\t1%231M1234.DAD\t1%231M1234.DAD.~bakEEEEEE" +
             over("new raw", "kept raw data") + end},
        {"replace-raw", 1,
         head + "1M1234.DAD.~tmpAAAAAA\t1M1234.DAD\t1M1234.DAD.~bakEEEEEE" + over("new raw", "raw data") +
             end},
        {"replace-image", 1,
         head + "1M1234.MID.~tmpAAAAAA\t1M1234.MID\t1M1234.MID.~bakEEEEEE" + over("new image", "image") +
             end},
        {"replace-archived-sound", 1,
         head + "1/SSD/x1_1M1234.SSD.~tmpAAAAAA\t1/SSD/x1_1M1234.SSD\t1/SSD/x1_1M1234.SSD.~bakEEEEEE" +
             over("new sound", "archived sound") + end},
        {"rename-over-kept-copy", 1,
         renameHead + "1M1234.DAD\t1%231M1234.DAD\t1%231M1234.DAD.~bakEEEEEE" +
             over("raw data", "kept raw data") + end},
        // The kinds before: one that did not say what the backups keep, one that did not say
        // what the new file is (the "rename" record of that kind, which would prove itself).
        {"kind-before", 1, "commit record 2\nkind replace\n1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t\t8\nend\n"},
        {"kind-3", 1, "commit record 3\nkind rename\n1M1234.DAD\t2%231M1234.DAD\t\t8\t\t\nend\n"},
        // The raw file's numbered move (layOutState): the raw file alone while its report is
        // there, and with it; to "3#" while "1#" is free, and to "1#"; to "1#" where an
        // unrelated report is.
        {"rename-raw-alone-report-there", 1 | 1 << 4,
         renameHead + "1M1234.DAD\t2%231M1234.DAD\t" + fresh("raw data") + end},
        {"rename-raw-and-report", 1 | 1 << 4,
         renameHead + "1M1234.DAD\t2%231M1234.DAD\t" + fresh("raw data") + "1M1234.MIT\t2%231M1234.MIT\t" +
             fresh("report") + end},
        {"rename-to-3-while-1-free", 1 | 2 << 4,
         renameHead + "1M1234.DAD\t3%231M1234.DAD\t" + fresh("raw data") + end},
        {"rename-to-1-free", 1 | 2 << 4,
         renameHead + "1M1234.DAD\t1%231M1234.DAD\t" + fresh("raw data") + end},
        {"rename-to-1-unrelated-report", 1 | 3 << 4,
         renameHead + "1M1234.DAD\t1%231M1234.DAD\t" + fresh("raw data") + end},
        // The raw file's move to "5#" done, the report's still to do; "5#1M1234.DAD" the moved
        // raw file, or an older unrelated one with the raw file gone.
        {"rename-done-raw-to-5", 1 | 4 << 4, rawAndReportTo5},
        {"rename-done-raw-to-5-unrelated", 1 | 5 << 4, rawAndReportTo5},
        // To be undone, with a planted whole copy of the earlier data file at the backup name:
        // the new file at its temporary, or in place.
        {"undo-planted-backup", 1 | 6 << 4, plantedBackup},
        {"undo-planted-backup-done", 1 | 7 << 4, plantedBackup},
    };
    for (const auto& [name, flags, text] : hostile)
        add("record-" + name, QByteArray(1, '\0') + char(flags) + text);
    add("record-fifo", QByteArray(1, '\0') + char(2) + head + end);
    add("record-folder", QByteArray(1, '\0') + char(4) + head + end);
    add("record-link", QByteArray(1, '\0') + char(7) + head + end);
    add("record-unsealed", QByteArray(1, '\0') + char(0) + head + end);
    return seeds;
}
