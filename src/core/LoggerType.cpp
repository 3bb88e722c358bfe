/*
 * Holds the built-in constants of the recorder models and hands them out as tables indexed by
 * model number. The constant rows are copied at first use into one writable Tables object; the
 * accessors in LoggerTypeDetail return const references into it, so readers see the live values.
 * Three functions change that object: one for the program's edition, one for a model's firmware,
 * and one that puts the built-in values back. Buffer sizes and firmware answers near the end are
 * worked out from the same tables. Nothing here locks, so a change must not run beside a reader on
 * another thread.
 */
#include "core/LoggerType.h"

#include "platform/AppError.h"

#include <algorithm>

namespace {

// One model's names, sizes and line speed. The Tables constructor merges it with the register and
// battery rows of the same index into one TRec, so the three arrays must keep the same model
// order.
struct IdentityRow {
    const char16_t* DisplayName;
    const char16_t* IdPrefix;
    uint8_t Channels;
    uint32_t Baud;
    // CheckLoggerTypeTable refuses more than 2048 here. LoggerImageSize and LoggerIoBufferSize
    // derive buffer lengths from it, so a wrong value gives buffers of the wrong size.
    uint16_t RidLength;
    uint16_t SettingsLength;
    uint16_t RamLength;
    // Needs 32 bits: the largest models have 33554432.
    int32_t MemoryBytes;
    int32_t MemoryMeasurements;
    uint16_t FirstBankSize;
};

// Register numbers, register values and command bytes of one model. The 16-bit fields hold numbers
// above 255, such as 677 in row 32; putting such a number into one of the 8-bit fields does not
// compile, because braces refuse a narrowing constant.
struct RegisterRow {
    uint16_t TCalReg;
    uint16_t PCalReg;
    uint16_t TiCalReg;
    uint8_t CrcPos;
    uint8_t StartReg;
    uint8_t StartValue;
    uint8_t Reg49Value;
    uint8_t Reg50Value;
    uint8_t FlagReg;
    uint8_t AmbientPressureReg;
    uint8_t ConfirmCmd;
    uint8_t WriteCmd;
    uint8_t NmsMeasDD;
    uint16_t TRangeReg;
    uint16_t PRangeReg;
    uint16_t RangeCodeReg;
};

// Battery figures that end up in TRec unchanged. Row 28 is zero throughout, so code that divides
// by one of these values has to rule that out first.
struct BatteryRow {
    float StandbyDrainA;
    float StandbyDrainB;
    float DrainPerMeasurement;
    float DrainSpare;
    int32_t BatteryCapacity;
};

// Points to string literals, which live as long as the program. A model without a certain name has
// an empty text and no null pointer, so textColumn can convert each entry without a test.
struct TextRow {
    const char16_t* TVariantName;
    const char16_t* ShortName;
    const char16_t* ManualName;
    const char16_t* ManualNameT;
    const char16_t* SensorName;
    // The blanks around the words are part of the text and pass unchanged into the table.
    const char16_t* ColumnCaption;
};

// Written as one row per model for easy reading, but split by the Tables constructor into two
// tables that are read separately.
struct EstimateRow {
    TEstimateParams Params;
    TEstimateMemory Memory;
};

// Built-in values, one row or entry per model in model order.
// clang-format off
// DisplayName, IdPrefix, Channels, Baud, RidLength, SettingsLength, RamLength, MemoryBytes,
// MemoryMeasurements, FirstBankSize
constexpr IdentityRow identityRows[LoggerTypeCount] = {
    {u"Moorlin mini", u"T", 1, 19200, 209, 74, 349, 130859, 87236, 32556}, // 0 MoorlinMiniNr
    {u"Moorlin GT", u"P", 3, 38400, 475, 74, 349, 523797, 116396, 32292}, // 1 MoorlinGTnr
    {u"Kvo Brivo", u"M", 2, 4800, 319, 117, 349, 65214, 21738, 32448}, // 2 KvoBrivoNr
    {u"Kvo Brivo-R", u"<", 2, 2400, 319, 117, 349, 65215, 21738, 32448}, // 3 KvoBrivoRNr
    {u"Kvo Tarvo", u"U", 2, 4800, 319, 117, 349, 65215, 21738, 32448}, // 4 KvoTarvoNr
    {u"Kvo Pelor", u"C", 2, 4800, 319, 117, 349, 130749, 43582, 32448}, // 5 KvoPelorNr
    {u"Kvo CTD", u"S", 3, 4800, 731, 117, 349, 195871, 43524, 32034}, // 6 KvoCTDNr
    {u"Kvo GPS", u"G", 2, 2400, 399, 178, 349, 130749, 43582, 32366}, // 7 KvoGPSNr
    {u"Moorlin 3D", u"S3D", 4, 19200, 721, 74, 349, 523551, 87256, 32046}, // 8 Moorlin3DNr
    {u"Kvo logic", u"L", 2, 4800, 349, 117, 349, 392874, 125710, 32418}, // 9 KvoLogicNr
    {u"Kvo logic CTD", u"K", 3, 4800, 731, 117, 349, 195871, 42349, 32036}, // 10 KvoLogicCTDNr
    {u"Kvo P&R", u"X", 4, 4800, 575, 117, 349, 261561, 43592, 32190}, // 11 KvoPRNr
    {u"Kvo compass", u"Q", 4, 4800, 575, 117, 349, 261561, 43592, 32190}, // 12 KvoCompassNr
    {u"Kvo sonic", u"son", 3, 4800, 831, 117, 349, 130237, 43411, 31934}, // 13 KvoSonicNr
    {u"Kvo logic P&R", u"Y", 4, 4800, 349, 117, 349, 261561, 42735, 32418}, // 14 KvoLogicPRNr
    {u"Kvo Brivo-F", u"B", 2, 4800, 319, 117, 349, 1048064, 349355, 65024}, // 15 KvoBrivoFNr
    {u"Kvo Vesk", u"N", 2, 2400, 319, 117, 349, 7872, 2624, 7872}, // 16 KvoVeskNr
    {u"Kvo tilt", u"H", 5, 4800, 575, 117, 349, 392379, 43597, 64960}, // 17 KvoTiltNr
    {u"Kvo comp-tilt", u"I", 7, 4800, 575, 117, 349, 261575, 20120, 64960}, // 18 KvoCompTiltNr
    {u"Kvo magnetic", u"J", 9, 4800, 831, 117, 349, 392379, 26158, 64704}, // 19 KvoMagneticNr
    {u"Kvo Orsolt", u"E", 9, 4800, 1022, 117, 349, 392186, 26145, 64511}, // 20 KvoOrsoltNr
    {u"Kvo Yelka", u"\u00D6", 3, 4800, 831, 117, 349, 261309, 647, 31934}, // 21 KvoYelkaNr
    {u"Kvo bird", u"W", 2, 2400, 319, 117, 349, 65215, 26084, 32448}, // 22 KvoBirdNr
    {u"Kvo Tarvo-HRT", u"UHL", 2, 4800, 231, 148, 114, 65535, 21844, 32767}, // 23 KvoHeartNr
    {u"Kvo TarvoRF", u"R", 1, 4800, 319, 117, 349, 65215, 43476, 32448}, // 24 KvoTarvoRFNr
    {u"Moorlin CTD", u"A", 3, 38400, 1156, 117, 456, 33554432, 3355443, 32034}, // 25 MoorlinCTDnr
    {u"Kvo TarvoRF-HRT", u"UHT", 2, 4800, 231, 148, 114, 65535, 21844, 32767}, // 26 KvoHeartRFnr
    {u"Kvo VeskRF-T", u"F", 1, 2400, 319, 117, 349, 65216, 43477, 32448}, // 27 KvoVeskRFnr
    {u"Hoarim", u"Hoa", 7, 0, 0, 0, 0, 0, 0, 0}, // 28 ltHoarim
    {u"Kvo Brivo-HRT", u"MHL", 2, 4800, 231, 148, 114, 65535, 21844, 32767}, // 29 KvoBrivoHRTnr
    {u"Moorlin ES", u"O", 3, 38400, 475, 74, 349, 1048069, 232897, 32292}, // 30 MoorlinESnr
    {u"Moorlin TD", u"D", 3, 38400, 1156, 117, 456, 33554432, 5592405, 32034}, // 31 MoorlinTDNr
    {u"PT Fumaro", u"Z", 3, 38400, 1024, 306, 456, 33554432, 3355443, 32034}, // 32 PTFumaroNr
    {u"Vrisk Tx", u"VTX", 2, 38400, 352, 145, 114, 43689, 21844, 65535}, // 33 VriskTxNr
    {u"Vrisk Rx", u"VRX", 2, 38400, 352, 145, 114, 131070, 21844, 65535}, // 34 VriskRxNr
    {u"Moorlin LC", u"sll", 3, 38400, 475, 74, 349, 1048069, 698691, 32292}, // 35 MoorlinLCnr
};

// TCalReg, PCalReg, TiCalReg, CrcPos, StartReg, StartValue, Reg49Value, Reg50Value, FlagReg,
// AmbientPressureReg, ConfirmCmd, WriteCmd, NmsMeasDD, TRangeReg, PRangeReg, RangeCodeReg
constexpr RegisterRow registerRows[LoggerTypeCount] = {
    {90, 150, 150, 88, 54, 10, 0, 210, 53, 86, 30, 18, 3, 85, 85, 85}, // 0
    {90, 150, 210, 88, 54, 10, 1, 220, 53, 30, 30, 18, 3, 32, 35, 87}, // 1
    {140, 200, 260, 30, 59, 10, 1, 64, 55, 40, 4, 15, 10, 136, 133, 139}, // 2
    {140, 200, 260, 30, 59, 10, 1, 64, 55, 40, 4, 15, 10, 136, 133, 139}, // 3
    {140, 200, 260, 30, 59, 10, 1, 64, 55, 40, 4, 15, 21, 136, 133, 139}, // 4
    {140, 200, 260, 30, 59, 10, 1, 64, 55, 40, 4, 15, 10, 136, 133, 139}, // 5
    {140, 200, 260, 30, 59, 10, 2, 220, 55, 40, 4, 15, 10, 443, 440, 139}, // 6
    {200, 260, 320, 30, 59, 1, 1, 144, 55, 40, 4, 15, 14, 192, 189, 172}, // 7
    {90, 150, 330, 88, 54, 10, 2, 210, 53, 86, 30, 18, 1, 85, 85, 139}, // 8
    {140, 200, 260, 30, 59, 1, 1, 94, 55, 40, 4, 15, 10, 136, 133, 139}, // 9
    {140, 200, 260, 30, 59, 1, 2, 220, 55, 40, 4, 15, 10, 443, 440, 139}, // 10
    {140, 200, 260, 30, 59, 1, 2, 64, 55, 40, 4, 15, 10, 136, 133, 139}, // 11
    {140, 200, 260, 30, 59, 1, 2, 64, 55, 40, 4, 15, 10, 136, 133, 139}, // 12
    {140, 200, 260, 30, 59, 1, 3, 64, 55, 40, 4, 15, 10, 136, 133, 139}, // 13
    {140, 200, 260, 30, 59, 1, 1, 94, 55, 40, 4, 15, 10, 136, 133, 139}, // 14
    {140, 200, 260, 30, 59, 85, 2, 0, 55, 40, 4, 15, 10, 136, 133, 139}, // 15
    {140, 200, 260, 30, 59, 10, 1, 64, 55, 40, 4, 15, 10, 136, 133, 139}, // 16
    {140, 200, 260, 30, 59, 1, 2, 64, 55, 40, 4, 15, 10, 136, 133, 139}, // 17
    {140, 200, 260, 30, 59, 1, 2, 64, 55, 40, 4, 15, 10, 136, 133, 139}, // 18
    {140, 200, 260, 30, 59, 1, 3, 64, 55, 40, 4, 15, 10, 136, 133, 139}, // 19
    {140, 200, 260, 30, 59, 1, 4, 0, 55, 40, 4, 15, 10, 136, 133, 139}, // 20
    {140, 200, 260, 30, 59, 1, 3, 64, 55, 40, 4, 15, 10, 136, 133, 139}, // 21
    {140, 200, 260, 30, 59, 10, 1, 64, 55, 40, 4, 15, 21, 136, 133, 139}, // 22
    {140, 319, 260, 30, 59, 10, 0, 1, 55, 40, 4, 15, 21, 129, 133, 139}, // 23
    {140, 200, 260, 30, 59, 10, 1, 64, 55, 40, 4, 15, 21, 136, 133, 139}, // 24
    {140, 200, 260, 30, 59, 1, 0, 0, 55, 40, 4, 15, 10, 444, 440, 139}, // 25
    {140, 319, 260, 30, 59, 10, 0, 1, 55, 40, 4, 15, 21, 129, 133, 139}, // 26
    {140, 200, 260, 30, 59, 10, 1, 64, 55, 40, 4, 15, 21, 136, 133, 139}, // 27
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 0, 0, 0, 0}, // 28
    {140, 319, 260, 30, 59, 10, 0, 1, 55, 40, 4, 15, 21, 129, 133, 139}, // 29
    {90, 140, 190, 88, 54, 10, 1, 220, 53, 30, 30, 18, 3, 32, 35, 87}, // 30
    {140, 200, 260, 30, 59, 1, 0, 0, 55, 40, 4, 15, 10, 444, 440, 139}, // 31
    {481, 677, 629, 30, 59, 10, 0, 0, 55, 40, 4, 15, 10, 393, 529, 139}, // 32
    {170, 230, 290, 30, 59, 10, 0, 1, 55, 40, 4, 15, 21, 166, 163, 169}, // 33
    {170, 230, 290, 30, 59, 10, 0, 1, 55, 40, 4, 15, 21, 166, 163, 169}, // 34
    {90, 140, 190, 88, 54, 10, 1, 220, 53, 30, 30, 18, 3, 32, 35, 87}, // 35
};

