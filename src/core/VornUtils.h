#pragma once
// Routines and small classes shared by many modules: file and folder helpers, byte
// comparison, text splitting, 12/24-hour codes, data-file name parsing, time differences,
// chart-range helpers, a worker thread base and a string list shared with the GUI.
//
// Paths are joined with "/". Names are looked up case-insensitively: a name given in
// upper case finds the file on disk in whatever case it was written.
#include "platform/DateTime.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

// ---------------------------------------------------------------------------------------
// Worker thread base
// ---------------------------------------------------------------------------------------

// The owner that a thread's reference counting is forwarded to.
class IInterface {
public:
    virtual ~IInterface() = default;
    virtual int _AddRef() = 0;
    virtual int _Release() = 0;
};

// A worker thread. Subclasses implement Execute(); Start() runs it on a new thread.
// A subclass whose Execute() uses its own members must call WaitFor() in its destructor
// (the base joins too, but only after the subclass's members are gone).
class TInterfaceThread {
public:
    explicit TInterfaceThread(IInterface* Owner = nullptr);
    virtual ~TInterfaceThread();
    TInterfaceThread(const TInterfaceThread&) = delete;
    TInterfaceThread& operator=(const TInterfaceThread&) = delete;

    // Interface operations: the object itself when it is a T, else nullptr (E_NOINTERFACE).
    template <class T>
    T* QueryInterface()
    {
        return dynamic_cast<T*>(this);
    }
    // Forwarded to the owner; -1 without one.
    int _AddRef();
    int _Release();

    void Start();          // once; later calls do nothing
    void WaitFor();        // joins; safe to call repeatedly and from the owning thread only
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }
    bool Finished() const { return finished_; }

protected:
    virtual void Execute() = 0;

private:
    IInterface* owner_;
    std::thread thread_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
};

// ---------------------------------------------------------------------------------------
// String list a worker fills and the GUI shows
// ---------------------------------------------------------------------------------------

class TSyncedStringList {
public:
    explicit TSyncedStringList(int Capacity);

    void Add(const QString& S);  // any thread
    int Count() const;
    // Entries from index First on (none when First is at or past the end).
    QStringList EntriesFrom(int First) const;
    // Appends to a memo that shows MemoLineCount lines the entries from that index on,
    // so the memo shows every entry once. Append runs without the lock held.
    void CopyToMemo(int MemoLineCount, const std::function<void(const QString&)>& Append) const;

private:
    mutable std::mutex lock_;
    std::vector<QString> items_;
    int count_ = 0;
};

// ---------------------------------------------------------------------------------------
// Byte comparison
// ---------------------------------------------------------------------------------------

class TCompare {
public:
    TCompare() = delete;
    // The first Count bytes of A and B are equal; False when either holds fewer.
    static bool SameBytes(std::span<const uint8_t> A, std::span<const uint8_t> B, int Count);
    // HighA = HighB and the bytes 0..HighA are equal; False when either array is shorter.
    static bool SameArrays(std::span<const uint8_t> A, int HighA, int HighB, std::span<const uint8_t> B);
};

// ---------------------------------------------------------------------------------------
// Folders and files
// ---------------------------------------------------------------------------------------

class TQvDirectory {
public:
    TQvDirectory() = delete;
    // Exactly one trailing "/" added, or one trailing "/" removed; "" stays "".
    static QString SetTrailingBackslash(const QString& Dir, bool WithBackslash);
    // Names of the files (no folders) in Dir matching Mask ("*", "?" wildcards, any case),
    // in name order.
    static QStringList ListFiles(const QString& Dir, const QString& Mask);
};

class TQvFile {
public:
    TQvFile() = delete;

    // The path as it exists on disk, each component matched in any case when the exact
    // name is missing; empty when nothing matches.
    static QString FindExisting(const QString& Path);

    // Largest N for which a file "<N><Suffix>" exists in Dir; 0 when none.
    static int HighestBackupNumber(const QString& Dir, const QString& Suffix);

    // Buffer[0] is unused. Reads at most Buffer.size() - 1 bytes of the file into Buffer[1..]
    // and sets Count. False when the file is missing or cannot be read (ErrorText says why).
    // FileSize, when given, receives the file's size, so a caller can tell a file longer
    // than the buffer from one that fits.
    static bool ReadToBuffer(const QString& FileName, std::span<uint8_t> Buffer, int& Count,
                             QString* ErrorText = nullptr, qint64* FileSize = nullptr);

