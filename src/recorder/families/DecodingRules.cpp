#include "recorder/families/DecodingRules.h"

#include "recorder/families/Family.h"

TDecodingRules BaseDecodingRules(TLoggerType model) {
    const TRec& row = LoggerTypeTable[model];
    TDecodingRules r;
    r.TempRange16Register = row.TRangeReg;
    r.TicSetRegisters = {row.TCalReg, row.PCalReg, row.TiCalReg};
    return r;
}

TDecodingRules DecodingRulesOf(long long model, uint8_t firmware) {
    const TLoggerType m = ToLoggerType(model);
    return FamilyOf(m).Decoding(m, firmware);
}