// StandbyDrainA, StandbyDrainB, DrainPerMeasurement, DrainSpare, BatteryCapacity
constexpr BatteryRow batteryRows[LoggerTypeCount] = {
    {3.425f, 1.0f, 0.002f, 0.023f, 1080000}, // 0
    {3.425f, 1.0f, 0.002f, 0.348f, 1080000}, // 1
    {0.126f, 1.0f, 0.002f, 0.022f, 46750}, // 2
    {0.126f, 1.0f, 0.002f, 0.022f, 46750}, // 3
    {0.059f, 0.7f, 0.002f, 0.022f, 22100}, // 4
    {0.411f, 1.0f, 0.002f, 0.022f, 153000}, // 5
    {0.411f, 1.0f, 0.002f, 0.317f, 153000}, // 6
    {0.411f, 1.0f, 0.002f, 1.897f, 153000}, // 7
    {3.425f, 1.0f, 0.002f, 0.093f, 1080000}, // 8
    {0.411f, 1.0f, 0.002f, 0.022f, 153000}, // 9
    {0.411f, 1.0f, 0.002f, 0.022f, 153000}, // 10
    {0.411f, 1.0f, 0.002f, 0.067f, 153000}, // 11
    {0.411f, 1.0f, 0.002f, 0.767f, 153000}, // 12
    {0.411f, 1.0f, 0.002f, 0.022f, 153000}, // 13
    {0.411f, 1.0f, 0.002f, 0.067f, 153000}, // 14
    {0.126f, 1.0f, 0.001f, 0.0075f, 46750}, // 15
    {0.025f, 0.55f, 0.003f, 0.043f, 10200}, // 16
    {0.411f, 1.0f, 0.002f, 0.767f, 153000}, // 17
    {0.411f, 1.0f, 0.002f, 0.767f, 153000}, // 18
    {0.411f, 1.0f, 0.003f, 0.767f, 153000}, // 19
    {0.411f, 1.0f, 0.002f, 0.767f, 153000}, // 20
    {0.411f, 1.0f, 0.002f, 0.022f, 153000}, // 21
    {0.037f, 0.5f, 0.003f, 0.022f, 13600}, // 22
    {0.059f, 0.7f, 0.002f, 0.022f, 22100}, // 23
    {0.059f, 0.6f, 0.002f, 0.022f, 22100}, // 24
    {0.411f, 6.0f, 0.002f, 0.317f, 2250000}, // 25
    {0.059f, 0.6f, 0.002f, 0.022f, 22100}, // 26
    {0.059f, 0.6f, 0.002f, 0.022f, 10200}, // 27
    {0.0f, 0.0f, 0.0f, 0.0f, 0}, // 28
    {0.059f, 0.7f, 0.002f, 0.022f, 46750}, // 29
    {3.425f, 1.0f, 0.002f, 0.348f, 1080000}, // 30
    {0.411f, 7.0f, 0.002f, 0.317f, 2250000}, // 31
    {0.411f, 6.0f, 0.002f, 0.317f, 2250000}, // 32
    {0.059f, 0.7f, 0.002f, 0.022f, 22100}, // 33
    {0.059f, 0.7f, 0.002f, 0.022f, 22100}, // 34
    {3.425f, 1.0f, 0.002f, 0.348f, 1080000}, // 35
};

