#pragma once
// What the routines that derive files from a converted data file share: the progress and
// cancel hook, and the name of a file beside another with its own extension.
#include <QString>
#include <QtGlobal>
#include <functional>

// Called now and then with the bytes read so far and the file's size; returning false
// cancels (the routine then replaces nothing).
using TProgressHook = std::function<bool(qint64 BytesDone, qint64 BytesTotal)>;

// FileName with its extension (after the last dot of the name part) replaced by Ext, which
// includes the dot; appended when the name has none.
QString WithExtension(const QString& FileName, const QString& Ext);

// Calls Hook every so many lines with the bytes read so far; false once it cancelled.
class TProgressTicker {
public:
    TProgressTicker(const TProgressHook& Hook, qint64 Total) : hook_(Hook), total_(Total) {}
    bool Line(qsizetype Characters) {
        done_ += Characters + 2;
        if (!hook_ || ++lines_ % 4096 != 0)
            return true;
        return hook_(done_, total_);
    }
    bool Finish() { return !hook_ || hook_(total_, total_); }

private:
    const TProgressHook& hook_;
    qint64 total_;
    qint64 done_ = 0;
    qint64 lines_ = 0;
};
