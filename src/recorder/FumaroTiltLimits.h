#pragma once
// The tilt limits a model-32 recorder keeps in its settings image.
#include <cstdint>
#include <span>

// Model 32 only: the six tilt limits from the little-endian words at registers 175..186 of Image.
void LoadFumaroTiltLimits(std::span<const uint8_t> Image);