// LoggerTVariantNames, LoggerShortNames, LoggerManualNames, LoggerManualNamesT, LoggerSensorNames,
// LoggerColumnCaptions
constexpr TextRow textRows[LoggerTypeCount] = {
    {u"", u"MoorlinT", u"MoorlinT", u"", u"Temperature", u"   Temp   "}, // 0
    {u"", u"MoorlinP", u"MoorlinGT", u"", u"Temperature, Pressure & Temp.In", u"Temp &  Press"}, // 1
    {u"Kvo Brivo-T", u"KvoM", u"KvoTD", u"Kvo Brivo-T", u"Temperature & Pressure", u" Temp   Depth"}, // 2
    {u"", u"KvoR", u"KvoTD", u"", u"Temperature & Pressure", u" Temp   Depth"}, // 3
    {u"Kvo Tarvo-T", u"KvoU", u"KvoTD", u"Kvo Tarvo-T", u"Temperature & Pressure", u" Temp   Depth"}, // 4
    {u"Kvo Pelor-T", u"KvoC", u"KvoTD", u"Kvo Pelor-T", u"Temperature & Pressure", u" Temp   Depth"}, // 5
    {u"Kvo CT", u"KvoS", u"KvoCTD", u"", u"Temperature, Pressure & Conductivity", u"    CTD   "}, // 6
    {u"", u"KvoG", u"KvoGPS", u"", u"Temperature, Pressure & GPS", u"  TD    GPS-A"}, // 7
    {u"", u"MoorlinZ", u"Moorlin3D", u"", u"Temperature, 3D Tilt angle", u" Temp+3D  "}, // 8
    {u"", u"KvoL", u"Logic", u"", u"Temperature & Pressure", u"    TD    "}, // 9
    {u"", u"KvoK", u"LogicCTD", u"", u"Temperature, Pressure & Conductivity", u"    CTD   "}, // 10
    {u"", u"KvoX", u"KvoPR", u"", u"Temperature, Pressure, Pitch & Roll", u"  TD      P&R"}, // 11
    {u"", u"KvoQ", u"Compass", u"", u"Temperature, Pressure, Compass (X,Y)", u"  TD   Compas"}, // 12
    {u"", u"KvoO", u"Sonic", u"", u"Temperature, Pressure & Sound", u"  TD    Sonic"}, // 13
    {u"", u"KvoY", u"LogicPR", u"", u"Temperature, Pressure, Pitch & Roll", u"    TD-P&R   "}, // 14
    {u"Kvo Brivo-F-T", u"KvoB", u"KvoTD", u"", u"Temperature & Pressure", u" Temp   Depth"}, // 15
    {u"Kvo Vesk-T", u"KvoN", u"KvoTD", u"Kvo Vesk-T", u"Temperature & Pressure", u" Temp   Depth"}, // 16
    {u"", u"KvoH", u"Tilt", u"", u"Temperature, Pressure, 3D-Tilt", u"  TD     Tilt"}, // 17
    {u"", u"KvoI", u"CompTilt", u"", u"Temperature, Pressure, Compass&3DTilt", u"TD  Comp&Tilt"}, // 18
    {u"", u"KvoJ", u"Magnetic", u"", u"Temperature, Pressure, Magnetic&3DTilt", u"TD   Mag&Tilt"}, // 19
    {u"", u"KvoE", u"Orsolt", u"", u"Temperature, Pressure, Magnetic&3DTilt", u"TD   OrsTilt "}, // 20
    {u"", u"Kvo\u00D6", u"Yelka", u"", u"Temperature, Pressure & Yelka", u"TD    Yelka  "}, // 21
    {u"", u"KvoW", u"Bird", u"", u"Temperature & Light", u" Temp   Light"}, // 22
    {u"", u"KvoV", u"Kvo Tarvo-HRT", u"Kvo Tarvo-HRT", u"Heart Rate & Temperature", u" Temp   Heart"}, // 23
    {u"Kvo TarvoRF-T", u"KvoR", u"Kvo TarvoRF-T", u"Kvo TarvoRF-T", u"Temperature", u"   Temp   "}, // 24
    {u"Moorlin CT", u"MoCTD", u"VornCTD", u"", u"Temperature, Pressure & Conductivity", u"    CTD   "}, // 25
    {u"", u"KvoUHT", u"Kvo TarvoRF-HRT", u"Kvo TarvoRF-HRT", u"Heart Rate & Temperature", u" Temp   Heart"}, // 26
    {u"", u"KvoNHT", u"Kvo VeskRF-T", u"Kvo VeskRF-T", u"Temperature", u"   Temp   "}, // 27
    {u"", u"Hoarim", u"Hoarim", u"", u"", u""}, // 28
    {u"", u"KvoMHL", u"Kvo Brivo-HRT", u"Kvo Brivo-HRT", u"Heart Rate & Temperature", u" Temp   Heart"}, // 29
    {u"", u"MoorlinO", u"MoorlinES", u"", u"Temperature, Pressure & Temp.In", u"Temp &  Press"}, // 30
    {u"", u"MoorlinD", u"MoorlinTD", u"", u"Temperature, Pressure & Temp.In", u"Temp &  Press"}, // 31
    {u"", u"Fumaro", u"Fumaro", u"", u"Temperature, Pressure & Light", u"    TPL      "}, // 32
    {u"", u"VriskTx", u"Pebrin", u"", u"Temperature & Pressure", u"Temp &  Press"}, // 33
    {u"", u"VriskRx", u"Pebrin", u"", u"Temperature & Pressure", u"Temp &  Press"}, // 34
    {u"", u"MoorlinLC", u"MoorlinES", u"", u"Load & Tension", u"Load & Tension"}, // 35
};

