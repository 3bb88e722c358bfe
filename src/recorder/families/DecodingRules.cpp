/*
 * Resolves a raw model number to its family's decoding rules and works out how much a model's
 * memory holds. A capacity begins with the table figures for the firmware's bank map and is then
 * adjusted for the temperature-only variants.
 */
#include "recorder/families/DecodingRules.h"

#include "recorder/families/Family.h"

TDecodingRules BaseDecodingRules(TLoggerType model) {
    const TRec& row = LoggerTypeTable[model];
    TDecodingRules r;
    r.TempRange16Register = row.TRangeReg;
    r.TicSetRegisters = {row.TCalReg, row.PCalReg, row.TiCalReg};
    r.BatteryFull = row.BatteryCapacity;
    return r;
}

TDecodingRules DecodingRulesOf(long long model, uint8_t firmware) {
    const TLoggerType m = ToLoggerType(model);
    return FamilyOf(m).Decoding(m, firmware);
}

TMemoryCapacity TableMemoryCapacity(TLoggerType model, uint8_t firmware) {
    // There is no range check on these lookups, so model must already be valid, as ToLoggerType
    // ensures for DecodingRulesOf.
    if (FirmwareAtLeast(firmware, LoggerBank64KMinFirmware[model]))
        return {LoggerMeasurements64K[model], LoggerMemoryBytes64K[model]};
    const TRec& row = LoggerTypeTable[model];
    return {row.MemoryMeasurements, row.MemoryBytes};
}

TMemoryCapacity TVariantMemoryCapacity(TMemoryCapacity c, TLoggerType model, uint8_t firmware,
                                       const TMemoryFacts& facts) {
    if (!facts.TVariant)
        return c;
    // CtVariant counts only when TVariant is set as well. It replaces the measurement count
    // instead of doubling it, and Bytes stays unchanged. Keep this firmware test equal to the one
    // in TableMemoryCapacity, so that count and bytes describe the same bank map.
    if (facts.CtVariant)
        c.Measurements = FirmwareAtLeast(firmware, LoggerBank64KMinFirmware[model]) ? 130826 : 65374;
    else
        c.Measurements *= 2;
    return c;
}

TMemoryCapacity PlainMemoryCapacity(TLoggerType model, uint8_t firmware, const TMemoryFacts& facts) {
    return TVariantMemoryCapacity(TableMemoryCapacity(model, firmware), model, firmware, facts);
}
