#pragma once
// Where a memory download reports its progress. The download engines call these from the
// worker thread that runs the download; an implementation for a window posts the values to the
// GUI thread and returns at once (only GetProgressMax may wait for an answer). The engines take
// the sink by reference and never keep it beyond the call.
#include <QString>

class IDataStats {
public:
    virtual ~IDataStats() = default;

    virtual void SetRequestedBytes(const QString& Text) = 0;
    virtual void SetReceivedBytes(const QString& Text) = 0;
    virtual void SetRequestedPacks(const QString& Text) = 0;
    virtual void SetReceiveErrors(const QString& Text) = 0;
    virtual void SetResentPacks(const QString& Text) = 0;
    virtual void SetReceivedPacks(const QString& Text) = 0;
    // "m:ss"
    virtual void SetElapsedTime(const QString& Text) = 0;
    virtual void SetTotalTime(const QString& Text) = 0;
    virtual int GetProgressMax() = 0;
    virtual void SetProgressMax(int Value) = 0;
    // Bytes received so far.
    virtual void SetProgressPosition(int Value) = 0;
    // The last position set.
    virtual int GetProgressPosition() = 0;
};

// For downloads without a window: every setter does nothing, both getters answer 0.
class TIgnoreDataStats final : public IDataStats {
public:
    void SetRequestedBytes(const QString&) override {}
    void SetReceivedBytes(const QString&) override {}
    void SetRequestedPacks(const QString&) override {}
    void SetReceiveErrors(const QString&) override {}
    void SetResentPacks(const QString&) override {}
    void SetReceivedPacks(const QString&) override {}
    void SetElapsedTime(const QString&) override {}
    void SetTotalTime(const QString&) override {}
    int GetProgressMax() override { return 0; }
    void SetProgressMax(int) override {}
    void SetProgressPosition(int) override {}
    int GetProgressPosition() override { return 0; }
};
