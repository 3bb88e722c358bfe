#pragma once
// Decoding the measurement image (MidImage) into the start time and the sequence settings:
// the application's sequence decoding does it, the conversion's start-time choice and the
// operations ask for it. The application registers its decoder at start; tests register a fake.
// Runs on the caller's thread.
#include <cstdint>

class IMidDecoder {
public:
    virtual ~IMidDecoder() = default;
    // Decodes the measurement start of MidImage into the reconversion's start time.
    virtual void DecodeMidStartTime(bool ShowErrors) = 0;
    // Decodes the sequence definition of MidImage and stores it as the settings of Kind.
    virtual void DecodeMidNmsSettings(uint8_t Kind, bool ShowErrors) = 0;
};

// The registered decoder, or one that decodes nothing.
IMidDecoder& MidDecoder();
void SetMidDecoder(IMidDecoder* Decoder);
void ResetMidDecoder();