    // When any of FileName + one of Extensions exists in Dir, renames each existing one to
    // "<N+1>-<name>", N being the highest backup number over all the extensions, never over
    // anything there (RenameFile, TReplace::Never). False (ErrorText set) when one of them is
    // no regular file (a link, a FIFO, a folder: nothing is renamed then) or a rename fails (the
    // files not yet renamed are then left alone).
    static bool BackupExisting(const QString& Dir, const QString& FileName, const QStringList& Extensions,
                               QString* ErrorText = nullptr);

    // Buffer[0] is unused. Replaces the file with Buffer[1..Count], atomically. Count
    // beyond the buffer (or negative) writes nothing and gives False; so does any write error
    // (ErrorText: path and reason), leaving an earlier file as it was.
    static bool WriteFromBuffer(const QString& FileName, std::span<const uint8_t> Buffer, int Count,
                                QString* ErrorText = nullptr);
};

class TWindowsUtils {
public:
    TWindowsUtils() = delete;
    // Writes the program file's path as the value "Directory" of the edition's settings.
    static void RegisterInstallDirectory(const QString& Edition);
};

// ---------------------------------------------------------------------------------------
// Routines
// ---------------------------------------------------------------------------------------

struct TDataFileNameParts {
    int Sequence = 0;
    int Backup = 0;
    QChar Letter = u'?';
    int Serial = 0;
};

// "0", "0.0" ... "0.00000".
extern const std::array<QString, 6> DecimalFormats;

// -1 for True, 0 for False (values passed in queued message parameters).
inline int BoolToMessageParam(bool B) { return B ? -1 : 0; }
inline bool MessageParamToBool(qintptr P) { return P != 0; }

// Chart helpers over a series' X values in ascending order.
// First := the first point with X >= Min, False when there is none or its X > Max;
// Last := the last point with X <= Max.
bool FindSeriesPointRange(std::span<const double> X, int& First, int& Last, double Max, double Min);
// Smallest and largest Y over First..Last (clipped to the series); False when that is empty.
bool GetSeriesYRange(std::span<const double> Y, int First, int Last, double& Max, double& Min);

struct TAxisRange {
    const void* Axis = nullptr;  // identifies the vertical axis
    double Min = 0;
    double Max = 0;
};
// Widens the axis's entry by Min..Max, adding the entry when the axis has none.
void MergeAxisRange(std::vector<TAxisRange>& Ranges, const void* Axis, double Min, double Max);

// Backup number, sequence, model letter and serial of a name such as "3-12T0345.DAT".
void ParseDataFileName(const QString& FileName, TDataFileNameParts& Parts);

// Recorder 12-hour codes: 12 <-> 0, 21..31 <-> 13..23, 32 <-> 12; others unchanged.
void Hour12ToHour24(uint8_t& Hour);
void Hour24ToHour12(uint16_t& Hour);

// "major.minor" with a two-digit minor ("1.00"). Empty FileName: this program. A missing
// file throws AppError "File not found '<name>'."; other files carry no version here and
// give "".
QString GetFileVersionText(const QString& FileName = {});

// The integer before the first "-"; -1 when there is none.
int NumberBeforeDash(const QString& S);

// ListFiles; with SortByNumber ordered by NumberBeforeDash, equal numbers by name.
QStringList ListFilesSorted(const QString& Dir, const QString& Mask, bool SortByNumber);

// Parts between separators, empty ones kept; a last part only when not empty. With CR as
// separator an LF right after a CR is skipped.
QStringList SplitAtChar(const QString& S, QChar Separator);
QString JoinWithChar(const QStringList& Parts, QChar Separator);

// (A - B) in seconds, rounded (halves to even). Throws AppError on NaN or overflow.
int64_t SecondsBetweenTimes(TDateTime A, TDateTime B);
// Whole-day difference x 86400 plus SecondsBetweenTimes of the day fractions.
int64_t SecondsBetweenDateTimes(TDateTime A, TDateTime B);

// Search by halving in the first Count values (ascending; Count clipped to the array):
// True with Index of a value equal to X, else False with Index of the last value below X
// (-1 when none).
bool FindDoubleIndex(std::span<const double> Values, int Count, int& Index, double X);

// The decimal format with Decimals places, Decimals clamped to 0..5.
void DecimalsFormat(int Decimals, QString& Fmt);

// The characters of S that are letters of the recorder alphabet (a-z, A-Z and the six
// Latin-1 letters U+00FE U+00E6 U+00F6 U+00DE U+00C6 U+00D6), in order.
QString KeepLettersOnly(QStringView S);
