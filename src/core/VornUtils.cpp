/*
 * Provides general helpers: file lookup in any case, numbered backups, buffer transfer, a worker
 * thread, a locked line list, and arithmetic for names, times and chart ranges. The file functions
 * first pass a path through TQvFile::FindExisting, which gives its spelling on disk, and then act
 * on that. BackupExisting asks HighestBackupNumber for the highest prefix in use and renames under
 * the next one; ParseDataFileName and NumberBeforeDash read such a prefix back. File operations
 * report failure as False with an optional text, while GetFileVersionText throws.
 */
#include "core/VornUtils.h"

#include "platform/AtomicFile.h"

#include "platform/AppError.h"
#include "platform/Extended.h"
#include "platform/Registry.h"
#include "platform/FileAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

// Whole text as a non-negative decimal integer that fits an int.
std::optional<int> parseDigits(QStringView s)
{
    if (s.isEmpty())
        return std::nullopt;
    int64_t v = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
        // Checked after every digit, so v still fits an int before the next multiplication and a
        // long digit string cannot overflow the int64.
        if (v > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    return static_cast<int>(v);
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

QString joinPath(const QString& dir, const QString& name)
{
    // A slash before the bare name would turn a relative name into one at the root.
    if (dir.isEmpty())
        return name;
    return TQvDirectory::SetTrailingBackslash(dir, true) + name;
}

void setError(QString* out, const QString& text)
{
    if (out)
        *out = text;
}

// Windows masks: "*.*" means every name, even one without a dot.
QString normaliseMask(const QString& mask)
{
    if (mask.isEmpty() || mask == QLatin1String("*.*"))
        return QStringLiteral("*");
    return mask;
}

// Name order that does not depend on the directory's listing order.
bool nameLess(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    // Names equal but for case, such as "A.dat" and "a.dat", fall back to the exact comparison, so
    // their order is fixed too.
    return c != 0 ? c < 0 : a < b;
}

}  // namespace

// ---------------------------------------------------------------------------------------

TInterfaceThread::TInterfaceThread(IInterface* Owner) : owner_(Owner) {}

TInterfaceThread::~TInterfaceThread()
{
    // The flag is set before the wait, so that an Execute which checks it can return and let the
    // join end.
    terminated_ = true;
    WaitFor();
}

// Reference counts are passed to the owner, so a reference to this object counts as one to the
// owner; without an owner the result is -1.
int TInterfaceThread::_AddRef() { return owner_ ? owner_->_AddRef() : -1; }

int TInterfaceThread::_Release() { return owner_ ? owner_->_Release() : -1; }

void TInterfaceThread::Start()
{
    // Execute runs at most once per object: after the join joinable() is false again, but
    // finished_ still blocks a second start.
    if (thread_.joinable() || finished_)
        return;
    thread_ = std::thread([this] {
        try {
            Execute();
        } catch (...) {
            // A worker's failure must not take the program down; Execute reports its own errors.
        }
        // Reached after an exception too, so a failed Execute also counts as finished.
        finished_ = true;
    });
}

void TInterfaceThread::WaitFor()
{
    // A thread cannot join itself, so a call from inside Execute returns at once.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

// ---------------------------------------------------------------------------------------

TSyncedStringList::TSyncedStringList(int Capacity)
{
    // These are empty slots, not entries; only the first count_ items are in use.
    items_.resize(static_cast<size_t>(std::max(Capacity, 0)));
}

void TSyncedStringList::Add(const QString& S)
{
    std::lock_guard guard(lock_);
    // Doubling keeps reallocations rare: a list made for 100 entries grows to 200 at the 101st,
    // and one made for 0 starts with 1024.
    if (static_cast<size_t>(count_) >= items_.size())
        items_.resize(count_ == 0 ? 1024 : static_cast<size_t>(count_) * 2);
    items_[static_cast<size_t>(count_)] = S;
    ++count_;
}

int TSyncedStringList::Count() const
{
    std::lock_guard guard(lock_);
    return count_;
}

QStringList TSyncedStringList::EntriesFrom(int First) const
{
    std::lock_guard guard(lock_);
    QStringList out;
    for (int i = std::max(First, 0); i < count_; ++i)
        out.append(items_[static_cast<size_t>(i)]);
    return out;
}

// MemoLineCount serves as the index of the first entry not yet shown, which assumes one memo line
// per entry: with 3 lines in the memo, entries 3 and up are appended.
void TSyncedStringList::CopyToMemo(int MemoLineCount, const std::function<void(const QString&)>& Append) const
{
    // Copy under the lock, append without it: the memo's handlers may log through Add.
    for (const QString& s : EntriesFrom(MemoLineCount))
        Append(s);
}

// ---------------------------------------------------------------------------------------

bool TCompare::SameBytes(std::span<const uint8_t> A, std::span<const uint8_t> B, int Count)
{
    // Both spans are checked first, so a short one gives False instead of a read past its end. A
    // Count of 0 compares as equal.
    if (Count < 0 || static_cast<size_t>(Count) > A.size() || static_cast<size_t>(Count) > B.size())
        return false;
    return std::equal(A.begin(), A.begin() + Count, B.begin());
}

// HighA and HighB are last indexes, not lengths: 9 compares 10 bytes, and -1 compares none, which
// is equal.
bool TCompare::SameArrays(std::span<const uint8_t> A, int HighA, int HighB, std::span<const uint8_t> B)
{
    if (HighA != HighB)
        return false;
    // HighA + 1 would overflow here.
    if (HighA == std::numeric_limits<int>::max())
        return false;
    return SameBytes(A, B, HighA + 1);
}

// ---------------------------------------------------------------------------------------

QString TQvDirectory::SetTrailingBackslash(const QString& Dir, bool WithBackslash)
{
    // The separator handled is '/'. An empty Dir stays empty, since a lone "/" would mean the
    // root.
    if (Dir.isEmpty())
        return Dir;
    const bool has = Dir.endsWith(u'/');
    if (WithBackslash)
        return has ? Dir : Dir + u'/';
    return has ? Dir.left(Dir.size() - 1) : Dir;
}

QStringList TQvDirectory::ListFiles(const QString& Dir, const QString& Mask)
{
    // An empty Dir lists the current folder; a folder that is not found gives the same empty list
    // as one without matches.
    const QString real = TQvFile::FindExisting(Dir.isEmpty() ? QStringLiteral(".") : Dir);
    if (real.isEmpty())
        return {};
    QDir dir(real);
    // Without QDir::CaseSensitive the name filters match in any case.
    QStringList names = dir.entryList({normaliseMask(Mask)}, QDir::Files | QDir::Hidden | QDir::System);
    std::sort(names.begin(), names.end(), nameLess);
    return names;
}

// ---------------------------------------------------------------------------------------

QString TQvFile::FindExisting(const QString& Path)
{
    if (Path.isEmpty())
        return {};
    // The exact path wins, so folders are listed only when the spelling differs or something is
    // missing.
    if (QFileInfo::exists(Path))
        return Path;
    // Walk the components, matching each one in any case once the exact one is missing.
    const bool absolute = Path.startsWith(u'/');
    const QStringList parts = Path.split(u'/', Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    for (const QString& part : parts) {
        const QString exact = current.isEmpty() ? part : joinPath(current, part);
        // The dot components are taken as they stand, because the listing below leaves them out.
        if (part == QLatin1String(".") || part == QLatin1String("..") || QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        const QDir dir(current.isEmpty() ? QStringLiteral(".") : current);
        const QStringList entries =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        QString match;
        // The listing is sorted by name, so among entries that differ only in case the choice does
        // not depend on disk order.
        for (const QString& e : entries) {
            if (e.compare(part, Qt::CaseInsensitive) == 0) {
                match = e;
                break;
            }
        }
        if (match.isEmpty())
            return {};
        current = current.isEmpty() ? match : joinPath(current, match);
    }
    return current;
}

int TQvFile::HighestBackupNumber(const QString& Dir, const QString& Suffix)
{
    const QString real = TQvFile::FindExisting(Dir.isEmpty() ? QStringLiteral(".") : Dir);
    if (real.isEmpty() || Suffix.isEmpty())
        return 0;
    int highest = 0;
    const QStringList names = QDir(real).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        // Something must stand before the suffix: with "-S1.dat", the name "12-S1.dat" gives 12,
        // while "-S1.dat" is skipped here and "x12-S1.dat" is turned down by parseDigits.
        if (name.size() <= Suffix.size() || !name.endsWith(Suffix, Qt::CaseInsensitive))
            continue;
        if (const auto n = parseDigits(QStringView(name).left(name.size() - Suffix.size())))
            highest = std::max(highest, *n);
    }
    return highest;
}

// Fills Buffer from index 1 and leaves byte 0 untouched. Count is at most Buffer.size() - 1; of a
// longer file only the first part is read, and FileSize tells the caller its full length.
bool TQvFile::ReadToBuffer(const QString& FileName, std::span<uint8_t> Buffer, int& Count, QString* ErrorText,
                           qint64* FileSize)
{
    Count = 0;
    if (FileSize)
        *FileSize = 0;
    const QString real = FindExisting(FileName);
    if (real.isEmpty() || !QFileInfo(real).isFile()) {
        setError(ErrorText, QStringLiteral("File not found '%1'.").arg(FileName));
        return false;
    }
    QFile f;
    if (QString reason; !OpenForReading(f, real, reason)) {
        setError(ErrorText, QStringLiteral("%1: %2").arg(real, reason));
        return false;
    }
    if (FileSize)
        *FileSize = f.size();
    // No room after byte 0 is still a success with Count 0, so a caller can ask for the size
    // alone.
    if (Buffer.size() < 2)
        return true;
    const qint64 room = std::min<qint64>(static_cast<qint64>(Buffer.size() - 1), std::numeric_limits<int>::max());
    qint64 total = 0;
    // One read may return fewer bytes than asked for, so it is repeated until the room is full or
    // 0 marks the end.
    while (total < room) {
        const qint64 n = f.read(reinterpret_cast<char*>(Buffer.data() + 1 + total), room - total);
        if (n < 0) {
            Count = static_cast<int>(total);
            setError(ErrorText, QStringLiteral("%1: %2").arg(real, f.errorString()));
            return false;
        }
        if (n == 0)
            break;
        total += n;
    }
    Count = static_cast<int>(total);
    return true;
}

// Works in three steps: find the files, choose one number for all of them, rename. With "3-S1.dat"
// and "7-S1.tsd" as earlier backups, "S1.dat" and "S1.tsd" become "8-S1.dat" and "8-S1.tsd", so
// files saved together share a prefix.
bool TQvFile::BackupExisting(const QString& Dir, const QString& FileName, const QStringList& Extensions,
                             QString* ErrorText)
{
    QStringList names;
    for (QString ext : Extensions) {
        if (!ext.isEmpty() && !ext.startsWith(u'.'))
            ext.prepend(u'.');
        names.append(FileName + ext);
    }
    QStringList existing;  // paths as they are on disk
    for (const QString& name : names) {
        const QString real = FindExisting(joinPath(Dir, name));
        // Extensions that differ only in case can lead to the same file, which must be renamed
        // only once.
        if (real.isEmpty() || existing.contains(real))
            continue;
        // Only a regular file is kept aside: a link, a FIFO or a folder at the name is named
        // before anything is renamed.
        if (const QString why = WhyNotReadable(real); !why.isEmpty()) {
            setError(ErrorText, QStringLiteral("%1: %2").arg(real, why));
            return false;
        }
        existing.append(real);
    }
    if (existing.isEmpty())
        return true;
    // All names are searched, even those without a current file, so the new number is above the
    // earlier backups of the whole group.
    int highest = 0;
    for (const QString& name : names)
        highest = std::max(highest, HighestBackupNumber(Dir, u'-' + name));
    if (highest == std::numeric_limits<int>::max()) {
        setError(ErrorText, QStringLiteral("No backup number left for '%1'.").arg(FileName));
        return false;
    }
    const QString prefix = QString::number(highest + 1) + u'-';
    for (const QString& real : existing) {
        const QFileInfo info(real);
        const QString target = joinPath(info.path(), prefix + info.fileName());
        // Never over anything, not even a link that appeared meanwhile: no earlier backup is lost.
        if (QString reason; !RenameFile(real, target, reason, TReplace::Never)) {
            setError(ErrorText, reason);
            return false;
        }
    }
    return true;
}

bool TQvFile::WriteFromBuffer(const QString& FileName, std::span<const uint8_t> Buffer, int Count,
                              QString* ErrorText)
{
    // As in ReadToBuffer the data starts at index 1, so a buffer of 11 bytes holds at most 10. An
    // empty buffer gives -1 here, which refuses even a Count of 0.
    const int64_t high = static_cast<int64_t>(Buffer.size()) - 1;
    if (Count < 0 || Count > high) {
        setError(ErrorText, QStringLiteral("%1: %2 bytes asked for, the buffer holds %3")
                                .arg(FileName)
                                .arg(Count)
                                .arg(std::max<int64_t>(high, 0)));
        return false;
    }
    // Write over the file in whatever case it already exists.
    QString target = FindExisting(FileName);
    if (target.isEmpty()) {
        // For a new file only the folder is matched in any case; the file name keeps the spelling
        // given.
        const QFileInfo info(FileName);
        const QString dir = FindExisting(info.path());
        target = dir.isEmpty() ? FileName : joinPath(dir, info.fileName());
    }
    return WriteFileAtomically(target, std::span<const uint8_t>(Buffer.data() + 1, static_cast<std::size_t>(Count)),
                               ErrorText);
}

// ---------------------------------------------------------------------------------------

void TWindowsUtils::RegisterInstallDirectory(const QString& Edition)
{
    // The value receives the full path of the executable, file name included.
    Registry(Edition).WriteString(QStringLiteral("Directory"), QCoreApplication::applicationFilePath());
}

// ---------------------------------------------------------------------------------------

const std::array<QString, 6> DecimalFormats = {
    QStringLiteral("0"),     QStringLiteral("0.0"),    QStringLiteral("0.00"),
    QStringLiteral("0.000"), QStringLiteral("0.0000"), QStringLiteral("0.00000"),
};

// X must be ascending, because both ends are found by binary search. For X = 1, 2, 4, 7 with Min 2
// and Max 5, First is 1 and Last is 2. Without a point in the range the result is False with First
// 0 and Last -1, so a loop from First to Last does nothing.
bool FindSeriesPointRange(std::span<const double> X, int& First, int& Last, double Max, double Min)
{
    First = 0;
    Last = -1;
    if (X.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        X = X.first(static_cast<size_t>(std::numeric_limits<int>::max()));
    const auto first = std::partition_point(X.begin(), X.end(), [Min](double x) { return x < Min; });
    if (first == X.end() || *first > Max)
        return false;
    const auto pastLast = std::partition_point(first, X.end(), [Max](double x) { return x <= Max; });
    First = static_cast<int>(first - X.begin());
    Last = static_cast<int>(pastLast - X.begin()) - 1;
    return true;
}

bool GetSeriesYRange(std::span<const double> Y, int First, int Last, double& Max, double& Min)
{
    // A First below 0 and a Last past the end are cut to the data. If nothing remains, Max and Min
    // keep the caller's values.
    First = std::max(First, 0);
    if (Y.empty() || Last < First || static_cast<size_t>(First) >= Y.size())
        return false;
    const size_t end = std::min(static_cast<size_t>(Last) + 1, Y.size());
    Min = Max = Y[static_cast<size_t>(First)];
    for (size_t i = static_cast<size_t>(First) + 1; i < end; ++i) {
        Min = std::min(Min, Y[i]);
        Max = std::max(Max, Y[i]);
    }
    return true;
}

void MergeAxisRange(std::vector<TAxisRange>& Ranges, const void* Axis, double Min, double Max)
{
    for (TAxisRange& r : Ranges) {
        if (r.Axis == Axis) {
            r.Min = std::min(r.Min, Min);
            r.Max = std::max(r.Max, Max);
            return;
        }
    }
    Ranges.push_back({Axis, Min, Max});
}

// Drops folder and extension, then splits the rest: "3-12S4567.dat" gives Backup 3, Sequence 12,
// Letter S and Serial 4567. If the parse stops early, the fields not reached keep their defaults.
void ParseDataFileName(const QString& FileName, TDataFileNameParts& Parts)
{
    Parts = TDataFileNameParts{};
    QStringView name(FileName);
    if (const auto slash = name.lastIndexOf(u'/'); slash >= 0)
        name = name.mid(slash + 1);
    if (const auto dot = name.lastIndexOf(u'.'); dot >= 0)
        name = name.left(dot);

    qsizetype start = 0;
    if (const auto dash = name.indexOf(u'-'); dash >= 0) {
        // Text before the dash that is not a number counts as 0, and the parse still goes on
        // behind the dash.
        Parts.Backup = parseDigits(name.left(dash)).value_or(0);
        start = dash + 1;
    }
    const QStringView rest = name.mid(start);
    if (rest.size() < 2)
        return;
    qsizetype letterAt = 0;
    while (letterAt < rest.size() && isDigit(rest[letterAt]))
        ++letterAt;
    // Only digits, or no digit before the letter (a name of letters only): no parse.
    if (letterAt == rest.size() || letterAt == 0)
        return;
    Parts.Sequence = parseDigits(rest.left(letterAt)).value_or(0);
    Parts.Letter = rest[letterAt];
    Parts.Serial = parseDigits(rest.mid(letterAt + 1)).value_or(0);
}

// The 12-hour form marks the afternoon by adding 20: 12 is midnight, 21 to 31 are 13 to 23, and 32
// is noon, so 25 becomes 17. Other values, among them 1 to 11, stay as they are.
void Hour12ToHour24(uint8_t& Hour)
{
    if (Hour == 12)
        Hour = 0;
    else if (Hour >= 21 && Hour <= 31)
        Hour = static_cast<uint8_t>(Hour - 8);
    else if (Hour == 32)
        Hour = 12;
}

// The inverse of Hour12ToHour24 for 0 to 23: 17 becomes 25. Noon has to become 32, because 12
// already means midnight.
void Hour24ToHour12(uint16_t& Hour)
{
    if (Hour == 0)
        Hour = 12;
    else if (Hour == 12)
        Hour = 32;
    else if (Hour >= 13 && Hour <= 23)
        Hour = static_cast<uint16_t>(Hour + 8);
}

// An empty name or the running program's own file gives the built-in version text, another
// existing file an empty text; a missing file throws.
QString GetFileVersionText(const QString& FileName)
{
    if (FileName.isEmpty())
        return QStringLiteral(PANTRELL_VERSION_TEXT);
    const QString real = TQvFile::FindExisting(FileName);
    if (real.isEmpty())
        throw AppError(QStringLiteral("File not found '%1'.").arg(FileName));
    // Canonical paths are compared, so a link or relative path to the program is recognised too.
    if (QFileInfo(real).canonicalFilePath() == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath())
        return QStringLiteral(PANTRELL_VERSION_TEXT);
    return {};
}

// Gives 12 for "12-S1.dat". The result is -1 without a dash, or when the part before the first
// dash is empty, has other characters than digits or does not fit an int.
int NumberBeforeDash(const QString& S)
{
    const auto dash = S.indexOf(u'-');
    if (dash < 0)
        return -1;
    return parseDigits(QStringView(S).left(dash)).value_or(-1);
}

QStringList ListFilesSorted(const QString& Dir, const QString& Mask, bool SortByNumber)
{
    QStringList names = TQvDirectory::ListFiles(Dir, Mask);  // in name order
    // Numeric order puts "2-a" before "10-a", which name order reverses. Names without a number
    // count as -1 and come first; the stable sort keeps equal numbers in name order.
    if (SortByNumber)
        std::stable_sort(names.begin(), names.end(),
                         [](const QString& a, const QString& b) { return NumberBeforeDash(a) < NumberBeforeDash(b); });
    return names;
}

// Empty parts between separators are kept, but a separator at the end adds none: "a,,b," gives
// "a", "" and "b".
QStringList SplitAtChar(const QString& S, QChar Separator)
{
    QStringList parts;
    const bool cr = Separator == u'\r';
    qsizetype start = 0;
    for (qsizetype i = 0; i < S.size(); ++i) {
        if (S[i] != Separator)
            continue;
        parts.append(S.mid(start, i - start));
        // The LF belongs to the same line end; left in place, it would begin the next part.
        if (cr && i + 1 < S.size() && S[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < S.size())
        parts.append(S.mid(start));
    return parts;
}

QString JoinWithChar(const QStringList& Parts, QChar Separator) { return Parts.join(Separator); }

// The values count days, hence the factor of 86400: 0.75 against 0.5 gives 21600. The result is
// negative when A is the earlier.
int64_t SecondsBetweenTimes(TDateTime A, TDateTime B)
{
    return RoundHalfEven((static_cast<Extended>(A) - static_cast<Extended>(B)) * 86400.0L);
}

int64_t SecondsBetweenDateTimes(TDateTime A, TDateTime B)
{
    const int64_t dayA = Trunc(A);
    const int64_t dayB = Trunc(B);
    const Extended days = static_cast<Extended>(dayA) - static_cast<Extended>(dayB);
    // Only the day fractions are rounded to seconds. For A = 2.25 and B = 1.75 that is -43200,
    // which with one whole day gives 43200.
    const int64_t seconds = SecondsBetweenTimes(A - static_cast<double>(dayA), B - static_cast<double>(dayB));
    // Day counts of real dates stay far below the int64 limit; refuse the rest.
    const Extended total = days * 86400.0L + static_cast<Extended>(seconds);
    return RoundHalfEven(total);
}

// A binary search, so the first Count values must be ascending. In 1, 3, 5 the value 3 gives True
// with Index 1, 4 gives False with Index 1, and 0 gives False with Index -1. Among equal values it
// reports whichever one the halving meets first.
bool FindDoubleIndex(std::span<const double> Values, int Count, int& Index, double X)
{
    const size_t n = std::min(static_cast<size_t>(std::max(Count, 0)), Values.size());
    int lo = 0;
    int hi = static_cast<int>(n) - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const double v = Values[static_cast<size_t>(mid)];
        if (v == X) {
            Index = mid;
            return true;
        }
        if (v < X)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    Index = lo - 1;  // the last value below X
    return false;
}

void DecimalsFormat(int Decimals, QString& Fmt)
{
    // The clamp keeps the index inside the six formats: 7 decimals use the format for 5, and -1
    // the one for 0.
    Fmt = DecimalFormats[static_cast<size_t>(std::clamp(Decimals, 0, 5))];
}

QString KeepLettersOnly(QStringView S)
{
    QString out;
    out.reserve(S.size());
    for (QChar c : S) {
        const char16_t u = c.unicode();
        // ASCII letters and the six listed code points pass; digits, spaces and other accented
        // letters such as é are dropped.
        const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == 0xFE || u == 0xE6 ||
                            u == 0xF6 || u == 0xDE || u == 0xC6 || u == 0xD6;
        if (letter)
            out.append(c);
    }
    return out;
}
