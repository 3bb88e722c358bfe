/*
 * Routes access to the current file names to the registered object, or to a built-in fallback
 * while none is registered. The choice is made on each call, and registering copies no values
 * across.
 */
#include "core/CurrentFiles.h"

namespace {

class KeptFiles final : public ICurrentFiles {
public:
    TMainFormFiles& MainFormFiles() override { return files; }
    TNumberedCopyState& NumberedCopyState() override { return copyState; }

    TMainFormFiles files;
    TNumberedCopyState copyState;
};

KeptFiles kept;
// Not owned: the registered object must outlive its registration, or be unregistered with a null
// pointer or ResetCurrentFiles first.
ICurrentFiles* registered = nullptr;

} // namespace

ICurrentFiles& CurrentFiles() { return registered ? *registered : kept; }
void SetCurrentFiles(ICurrentFiles* Files) { registered = Files; }
void ResetCurrentFiles() {
    registered = nullptr;
    kept.files = {};
    kept.copyState = {};
}
