// The recovery of a commit from the record a killed run left, the record being any bytes.
//
// Input, first byte even: a record of any bytes. Flags: seal it (append the checksum line, so
// that the names, not the checksum, are what is tried), what stands at the record's name
// (the file, a FIFO, a folder, a link to a file outside), and whether a hard link to the file
// outside lies in the folder under the backup name "1#1M1234.DAD.~bakAAAAAA". The rest is the
// record's text.
// First byte odd: a real commit of the measurement's files, stopped after its n-th change (on a
// file system with or without hard links), then its record damaged: bytes changed at offsets
// the input gives, or cut short, and sealed again or not.
//
// The folder <scratch>/m holds the files of the measurement 1M1234 of the recorder 1234 (a
// numbered raw copy and a sound file in 1234/SSD among them), another measurement's file and a
// link to a file outside; decoys lie beside and above it. For a record of any bytes, the files
// that no commit writes (the raw file, the numbered copy, the connect image, a sound file in
// the sequence's archive folder 1/SSD) each have a whole copy at a backup name and a new file
// at a temporary name, so that a record replacing one of them proves itself. The recovery goes
// by the program's table of what its commits write (MeasurementCommitTable). Checks, after it:
//   - nothing outside <scratch>/m changed (the decoys, the link's file);
//   - a record not followed changed nothing at all, and a damaged one that was not sealed again
//     is never followed;
//   - a file that no commit writes is never given other content (a Rename may move the raw
//     file and report away, to a free name);
//   - no file of <scratch>/m is gone without a whole replacement: its content is still under
//     some name, or its name now holds a file of the commit (a temporary's or backup's content,
//     none from outside the folder), never another file of the set; every content is one that
//     was there before (renames move whole files only);
//   - a real commit whose record is untouched ends wholly in the earlier set or the new one.
#include "FuzzSupport.h"

#include "conversion/ConversionOutputs.h"
#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "platform/AtomicFile.h"
#include "platform/FileCommit.h"
#include "support/AllModels.h"
#include "support/CommitStop.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <map>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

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

// The program's table, for the recorder 1234.
const TCommitTable& table() {
    static const TCommitTable t = [] {
        CreateCurrentLogger(AllModels());
        CurrentLogger->SetLoggerType(KvoBrivoNr);
        CurrentLogger->SetSerialNumber(1234);
        return MeasurementCommitTable();
    }();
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

// A name (relative to the scratch folder) that a Replace of the table writes.
bool replacedByACommit(const QString& Name) {
    if (!Name.startsWith(QStringLiteral("m/")))
        return false;
    const QString relative = Name.mid(2);
    const qsizetype slash = relative.lastIndexOf(u'/');
    const QString folderName = slash < 0 ? QString() : relative.left(slash);
    for (const TCommitFiles& files : table()) {
        if (files.Kind != TCommitKind::Replace || files.Folder != folderName)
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
    const auto rest = in.Rest();
    QByteArray text(reinterpret_cast<const char*>(rest.data()), static_cast<qsizetype>(rest.size()));
    if (flags & 1)
        text = sealed(text);
    const QString record = recordPath();
    const QByteArray native = QFile::encodeName(record);
    switch ((flags >> 1) & 3) {
    case 0:
        FUZZ_CHECK(
            WriteFuzzFile(record, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.constData()),
                                                           static_cast<size_t>(text.size()))),
            "record");
        break;
    case 1:
        FUZZ_CHECK(::mkfifo(native.constData(), 0600) == 0, "fifo");
        break;
    case 2:
        FUZZ_CHECK(QDir().mkdir(record), "folder");
        break;
    default:
        FUZZ_CHECK(WriteFuzzFile(root() + QStringLiteral("/outside/1M1234.~commit"),
                                 std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.constData()),
                                                          static_cast<size_t>(text.size()))),
                   "record outside");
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

