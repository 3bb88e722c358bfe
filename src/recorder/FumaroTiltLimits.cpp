/*
 * Copies little-endian words from a settings image into the tilt limits of SequenceServices(),
 * limit k from register 175 + 2k; a word that cannot be read leaves its limit unchanged.
 */
#include "recorder/FumaroTiltLimits.h"

#include "core/CurrentLogger.h"
#include "core/ImageBytes.h"
#include "core/LoggerType.h"
#include "core/SequenceServices.h"

#include <cstdint>
#include <span>

namespace {

bool haveModel() {
    return static_cast<bool>(CurrentLogger);
}
TLoggerType currentModel() {
    return CurrentLogger->GetLoggerType();
}

} // namespace

void LoadFumaroTiltLimits(std::span<const uint8_t> Image) {
    // currentModel() dereferences CurrentLogger, so haveModel() must be tested first.
    if (!haveModel() || currentModel() != PTFumaroNr)
        return;
    auto& limits = SequenceServices().FumaroTiltLimits();
    for (std::size_t k = 0; k < limits.size(); ++k)
        if (const auto word = ImageWordLE(Image, 175 + 2 * static_cast<int>(k)))
            limits[k] = *word;
}
