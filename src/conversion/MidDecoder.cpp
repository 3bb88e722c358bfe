/*
 * Routes decoding through one replaceable global pointer; a do-nothing fallback spares callers a
 * null check.
 */
#include "conversion/MidDecoder.h"

namespace {

class NullMidDecoder final : public IMidDecoder {
public:
    void DecodeMidStartTime(bool) override {}
    void DecodeMidNmsSettings(uint8_t, bool) override {}
};

NullMidDecoder nullDecoder;
// Not owned: reset or replace it before the decoder is destroyed.
IMidDecoder* registered = nullptr;

} // namespace

IMidDecoder& MidDecoder() { return registered ? *registered : nullDecoder; }
void SetMidDecoder(IMidDecoder* Decoder) { registered = Decoder; }
void ResetMidDecoder() { registered = nullptr; }
