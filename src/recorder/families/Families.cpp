/*
 * Maps a model number to the family that lists it. The first lookup walks the family list to build
 * a table indexed by model, and later lookups only read that table.
 */
#include "recorder/families/Family.h"

#include <algorithm>
#include <array>

std::span<const TFamily* const> AllFamilies() {
    static const std::array<const TFamily*, 10> families = {
        &TemperaturePressureFamily(), &TiltCompassFamily(), &ConductivityFamily(), &GpsFamily(),
        &SoundFamily(),               &LightFamily(),       &HeartRateFamily(),    &PlaceholderFamily(),
        &AcousticFamily(),            &LoadTensionFamily(),
    };
    return families;
}

const TFamily& FamilyOf(long long model) {
    static const ModelValues<const TFamily*> byModel = [] {
        ModelValues<const TFamily*> table{};
        for (const TFamily* family : AllFamilies())
            for (TLoggerType m : family->Models)
                table[static_cast<std::size_t>(m)] = family;
        return table;
    }();
    const TLoggerType m = ToLoggerType(model);
    // Entries start as null, so each model that ToLoggerType accepts must appear in some family's
    // Models before it is looked up here.
    return *byModel[static_cast<std::size_t>(m)];
}