// Must agree with TextRow: the models set here, 2, 4, 5, 6, 15, 16, 24 and 25, are exactly those
// with a TVariantName. Like the tables below, it needs a value for each model: too many do not
// compile, but missing ones at the end silently become zero.
constexpr bool kHasTVariant[LoggerTypeCount] = {
    /*  0 */ 0, 0, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0,
    /* 12 */ 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0,
    /* 24 */ 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// False for models 0, 1, 8, 25, 28 and 30 to 35. Compare kPowerCycle, which is its opposite except
// for ltHoarim.
constexpr bool kBoxFamily[LoggerTypeCount] = {
    /*  0 */ 0, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1,
    /* 12 */ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    /* 24 */ 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0,
};

// Set for models 0, 1, 8, 30 and 35. They are also the rows with SettingsLength 74, CrcPos 88,
// StartReg 54 and FlagReg 53, so a model moved in or out of this group needs its rows above looked
// at too.
constexpr bool kMoorlinLayout[LoggerTypeCount] = {
    /*  0 */ 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
    /* 12 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 24 */ 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
};

// The opposite of kBoxFamily with one exception: ltHoarim, 28, is false in both, so neither table
// can be computed by negating the other.
constexpr bool kPowerCycle[LoggerTypeCount] = {
    /*  0 */ 1, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
    /* 12 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 24 */ 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1,
};

// The opposite of kMoorlinLayout, again apart from ltHoarim, which is false in both.
constexpr bool kAckedIdRead[LoggerTypeCount] = {
    /*  0 */ 0, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1,
    /* 12 */ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    /* 24 */ 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 0,
};

// Cannot be derived from Channels: the one-channel models 0, 24 and 27 are false, but so are
// models with more channels, such as KvoCTDNr with 3.
constexpr bool kSeparateChannelCounts[LoggerTypeCount] = {
    /*  0 */ 0, 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 1,
    /* 12 */ 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    /* 24 */ 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0,
};

// Close to kBoxFamily but not the same: KvoBrivoRNr is in that family and false here, while
// VriskTxNr and VriskRxNr are outside it and true here.
constexpr bool kPowerDownPosition[LoggerTypeCount] = {
    /*  0 */ 0, 0, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1,
    /* 12 */ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    /* 24 */ 1, 0, 1, 1, 0, 1, 0, 0, 0, 1, 1, 0,
};

// Differs from kSeparateChannelCounts in five models: 7, 33 and 34 are set only there, 24 and 27
// only here. The two must be looked up separately.
constexpr bool kChannelPerInterval[LoggerTypeCount] = {
    /*  0 */ 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 1,
    /* 12 */ 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    /* 24 */ 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0,
};

// A set flag does not promise a range count: models 1, 30 and 33 are true here and have 0 in
// kPressureRangeCount.
constexpr bool kHasPressure[LoggerTypeCount] = {
    /*  0 */ 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1,
    /* 12 */ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0,
    /* 24 */ 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0,
};

// The models set here all have pressure too; KvoTarvoNr and VriskTxNr have pressure but are false
// here. It says nothing about kHasOnline: KvoBrivoRNr is set here and not there.
constexpr bool kOnlineClearRam[LoggerTypeCount] = {
    /*  0 */ 0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1,
    /* 12 */ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0,
    /* 24 */ 0, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0,
};

// Set for 17 models. Code that wants both this and kOnlineClearRam has to test both, as neither
// follows from the other.
constexpr bool kHasOnline[LoggerTypeCount] = {
    /*  0 */ 1, 1, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0,
    /* 12 */ 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0,
    /* 24 */ 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1,
};

// Starting values only. UpdateLoggerNoSyncStart overwrites the entries of models 0, 2, 5 and 6
// once their firmware is known; until then they are false, the answer for their older firmware.
constexpr bool kNoSyncStart[LoggerTypeCount] = {
    /*  0 */ 0, 1, 0, 0, 1, 0, 0, 1, 1, 1, 1, 1,
    /* 12 */ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    /* 24 */ 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1,
};

// Decides whether a model has a second speed; a nonzero entry in kAltBaud does not. KvoBrivoRNr
// has 2400 there and is false here.
constexpr bool kHasAltBaud[LoggerTypeCount] = {
    /*  0 */ 1, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1, 1,
    /* 12 */ 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0,
    /* 24 */ 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};

// No number appears twice in this table, so a code leads back to one model. A new model needs a
// number that is free here and in kEpIdCodesB.
constexpr uint8_t kEpIdCodesA[LoggerTypeCount] = {
    /*  0 */ 51, 52, 61, 63, 71, 81, 82, 83, 2, 84, 85, 86,
    /* 12 */ 87, 88, 89, 64, 31, 90, 91, 92, 93, 94, 32, 72,
    /* 24 */ 73, 56, 74, 33, 1, 65, 57, 58, 10, 46, 47, 53,
};

// Differs from kEpIdCodesA in three models only: 50 for 51 (model 0), 70 for 71 (model 4) and 75
// for 72 (model 23). These three numbers do not occur in the other table, so a code found in
// either one still means the same model.
constexpr uint8_t kEpIdCodesB[LoggerTypeCount] = {
    /*  0 */ 50, 52, 61, 63, 70, 81, 82, 83, 2, 84, 85, 86,
    /* 12 */ 87, 88, 89, 64, 31, 90, 91, 92, 93, 94, 32, 75,
    /* 24 */ 73, 56, 74, 33, 1, 65, 57, 58, 10, 46, 47, 53,
};

// LoggerFirmwareWithoutRecorder returns these values, except for MoorlinMiniNr, where it gives 17
// and not the 23 listed here. Raising an entry therefore also changes what is assumed when no
// recorder has answered.
constexpr uint8_t kMaxKnownFirmware[LoggerTypeCount] = {
    /*  0 */ 23, 3, 20, 0, 19, 14, 15, 17, 0, 2, 6, 5,
    /* 12 */ 6, 8, 4, 14, 10, 6, 6, 5, 3, 1, 7, 15,
    /* 24 */ 7, 6, 15, 2, 7, 5, 2, 3, 1, 2, 2, 1,
};

// Separate from kFirmwareMinB because three models differ: KvoTarvoNr has 11 here and 17 there,
// KvoVeskNr 3 and 255, KvoBirdNr 5 and 255.
constexpr uint8_t kFirmwareMinA[LoggerTypeCount] = {
    /*  0 */ 255, 255, 255, 255, 11, 255, 255, 255, 255, 255, 255, 255,
    /* 12 */ 255, 255, 255, 255, 3, 255, 255, 255, 255, 255, 5, 1,
    /* 24 */ 1, 1, 1, 1, 255, 1, 255, 1, 1, 1, 1, 255,
};

// Equal to kFirmwareMinA outside models 4, 16 and 22; a change to any other model belongs in both
// tables if they are to stay in step.
constexpr uint8_t kFirmwareMinB[LoggerTypeCount] = {
    /*  0 */ 255, 255, 255, 255, 17, 255, 255, 255, 255, 255, 255, 255,
    /* 12 */ 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 1,
    /* 24 */ 1, 1, 1, 1, 255, 1, 255, 1, 1, 1, 1, 255,
};

// Holds 1 or 255 throughout, where 255 is the largest number the byte type can hold.
constexpr uint8_t kWordIntervalMinFirmware[LoggerTypeCount] = {
    /*  0 */ 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
    /* 12 */ 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 1,
    /* 24 */ 255, 1, 1, 255, 255, 1, 255, 1, 1, 1, 1, 255,
};

// Independent of kBank64KMinFirmware, and neither value is always the lower: KvoTarvoNr has 11
// here and 19 there, KvoPelorNr 11 here and 9 there. A firmware that reaches one limit may miss
// the other.
constexpr uint8_t kCrc16MinFirmware[LoggerTypeCount] = {
    /*  0 */ 255, 255, 16, 255, 11, 11, 11, 255, 255, 2, 5, 4,
    /* 12 */ 3, 4, 3, 8, 1, 1, 1, 1, 1, 1, 1, 1,
    /* 24 */ 1, 1, 1, 1, 255, 1, 255, 1, 1, 1, 1, 255,
};

// A 255 here does not mean that the 64K size tables below hold 255 as well: MoorlinMiniNr has 255
// here and 1048351 in kMemoryBytes64K.
constexpr uint8_t kBank64KMinFirmware[LoggerTypeCount] = {
    /*  0 */ 255, 255, 16, 255, 19, 9, 11, 17, 255, 2, 5, 4,
    /* 12 */ 3, 4, 3, 14, 9, 1, 1, 1, 1, 1, 255, 11,
    /* 24 */ 255, 255, 11, 255, 255, 2, 255, 255, 255, 255, 255, 255,
};

// Most models have 1. KvoBrivoRNr stands out with 100 and ltHoarim with 0.
constexpr uint8_t kCalRangeMinFirmware[LoggerTypeCount] = {
    /*  0 */ 16, 1, 14, 100, 1, 7, 8, 15, 1, 1, 1, 1,
    /* 12 */ 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    /* 24 */ 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1,
};

// Matches kWordIntervalMinFirmware except in two models: KvoTarvoNr has 18 here and KvoTarvoRFNr
// 1, where the other table has 255 for both.
constexpr uint8_t kIntervalOptionMinFirmware[LoggerTypeCount] = {
    /*  0 */ 255, 255, 255, 255, 18, 255, 255, 255, 255, 255, 255, 255,
    /* 12 */ 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 1,
    /* 24 */ 1, 1, 1, 255, 255, 1, 255, 1, 1, 1, 1, 255,
};

// Filled in for many models without an alternative speed, so kHasAltBaud has to be asked first.
// For MoorlinCTDnr the value equals the normal speed of 38400.
constexpr uint16_t kAltBaud[LoggerTypeCount] = {
    /*  0 */ 9600, 19200, 2400, 2400, 2400, 2400, 2400, 2400, 19200, 2400, 2400, 2400,
    /* 12 */ 2400, 4800, 2400, 4800, 2400, 4800, 4800, 4800, 4800, 4800, 2400, 2400,
    /* 24 */ 4800, 38400, 4800, 4800, 0, 4800, 38400, 38400, 38400, 2400, 2400, 38400,
};

constexpr uint16_t kRawValuesPerLine[LoggerTypeCount] = {
    /*  0 */ 5, 5, 5, 5, 5, 5, 3, 5, 5, 5, 5, 5,
    /* 12 */ 5, 5, 5, 5, 5, 2, 1, 1, 1, 5, 5, 5,
    /* 24 */ 5, 10, 5, 5, 6, 5, 5, 5, 5, 5, 5, 5,
};

// Zero for models 0, 1, 8, 22 to 24, 26 to 30 and 33 to 35, so a loop over the ranges must cope
// with none, and a last index must not be formed as count - 1 without a test.
constexpr uint8_t kPressureRangeCount[LoggerTypeCount] = {
    /*  0 */ 0, 0, 6, 6, 4, 6, 3, 6, 0, 6, 3, 6,
    /* 12 */ 6, 6, 6, 6, 3, 6, 6, 6, 6, 6, 0, 0,
    /* 24 */ 0, 6, 0, 0, 0, 0, 0, 6, 6, 0, 0, 0,
};

// Fractions are real, since a measurement may end inside a byte, so sizes have to be worked out in
// floating point and cut afterwards: 33554432 bytes at 10 make 3355443 measurements for model 25.
// ApplyEditionModelOverrides changes some entries at run time.
constexpr float kBytesPerMeasurement[LoggerTypeCount] = {
    /*  0 */ 1.5f, 4.5f, 3.0f, 3.0f, 3.0f, 3.0f, 4.5f, 4.0f,
    /*  8 */ 6.0f, 3.125f, 4.625f, 6.0f, 6.0f, 1206.0f, 6.125f, 3.0f,
    /* 16 */ 3.0f, 9.0f, 13.0f, 15.0f, 15.0f, 404.0f, 2.5f, 3.0f,
    /* 24 */ 1.5f, 10.0f, 3.0f, 1.5f, 0.0f, 3.0f, 4.5f, 6.0f,
    /* 32 */ 8.0f, 3.0f, 3.0f, 1.5f,
};

// The counterpart of MemoryBytes in identityRows, with values up to 65536000. Nine models hold
// 255, the same nine as in kMeasurements64K.
constexpr int32_t kMemoryBytes64K[LoggerTypeCount] = {
    /*  0 */ 1048351, 255, 130751, 255, 130751, 261821, 392478, 261741,
    /*  8 */ 255, 786071, 392478, 523705, 523705, 261309, 523929, 2097152,
    /* 16 */ 65216, 392379, 261575, 392379, 392186, 261309, 255, 131070,
    /* 24 */ 255, 65536000, 131070, 255, 255, 131070, 255, 65536000,
    /* 32 */ 65536000, 131070, 131070, 255,
};

// Kept as numbers of its own and not computed from kMemoryBytes64K, so both must be edited
// together. KvoHeartNr shows the relation: 131070 bytes at 3 bytes each give 43690.
constexpr int32_t kMeasurements64K[LoggerTypeCount] = {
    /*  0 */ 698900, 255, 43583, 255, 43583, 87273, 87217, 65435,
    /*  8 */ 255, 251539, 84860, 87284, 87284, 87103, 85535, 699050,
    /* 16 */ 21738, 43597, 20120, 26158, 26145, 87103, 255, 43690,
    /* 24 */ 255, 6553600, 43690, 255, 255, 43690, 255, 6553600,
    /* 32 */ 6553600, 43690, 43690, 255,
};

// Has to be checked by itself: KvoTarvoNr has a real size in kMemoryBytes64K, 130751, but 255
// here. For KvoPelorNr the 65216 and its RidLength of 319 add up to 65535.
constexpr int32_t kFirstBankSize64K[LoggerTypeCount] = {
    /*  0 */ 65326, 65326, 65216, 255, 255, 65216, 64804, 65134,
    /*  8 */ 255, 65186, 64804, 64960, 64960, 64704, 65186, 255,
    /* 16 */ 65216, 64960, 64960, 64960, 64960, 64704, 255, 255,
    /* 24 */ 255, 255, 255, 255, 255, 255, 255, 255,
    /* 32 */ 255, 255, 255, 255,
};

// P1 .. P8, M1 .. M3
constexpr EstimateRow estimateRows[LoggerTypeCount] = {
    {{19.3f, 19.3f, 19.3f, 2.8f, 2.8f, 2.8f, 8.8f, 8.8f}, {3.0f, 3.0f, 3.0f}}, // 0
    {{19.3f, 19.3f, 19.3f, 2.8f, 2.8f, 2.8f, 8.8f, 8.8f}, {4.5f, 3.0f, 3.0f}}, // 1
    {{19.3f, 19.3f, 19.3f, 2.8f, 2.8f, 2.8f, 8.8f, 8.8f}, {1.5f, 1.5f, 1.5f}}, // 2
    {{19.3f, 19.3f, 19.3f, 2.8f, 2.8f, 2.8f, 8.8f, 8.8f}, {1.5f, 1.5f, 1.5f}}, // 3
    {{19.3f, 19.3f, 19.3f, 2.8f, 2.8f, 2.8f, 8.8f, 8.8f}, {1.5f, 1.5f, 1.5f}}, // 4
    {{19.3f, 19.3f, 19.3f, 2.8f, 2.8f, 2.8f, 8.8f, 8.8f}, {1.5f, 1.5f, 1.5f}}, // 5
    {{317.0f, 317.0f, 317.0f, 2.8f, 2.8f, 2.8f, 8.8f, 8.8f}, {4.5f, 3.0f, 3.0f}}, // 6
    {{19.3f, 1875.0f, 47500.0f, 2.8f, 2.8f, 53.0f, 8.8f, 8.8f}, {3.0f, 1.0f, 58.0f}}, // 7
    {{93.0f, 93.0f, 93.0f, 2.8f, 2.8f, 2.8f, 8.8f, 8.8f}, {6.0f, 3.0f, 3.0f}}, // 8
    {{19.3f, 19.3f, 19.3f, 2.8f, 2.8f, 2.8f, 8.8f, 8.8f}, {3.125f, 1.0f, 3.0f}}, // 9
    {{317.0f, 317.0f, 317.0f, 2.8f, 2.8f, 2.8f, 8.8f, 8.8f}, {4.625f, 1.0f, 4.5f}}, // 10
    {{19.3f, 45.0f, 19.3f, 2.8f, 2.8f, 2.8f, 8.8f, 8.8f}, {3.0f, 3.0f, 1.0f}}, // 11
    {{19.3f, 745.0f, 19.3f, 2.8f, 2.8f, 2.8f, 8.8f, 8.8f}, {3.0f, 3.0f, 1.0f}}, // 12
    {{19.3f, 20000.0f, 40000.0f, 2.8f, 200.0f, 50.0f, 8.8f, 4.8f}, {3.0f, 400.0f, 30.0f}}, // 13
    {{19.3f, 45.0f, 19.3f, 2.8f, 2.8f, 2.8f, 8.8f, 8.8f}, {6.125f, 1.0f, 3.0f}}, // 14
    {{1.7f, 1.7f, 1.7f, 24.6f, 24.6f, 24.6f, 64.8f, 64.8f}, {1.5f, 1.5f, 1.5f}}, // 15
    {{43.0f, 43.0f, 43.0f, 10.0f, 10.0f, 10.0f, 17.0f, 17.0f}, {1.5f, 1.5f, 1.5f}}, // 16
    {{19.3f, 214.0f, 19.3f, 2.8f, 2.8f, 2.8f, 8.8f, 8.8f}, {3.0f, 6.0f, 1.0f}}, // 17
    {{19.3f, 1170.0f, 19.3f, 2.8f, 3.0f, 3.0f, 8.8f, 8.8f}, {3.0f, 10.0f, 1.0f}}, // 18
    {{9.0f, 544.0f, 14.0f, 51.0f, 51.0f, 2.8f, 0.0f, 0.0f}, {3.0f, 12.0f, 1.0f}}, // 19
    {{19.3f, 1680.0f, 19.3f, 2.8f, 2.8f, 2.8f, 8.8f, 8.8f}, {3.0f, 12.0f, 1.0f}}, // 20
    {{19.3f, 20000.0f, 19.3f, 2.8f, 200.0f, 50.0f, 8.8f, 4.8f}, {3.0f, 400.0f, 30.0f}}, // 21
    {{13.3f, 13.3f, 13.3f, 13.8f, 13.8f, 13.8f, 19.7f, 19.7f}, {1.25f, 1.25f, 1.25f}}, // 22
    {{9.0f, 243.0f, 75.0f, 9.0f, 119.0f, 185.0f, 1.0f, 1115.0f}, {3.0f, 3.0f, 750.0f}}, // 23
    {{13.0f, 13.0f, 100.0f, 23.3f, 23.3f, 23.3f, 19.7f, 19.7f}, {1.5f, 1.5f, 1.5f}}, // 24
    {{317.0f, 317.0f, 317.0f, 0.0f, 0.0f, 0.0f, 252.0f, 252.0f}, {10.0f, 8.0f, 10.0f}}, // 25
    {{9.0f, 243.0f, 75.0f, 9.0f, 119.0f, 185.0f, 1.0f, 1115.0f}, {3.0f, 3.0f, 750.0f}}, // 26
    {{13.0f, 13.0f, 100.0f, 23.3f, 23.3f, 23.3f, 19.7f, 19.7f}, {1.5f, 1.5f, 1.5f}}, // 27
    {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}, // 28
    {{9.0f, 243.0f, 75.0f, 9.0f, 119.0f, 185.0f, 1.0f, 1115.0f}, {3.0f, 3.0f, 750.0f}}, // 29
    {{19.3f, 19.3f, 19.3f, 2.8f, 2.8f, 2.8f, 8.8f, 8.8f}, {4.5f, 3.0f, 3.0f}}, // 30
    {{317.0f, 317.0f, 317.0f, 0.0f, 0.0f, 0.0f, 252.0f, 252.0f}, {6.0f, 6.0f, 6.0f}}, // 31
    {{317.0f, 317.0f, 317.0f, 0.0f, 0.0f, 0.0f, 252.0f, 252.0f}, {8.0f, 8.0f, 8.0f}}, // 32
    {{10.0f, 10.0f, 100.0f, 9.0f, 18.0f, 185.0f, 10.0f, 1115.0f}, {3.0f, 3.0f, 750.0f}}, // 33
    {{9.0f, 18.0f, 100.0f, 9.0f, 119.0f, 185.0f, 1.0f, 1115.0f}, {3.0f, 3.0f, 750.0f}}, // 34
    {{19.3f, 19.3f, 19.3f, 2.8f, 2.8f, 2.8f, 8.8f, 8.8f}, {3.0f, 3.0f, 3.0f}}, // 35
};
// clang-format on

const QString maxRidLengthMessage =
    QStringLiteral("Maximum MDD is more than 2kb, must change Qv-Online recorder file");
// The limit itself is allowed; 2049 is the first length refused.
constexpr uint16_t maxRidLength = 2048;

// Copies a constant array into the table type that is handed out. Taking the array by reference
// with its size makes the compiler reject one whose length is not LoggerTypeCount, so the copy
// cannot run past either end.
template <typename T, typename S> ModelValues<T> toValues(const S (&source)[LoggerTypeCount]) {
    ModelValues<T> values{};
    std::copy(std::begin(source), std::end(source), values.begin());
    return values;
}

// Gathers one column of textRows. The caller names the column by a member pointer, as in
// textColumn(&TextRow::ShortName), so one loop serves six tables.
template <typename F> ModelValues<QString> textColumn(F member) {
    ModelValues<QString> values;
    for (int i = 0; i < LoggerTypeCount; ++i)
        values[i] = QString::fromUtf16(textRows[i].*member);
    return values;
}

// The writable copy of the constants above. The initialisers beside the fields fill the plain
// tables before the constructor body runs; typeTable, estimateParams and estimateMemory have none
// and are filled in its loop. A new table needs its constant array, a field here and an accessor
// below.
struct Tables {
    ModelValues<TRec> typeTable;
    ModelValues<QString> tVariantNames = textColumn(&TextRow::TVariantName);
    ModelValues<QString> shortNames = textColumn(&TextRow::ShortName);
    ModelValues<QString> manualNames = textColumn(&TextRow::ManualName);
    ModelValues<QString> manualNamesT = textColumn(&TextRow::ManualNameT);
    ModelValues<QString> sensorNames = textColumn(&TextRow::SensorName);
    ModelValues<QString> columnCaptions = textColumn(&TextRow::ColumnCaption);
    ModelValues<bool> hasTVariant = toValues<bool>(kHasTVariant);
    ModelValues<bool> boxFamily = toValues<bool>(kBoxFamily);
    ModelValues<bool> moorlinLayout = toValues<bool>(kMoorlinLayout);
    ModelValues<bool> powerCycle = toValues<bool>(kPowerCycle);
    ModelValues<bool> ackedIdRead = toValues<bool>(kAckedIdRead);
    ModelValues<bool> separateChannelCounts = toValues<bool>(kSeparateChannelCounts);
    ModelValues<bool> powerDownPosition = toValues<bool>(kPowerDownPosition);
    ModelValues<bool> channelPerInterval = toValues<bool>(kChannelPerInterval);
    ModelValues<bool> hasPressure = toValues<bool>(kHasPressure);
    ModelValues<bool> onlineClearRam = toValues<bool>(kOnlineClearRam);
    ModelValues<bool> hasOnline = toValues<bool>(kHasOnline);
    ModelValues<bool> noSyncStart = toValues<bool>(kNoSyncStart);
    ModelValues<bool> hasAltBaud = toValues<bool>(kHasAltBaud);
    ModelValues<uint8_t> epIdCodesA = toValues<uint8_t>(kEpIdCodesA);
    ModelValues<uint8_t> epIdCodesB = toValues<uint8_t>(kEpIdCodesB);
    ModelValues<uint8_t> maxKnownFirmware = toValues<uint8_t>(kMaxKnownFirmware);
    ModelValues<uint8_t> firmwareMinA = toValues<uint8_t>(kFirmwareMinA);
    ModelValues<uint8_t> firmwareMinB = toValues<uint8_t>(kFirmwareMinB);
    ModelValues<uint8_t> wordIntervalMinFirmware = toValues<uint8_t>(kWordIntervalMinFirmware);
    ModelValues<uint8_t> crc16MinFirmware = toValues<uint8_t>(kCrc16MinFirmware);
    ModelValues<uint8_t> bank64KMinFirmware = toValues<uint8_t>(kBank64KMinFirmware);
    ModelValues<uint8_t> calRangeMinFirmware = toValues<uint8_t>(kCalRangeMinFirmware);
    ModelValues<uint8_t> intervalOptionMinFirmware = toValues<uint8_t>(kIntervalOptionMinFirmware);
    ModelValues<uint16_t> altBaud = toValues<uint16_t>(kAltBaud);
    ModelValues<uint16_t> rawValuesPerLine = toValues<uint16_t>(kRawValuesPerLine);
    ModelValues<uint8_t> pressureRangeCount = toValues<uint8_t>(kPressureRangeCount);
    ModelValues<float> bytesPerMeasurement = toValues<float>(kBytesPerMeasurement);
    ModelValues<int32_t> memoryBytes64K = toValues<int32_t>(kMemoryBytes64K);
    ModelValues<int32_t> measurements64K = toValues<int32_t>(kMeasurements64K);
    ModelValues<int32_t> firstBankSize64K = toValues<int32_t>(kFirstBankSize64K);
    ModelValues<TEstimateParams> estimateParams;
    ModelValues<TEstimateMemory> estimateMemory;

    Tables() {
        for (int i = 0; i < LoggerTypeCount; ++i) {
            const IdentityRow& id = identityRows[i];
            const RegisterRow& reg = registerRows[i];
            const BatteryRow& bat = batteryRows[i];
            // The values are matched by position, so their order must follow TRec and not the row
            // structures: FirstBankSize, for one, comes from the identity row but stands between
            // two register fields. Swapping two neighbours of the same type compiles and gives
            // wrong data for every model.
            typeTable[i] = TRec{QString::fromUtf16(id.DisplayName),
                                QString::fromUtf16(id.IdPrefix),
                                id.Channels,
                                id.Baud,
                                id.RidLength,
                                id.SettingsLength,
                                id.RamLength,
                                id.MemoryBytes,
                                reg.TCalReg,
                                reg.PCalReg,
                                reg.TiCalReg,
                                id.FirstBankSize,
                                reg.CrcPos,
                                reg.StartReg,
                                reg.StartValue,
                                reg.Reg49Value,
                                reg.Reg50Value,
                                reg.FlagReg,
                                id.MemoryMeasurements,
                                reg.AmbientPressureReg,
                                reg.ConfirmCmd,
                                reg.WriteCmd,
                                reg.NmsMeasDD,
                                bat.StandbyDrainA,
                                bat.StandbyDrainB,
                                bat.DrainPerMeasurement,
                                bat.DrainSpare,
                                bat.BatteryCapacity,
                                reg.TRangeReg,
                                reg.PRangeReg,
                                reg.RangeCodeReg};
            // The combined row is taken apart here, so that ApplyEditionModelOverrides can change
            // the parameters and leave the memory figures alone.
            estimateParams[i] = estimateRows[i].Params;
            estimateMemory[i] = estimateRows[i].Memory;
        }
    }
};

// The single way to the tables. It returns a writable reference for the functions of this file
// that change values; other code gets const references from LoggerTypeDetail.
Tables& tables() {
    // Built on the first call and not at program start, so initialisers in other source files may
    // use the tables whatever their order. The language makes this first construction thread-safe;
    // later changes have no such protection.
    static Tables instance;
    return instance;
}

} // namespace

