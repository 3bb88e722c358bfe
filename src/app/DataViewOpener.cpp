#include "app/DataViewOpener.h"

#include <mutex>

namespace {

struct OpenerSlot {
    std::mutex lock;
    TDataViewOpener opener;
};

OpenerSlot& slot() {
    static OpenerSlot s;
    return s;
}

} // namespace

void SetDataViewOpener(TDataViewOpener Opener) {
    auto& s = slot();
    std::lock_guard guard(s.lock);
    s.opener = std::move(Opener);
}

void ResetDataViewOpener() {
    SetDataViewOpener({});
}

bool HasDataViewOpener() {
    auto& s = slot();
    std::lock_guard guard(s.lock);
    return static_cast<bool>(s.opener);
}

void OpenDataView(std::shared_ptr<TData> Data, bool ShowPoints) {
    TDataViewOpener opener;
    {
        auto& s = slot();
        std::lock_guard guard(s.lock);
        opener = s.opener;
    }
    // Called outside the lock: the opener may register another one or open a second view.
    if (opener && Data)
        opener(std::move(Data), ShowPoints);
}