void realCommit(FuzzInput& in) {
    const std::map<QString, QByteArray> fresh = layOut();
    const uint8_t flags = in.Byte();
    const bool links = flags & 1, reseal = flags & 2, cut = flags & 4;
    const int stop = 1 + in.Below(12);

    std::vector<TCommitRename> renames;
    for (const auto& [name, bytes] : fresh) {
        const QString target = folder() + u'/' + name;
        const QString temporary = CreateTemporaryBeside(target);
        FUZZ_CHECK(!temporary.isEmpty(), "temporary");
        FUZZ_CHECK(WriteFuzzFile(temporary,
                                 std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                          static_cast<size_t>(bytes.size()))),
                   "temporary");
        renames.push_back({temporary, target});
    }
    const Tree earlier = snapshot();
    StopCommitAt(stop, links);
    TCommitError error;
    const TCommitResult committed =
        CommitRenames(recordPath(), table(), TCommitKind::Replace, renames, error);
    SetCommitFaultHook({});
    if (committed != TCommitResult::Stopped)
        return;

    QFile f(recordPath());
    FUZZ_CHECK(f.open(QIODevice::ReadOnly), "record");
    const QByteArray written = f.readAll();
    f.close();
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
    FUZZ_CHECK(WriteFuzzFile(recordPath(),
                             std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.constData()),
                                                      static_cast<size_t>(text.size()))),
               "record");

    const Tree before = snapshot();
    const TRecovery result = RecoverCommit(recordPath(), table(), error);
    const Tree after = snapshot();
    if (FuzzVerbose())
        std::fprintf(stderr, "stop %d, recovery %d: %s\n", stop, int(result), qPrintable(error.Reason));
    checkOutsideUnchanged(before, after);
    checkNothingLost(before, after);
    checkUnwrittenKept(before, after);
    if (result == TRecovery::Refused)
        FUZZ_CHECK(after == before, "a record not followed changed files");
    if (text != written && !resealed)
        FUZZ_CHECK(result == TRecovery::Refused, "a damaged record was followed");
    if (text == written) {
        FUZZ_CHECK(result == TRecovery::Completed || result == TRecovery::Undone, "an untouched record");
        // Wholly the earlier set or wholly the new one, nothing else left.
        Tree expected = earlier;
        for (auto it = expected.begin(); it != expected.end();)
            it = it->first.contains(QStringLiteral(".~tmp")) ? expected.erase(it) : std::next(it);
        if (result == TRecovery::Completed) {
            for (const auto& [name, bytes] : fresh)
                expected[QStringLiteral("m/") + name] = QByteArray("<file>") + bytes;
        }
        FUZZ_CHECK(after == expected, "not one whole set");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzInit();
    ClearFuzzDir();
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
    // Hostile records, sealed. A line's last two fields: the earlier target kept as the backup,
    // by its size and SHA-256 ("earlier data": 12 bytes; "kept raw data", "decoy outside": 13).
    const auto earlier = [](const QByteArray& Bytes) {
        return '\t' + QByteArray::number(Bytes.size()) + '\t' +
               QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex();
    };
    const QByteArray head = "commit record 3\nkind replace\n";
    const QByteArray renameHead = "commit record 3\nkind rename\n";
    const QByteArray overKept = renameHead + "1M1234.DAD\t1%231M1234.DAD\t1%231M1234.DAD.~bakAAAAAA\t9";
    const std::vector<std::tuple<std::string, char, QByteArray>> hostile{
        {"outside", 1, head + "../../outside/victim.txt\t1M1234.ZZZ\t\t999\t\t\nend\n"},
        {"absolute", 1, head + "/etc/hostname\t1M1234.DAT\t\t5\t\t\nend\n"},
        {"encoded", 1, head + "1M1234.DAT.~tmpAAAAAA\t..%2Fvictim.txt\t\t8\t\t\nend\n"},
        {"foreign-source", 1, head + "2M1234.DAT\t1M1234.DAT\t\t19\t\t\nend\n"},
        {"data-as-temporary", 1, head + "1M1234.DAT\t1M1234.DAC\t\t1\t\t\nend\n"},
        {"own-backup", 1,
         head + "1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t1M1234.DAT\t8" + earlier("earlier data") + "\nend\n"},
        {"itself", 1, head + "1M1234.~commit\t1M1234.DAT\t\t8\t\t\nend\n"},
        {"link-target", 1, head + "1M1234.DAB.~tmpAAAAAA\t1M1234.DAB\t\t8\t\t\nend\n"},
        {"sound", 1, head + "1234/SSD/3_1M1234.SSD.~tmpAAAAAA\t1234/SSD/3_1M1234.SSD\t\t9\t\t\nend\n"},
        {"done-lying", 1,
         head + "1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t1M1234.DAT.~bakAAAAAA\t3" + earlier("earlier data") +
             "\nend\n"},
        {"rename", 1, renameHead + "1M1234.DAD\t2%231M1234.DAD\t\t8\t\t\nend\n"},
        // The raw file moved over the earlier retrieval's, with no backup named, or one named
        // (and described as that file is) but not there.
        {"rename-over-kept", 1, renameHead + "1M1234.DAD\t1%231M1234.DAD\t\t8\t\t\nend\n"},
        {"rename-over-kept-backup-absent", 1,
         renameHead + "1M1234.DAD\t1%231M1234.DAD\t1%231M1234.DAD.~bakBBBBBB\t8" + earlier("kept raw data") +
             "\nend\n"},
        // The raw file's size lies, so the move is undone, with a "backup" that is a second name
        // of the file outside: described as that file is, or as the earlier raw file.
        {"undo-outside-backup", 9, overKept + earlier("decoy outside") + "\nend\n"},
        {"undo-outside-backup-as-kept", 9, overKept + earlier("kept raw data") + "\nend\n"},
        // Each proves itself (the earlier file's size and SHA-256, a whole copy at its backup
        // name, a whole new file), but changes a file no commit writes: the kept raw copy, the raw
        // file, the connect image, a sound file in the archive folder; the raw file moved over
        // the kept copy.
        {"replace-kept", 1,
         head + "1%231M1234.DAD.~tmpAAAAAA\t1%231M1234.DAD\t1%231M1234.DAD.~bakEEEEEE\t7" +
             earlier("kept raw data") + "\nend\n"},
        {"replace-raw", 1,
         head + "1M1234.DAD.~tmpAAAAAA\t1M1234.DAD\t1M1234.DAD.~bakEEEEEE\t7" + earlier("raw data") +
             "\nend\n"},
        {"replace-image", 1,
         head + "1M1234.MID.~tmpAAAAAA\t1M1234.MID\t1M1234.MID.~bakEEEEEE\t9" + earlier("image") + "\nend\n"},
        {"replace-archived-sound", 1,
         head + "1/SSD/x1_1M1234.SSD.~tmpAAAAAA\t1/SSD/x1_1M1234.SSD\t1/SSD/x1_1M1234.SSD.~bakEEEEEE\t9" +
             earlier("archived sound") + "\nend\n"},
        {"rename-over-kept-copy", 1,
         renameHead + "1M1234.DAD\t1%231M1234.DAD\t1%231M1234.DAD.~bakEEEEEE\t8" + earlier("kept raw data") +
             "\nend\n"},
        // The kind before, which did not say what the backups keep.
        {"kind-before", 1, "commit record 2\nkind replace\n1M1234.DAT.~tmpAAAAAA\t1M1234.DAT\t\t8\nend\n"},
    };
    for (const auto& [name, flags, text] : hostile)
        add("record-" + name, QByteArray(1, '\0') + flags + text);
    add("record-fifo", QByteArray(1, '\0') + char(2) + head + "end\n");
    add("record-folder", QByteArray(1, '\0') + char(4) + head + "end\n");
    add("record-link", QByteArray(1, '\0') + char(7) + head + "end\n");
    add("record-unsealed", QByteArray(1, '\0') + char(0) + head + "end\n");
    return seeds;
}