namespace LoggerTypeDetail {

// Takes the widest signed type, so a negative or very large index appears in the message as it was
// passed.
void throwUnknownModel(long long index) {
    throw AppError(QStringLiteral("Unknown recorder model %1").arg(index));
}

// This reference, like those of the accessors below, stays valid through ResetLoggerTypeTables,
// because that assigns into the same object. The contents may change, so a caller that needs the
// old values has to copy them.
const ModelValues<TRec>& typeTable() {
    return tables().typeTable;
}
const ModelValues<QString>& tVariantNames() {
    return tables().tVariantNames;
}
const ModelValues<QString>& shortNames() {
    return tables().shortNames;
}
const ModelValues<QString>& manualNames() {
    return tables().manualNames;
}
const ModelValues<QString>& manualNamesT() {
    return tables().manualNamesT;
}
const ModelValues<QString>& sensorNames() {
    return tables().sensorNames;
}
const ModelValues<QString>& columnCaptions() {
    return tables().columnCaptions;
}
const ModelValues<bool>& hasTVariant() {
    return tables().hasTVariant;
}
const ModelValues<bool>& boxFamily() {
    return tables().boxFamily;
}
const ModelValues<bool>& moorlinLayout() {
    return tables().moorlinLayout;
}
const ModelValues<bool>& powerCycle() {
    return tables().powerCycle;
}
const ModelValues<bool>& ackedIdRead() {
    return tables().ackedIdRead;
}
const ModelValues<bool>& separateChannelCounts() {
    return tables().separateChannelCounts;
}
const ModelValues<bool>& powerDownPosition() {
    return tables().powerDownPosition;
}
const ModelValues<bool>& channelPerInterval() {
    return tables().channelPerInterval;
}
const ModelValues<bool>& hasPressure() {
    return tables().hasPressure;
}
const ModelValues<bool>& onlineClearRam() {
    return tables().onlineClearRam;
}
const ModelValues<bool>& hasOnline() {
    return tables().hasOnline;
}
// Its contents depend on the last UpdateLoggerNoSyncStart call for models 0, 2, 5 and 6; read it
// after the firmware is known.
const ModelValues<bool>& noSyncStart() {
    return tables().noSyncStart;
}
const ModelValues<bool>& hasAltBaud() {
    return tables().hasAltBaud;
}
const ModelValues<uint8_t>& epIdCodesA() {
    return tables().epIdCodesA;
}
const ModelValues<uint8_t>& epIdCodesB() {
    return tables().epIdCodesB;
}
const ModelValues<uint8_t>& maxKnownFirmware() {
    return tables().maxKnownFirmware;
}
const ModelValues<uint8_t>& firmwareMinA() {
    return tables().firmwareMinA;
}
const ModelValues<uint8_t>& firmwareMinB() {
    return tables().firmwareMinB;
}
const ModelValues<uint8_t>& wordIntervalMinFirmware() {
    return tables().wordIntervalMinFirmware;
}
const ModelValues<uint8_t>& crc16MinFirmware() {
    return tables().crc16MinFirmware;
}
const ModelValues<uint8_t>& bank64KMinFirmware() {
    return tables().bank64KMinFirmware;
}
const ModelValues<uint8_t>& calRangeMinFirmware() {
    return tables().calRangeMinFirmware;
}
const ModelValues<uint8_t>& intervalOptionMinFirmware() {
    return tables().intervalOptionMinFirmware;
}
const ModelValues<uint16_t>& altBaud() {
    return tables().altBaud;
}
const ModelValues<uint16_t>& rawValuesPerLine() {
    return tables().rawValuesPerLine;
}
const ModelValues<uint8_t>& pressureRangeCount() {
    return tables().pressureRangeCount;
}
// Read it after ApplyEditionModelOverrides, which may have lowered entries; a size computed
// earlier would not follow.
const ModelValues<float>& bytesPerMeasurement() {
    return tables().bytesPerMeasurement;
}
const ModelValues<int32_t>& memoryBytes64K() {
    return tables().memoryBytes64K;
}
const ModelValues<int32_t>& measurements64K() {
    return tables().measurements64K;
}
const ModelValues<int32_t>& firstBankSize64K() {
    return tables().firstBankSize64K;
}
// Edition 3 changes three of KvoVeskNr's parameters, so estimates made before the overrides differ
// from those made after.
const ModelValues<TEstimateParams>& estimateParams() {
    return tables().estimateParams;
}
const ModelValues<TEstimateMemory>& estimateMemory() {
    return tables().estimateMemory;
}

} // namespace LoggerTypeDetail

