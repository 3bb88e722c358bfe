#include "recorder/BankStep.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool isOneOf(TLoggerType m, std::initializer_list<int> models) {
    return std::find(models.begin(), models.end(), static_cast<int>(m)) != models.end();
}

bool isThreeAxisModel(TLoggerType m) {
    return m >= KvoTiltNr && m <= KvoOrsoltNr;
}

} // namespace

bool UsesBank64KMap(const TRawReaderSetup& Setup) {
    return FirmwareAtLeast(Setup.Firmware, LoggerBank64KMinFirmware[Setup.Model]);
}

TBankStep SelectBankStep(const TRawReaderSetup& Setup) {
    const TLoggerType m = Setup.Model;
    // Model 32 downloads through the linear map: its memory has no bank-end bytes.
    if (isOneOf(m, {15, 23, 25, 26, 29, 31, 32}))
        return TBankStep::None;
    const bool isLogic = isOneOf(m, {9, 10, 14});
    const bool isSound = m == KvoSonicNr || m == KvoYelkaNr;
    if (UsesBank64KMap(Setup)) {
        if (m == KvoBrivoNr || m == KvoPelorNr)
            return TBankStep::TwoTrailer64K;
        if (isOneOf(m, {0, 6, 11, 12}))
            return TBankStep::OneTrailer64K;
        if (isLogic)
            return TBankStep::Logic64K;
        if (isSound)
            return TBankStep::Sound;
        if (isThreeAxisModel(m))
            return TBankStep::ThreeD;
        if (m == KvoVeskNr)
            return TBankStep::None;
        if (m == KvoTarvoNr)
            return TBankStep::Model4;
        return TBankStep::Regular;
    }
    if (isLogic)
        return TBankStep::Logic;
    if (isSound)
        return TBankStep::Sound;
    if (isThreeAxisModel(m))
        return TBankStep::ThreeD;
    if (m == MoorlinMiniNr && Setup.Type0BurstFirmware)
        return TBankStep::Burst;
    return TBankStep::Regular;
}
