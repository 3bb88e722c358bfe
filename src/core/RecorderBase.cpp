/*
 * Gives core code one shared recorder value and the helpers for its variant names, old ID-memory
 * layouts and images. Until SetRecorderBase is called, RecorderBase returns a standalone value;
 * anything written there is not carried over by a later registration.
 */
#include "core/RecorderBase.h"

namespace {

TRecorderBase* registered = nullptr; // constant-initialised: safe to read before any constructor

} // namespace

TRecorderBase& RecorderBase() {
    static TRecorderBase standalone;
    return registered ? *registered : standalone;
}

void SetRecorderBase(TRecorderBase& Value) {
    registered = &Value;
}

const std::array<QString, 5> VariantSuffixes{
    QString(),
    QStringLiteral("-T"),
    QStringLiteral("-P"),
    QStringLiteral("Kvo CT"),
    QStringLiteral("Moorlin CT"),
};

QString VariantSuffix(int index) {
    if (index < 0 || index >= static_cast<int>(VariantSuffixes.size()))
        return {};
    return VariantSuffixes[static_cast<std::size_t>(index)];
}

// The result indexes both OldRidLayoutFlags and OldRidLengths, so the order must match theirs:
// model 23 gives 2, and OldRidLengths[2] is 200.
std::optional<int> OldRidLayoutIndex(TLoggerType model) {
    switch (static_cast<int>(model)) {
    case 6:
        return 0;
    case 19:
        return 1;
    case 23:
        return 2;
    case 1:
        return 3;
    default:
        return std::nullopt;
    }
}

// Resizing may move the bytes, so pointers into the images must be fetched again afterwards.
void ResizeMemoryImages(TLoggerType model) {
    const std::size_t size = LoggerImageSize(model);
    TRecorderBase& recorder = RecorderBase();
    for (auto* image : {&recorder.RidImage, &recorder.MidImage, &recorder.RidReadImage, &recorder.SettingsImage,
                        &recorder.MedImage, &recorder.RbdImage, &recorder.MddImage})
        image->resize(size, 0);
}