// Turns a number from outside into a model, or throws. The value is tested in its full width
// before the cast, so a large number cannot wrap round to a valid model.
TLoggerType ToLoggerType(long long value) {
    if (!IsValidLoggerType(value))
        LoggerTypeDetail::throwUnknownModel(value);
    return static_cast<TLoggerType>(value);
}

// Checks the live table, with any edition override already applied.
void CheckLoggerTypeTable() {
    CheckLoggerTypeTable(tables().typeTable);
}

// Takes the table as a parameter, so rows other than the built-in ones can be checked too. It
// throws at the first row that is too long; an empty table passes.
void CheckLoggerTypeTable(std::span<const TRec> table) {
    for (const TRec& row : table)
        if (row.RidLength > maxRidLength)
            throw AppError(maxRidLengthMessage);
}

// One byte more than the registers, because register n sits at index n and index 0 is unused: 209
// registers for MoorlinMiniNr need 210 bytes. Without the extra byte the last register would lie
// outside the image.
std::size_t LoggerImageSize(TLoggerType model) {
    return std::size_t{LoggerTypeTable[model].RidLength} + 1;
}

// Large enough for whichever is longer, plus the unused index 0. MoorlinMiniNr has 209 and 349 and
// gets 350; MoorlinGTnr has 475 and 349 and gets 476.
std::size_t LoggerIoBufferSize(TLoggerType model) {
    const TRec& row = LoggerTypeTable[model];
    return std::size_t{std::max(row.RidLength, row.RamLength)} + 1;
}

