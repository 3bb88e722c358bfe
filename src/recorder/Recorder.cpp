#include "recorder/Recorder.h"

TRecorder& CurrentRecorder() {
    static TRecorder recorder;
    return recorder;
}

void ResetRecorder() {
    CurrentRecorder() = TRecorder{};
}

namespace {

// The core and the link see the same value from before main on.
[[maybe_unused]] const bool baseRegistered = (SetRecorderBase(CurrentRecorder()), true);

} // namespace