// The firmware to assume while none has been read. MoorlinMiniNr is the exception with 17;
// KvoPelorNr, for example, gives its table value of 14.
uint8_t LoggerFirmwareWithoutRecorder(TLoggerType model) {
    if (model == MoorlinMiniNr)
        return 17;
    return LoggerMaxKnownFirmware[model];
}

// Adjusts the tables to the edition; any index other than 2 or 3 changes nothing. Repeating a call
// does no harm, but earlier changes are not undone: after 2 and then 3 both sets are in force
// unless ResetLoggerTypeTables runs in between.
void ApplyEditionModelOverrides(int editionIndex) {
    Tables& t = tables();
    if (editionIndex == 2) {
        // Only the display name changes; the short and manual names of the model stay as built in.
        t.typeTable[KvoBrivoNr].DisplayName = QStringLiteral("Kvo Brivo PU");
    } else if (editionIndex == 3) {
        // Models 2, 4 and 16 go from 3 bytes to 1.5, while KvoTarvoRFNr has 1.5 already. The
        // measurement counts in typeTable and measurements64K are not recomputed.
        for (TLoggerType model : {KvoBrivoNr, KvoTarvoNr, KvoVeskNr, KvoTarvoRFNr})
            t.bytesPerMeasurement[model] = 1.5f;
        // Replaces the first three parameters, 43 each, with 23; the remaining five keep their
        // values.
        for (int i = 0; i < 3; ++i)
            t.estimateParams[KvoVeskNr][i] = 23.0f;
    }
}

// Tells whether a model with this firmware is on the newer side of its limit. The limits are the
// same as in UpdateLoggerNoSyncStart, written there with "greater than": firmware >= 14 here is
// firmware > 13 there, so 13 gives false and 14 true in both. Change the two together.
bool LoggerDelaySeconds(TLoggerType model, uint8_t firmware) {
    switch (model) {
    case MoorlinMiniNr:
    case KvoBrivoNr:
        return firmware >= 14;
    case KvoPelorNr:
        return firmware >= 7;
    case KvoCTDNr:
        return firmware >= 8;
    // These two are false for any firmware, as they are in kNoSyncStart.
    case KvoBrivoRNr:
    case ltHoarim:
        return false;
    default:
        // The remaining models are true whatever their firmware. The test catches a number cast to
        // the enum without being a model, which gives false.
        return IsValidLoggerType(model);
    }
}

// Records in the shared table what the firmware of one model allows. The entry holds for the model
// and not for one recorder, so it has to be called again when another recorder of the same model,
// perhaps with older firmware, is used.
void UpdateLoggerNoSyncStart(TLoggerType model, uint8_t firmware) {
    ModelValues<bool>& noSync = tables().noSyncStart;
    switch (model) {
    case MoorlinMiniNr:
    case KvoBrivoNr:
        // Assigned both ways, so older firmware sets the entry back to false after a newer
        // recorder had made it true.
        noSync[model] = firmware > 13;
        break;
    case KvoPelorNr:
        noSync[model] = firmware > 6;
        break;
    case KvoCTDNr:
        noSync[model] = firmware > 7;
        break;
    // Other models keep their built-in entry. An invalid model number also ends here and never
    // reaches the table.
    default:
        break;
    }
}

// Builds a fresh set of tables and assigns it over the live one. This drops the edition overrides
// as well as the firmware entries, so a program that still needs them must apply both again.
void ResetLoggerTypeTables() {
    tables() = Tables();
}
