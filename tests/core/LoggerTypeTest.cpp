/*
 * Pins the contents of the per-model logger tables and the behaviour of the functions that read or
 * rewrite them. The tables are shared global state: UpdateLoggerNoSyncStart and
 * ApplyEditionModelOverrides change them in place, so the fixture resets them around each test and
 * expected values hold for the reset state unless a test has just called one of those two. Most
 * checks loop over the model numbers below LoggerTypeCount and put the number in the failure text.
 * The ltHoarim row is nearly all zeros, so several loops skip it or give it expectations of its
 * own.
 */
#include "core/LoggerType.h"
#include "platform/AppError.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <map>
#include <set>
#include <type_traits>
#include <vector>

namespace {

// Resetting on both sides covers two cases: SetUp discards changes left by code outside this
// fixture, and TearDown keeps this test's changes from reaching later tests, even after a failed
// assertion.
class LoggerTypeTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLoggerTypeTables(); }
    void TearDown() override { ResetLoggerTypeTables(); }
};

// Expands a list such as "2-7, 9-24, 26" into the model numbers it names.
std::set<int> expandRanges(const QString& text) {
    std::set<int> models;
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        // A single number contains no dash, so front and back are the same element and "26"
        // becomes the range 26 to 26. Trimming removes the space after each comma. toInt gives 0
        // for text that is not a number, so a typing error in a list would name model 0 instead of
        // failing.
        const QStringList bounds = part.trimmed().split('-');
        const int first = bounds.front().toInt();
        const int last = bounds.back().toInt();
        // Both ends are included: "2-7" yields six models. A range written backwards adds nothing.
        for (int m = first; m <= last; ++m)
            models.insert(m);
    }
    return models;
}

// Uses EXPECT rather than ASSERT throughout, so one run shows each differing field of the row. A
// field added to TRec is not compared until it gets a line here.
void expectRow(int model, const TRec& expected) {
    SCOPED_TRACE(testing::Message() << "model " << model);
    const TRec& r = LoggerTypeTable[model];
// Relies on the local names r and expected; #f puts the field name in the failure text. Floats are
// compared exactly, which is why the expected rows use literals with the f suffix.
#define EXPECT_FIELD(f) EXPECT_EQ(r.f, expected.f) << #f
    EXPECT_FIELD(DisplayName);
    EXPECT_FIELD(IdPrefix);
    EXPECT_FIELD(Channels);
    EXPECT_FIELD(Baud);
    EXPECT_FIELD(RidLength);
    EXPECT_FIELD(SettingsLength);
    EXPECT_FIELD(RamLength);
    EXPECT_FIELD(MemoryBytes);
    EXPECT_FIELD(TCalReg);
    EXPECT_FIELD(PCalReg);
    EXPECT_FIELD(TiCalReg);
    EXPECT_FIELD(FirstBankSize);
    EXPECT_FIELD(CrcPos);
    EXPECT_FIELD(StartReg);
    EXPECT_FIELD(StartValue);
    EXPECT_FIELD(Reg49Value);
    EXPECT_FIELD(Reg50Value);
    EXPECT_FIELD(FlagReg);
    EXPECT_FIELD(MemoryMeasurements);
    EXPECT_FIELD(AmbientPressureReg);
    EXPECT_FIELD(ConfirmCmd);
    EXPECT_FIELD(WriteCmd);
    EXPECT_FIELD(NmsMeasDD);
    EXPECT_FIELD(StandbyDrainA);
    EXPECT_FIELD(StandbyDrainB);
    EXPECT_FIELD(DrainPerMeasurement);
    EXPECT_FIELD(DrainSpare);
    EXPECT_FIELD(BatteryCapacity);
    EXPECT_FIELD(TRangeReg);
    EXPECT_FIELD(PRangeReg);
    EXPECT_FIELD(RangeCodeReg);
#undef EXPECT_FIELD
}

} // namespace

TEST_F(LoggerTypeTest, CheckAcceptsRidLengthUpTo2048AndRejectsLongerWithExactText) {
    EXPECT_NO_THROW(CheckLoggerTypeTable());

    struct Case {
        int row;
        uint16_t ridLength;
        bool passes;
    };
    // The limit is tried on both sides, 2048 and 2049, in the first row and in the last, so a
    // check that stops one row short is noticed. 65535 is the largest value a uint16_t can hold.
    for (const Case& c : {Case{0, 2048, true}, Case{35, 2048, true}, Case{0, 2049, false},
                          Case{35, 2049, false}, Case{28, 65535, false}}) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " RidLength " << c.ridLength);
        ModelValues<TRec> table = LoggerTypeTable.values();
        table[c.row].RidLength = c.ridLength;
        if (c.passes) {
            EXPECT_NO_THROW(CheckLoggerTypeTable(table));
            continue;
        }
        try {
            CheckLoggerTypeTable(table);
            // Reached only when the check returned without throwing. An exception of another type
            // is not caught here and fails the test through the framework.
            ADD_FAILURE() << "no error";
        } catch (const AppError& e) {
            // The message is compared word for word, so changing it in the check means changing it
            // here too.
            EXPECT_EQ(e.text(),
                      QStringLiteral("Maximum MDD is more than 2kb, must change Qv-Online recorder file"));
        }
    }
}

TEST_F(LoggerTypeTest, RegistersLieInsideTheIdMemoryOfEveryRealModel) {
    for (int m = 0; m < LoggerTypeCount; ++m) {
        // With RidLength 0 even CrcPos 0 would break the first bound below, as 0 + 1 is greater
        // than 0.
        if (m == ltHoarim)
            continue;
        SCOPED_TRACE(testing::Message() << "model " << m);
        const TRec& r = LoggerTypeTable[m];
        // Positions count from 1, so one equal to RidLength is still inside. For MoorlinMiniNr the
        // CRC bound is 88 + 1 = 89, and its 74 settings bytes occupy registers 16 to 89, both
        // within 209.
        EXPECT_LE(r.CrcPos + 1, r.RidLength);
        // the settings block is written from register 16 on
        EXPECT_LE(r.SettingsLength + 15, r.RidLength);
        // The braces bring the fields to one type, which the initializer list needs, and refuse to
        // compile if a field could lose value in the conversion. Only the upper bound is tested,
        // so a register of 0 passes.
        for (int reg : {int{r.StartReg}, int{r.FlagReg}, int{r.AmbientPressureReg}, int{r.TRangeReg},
                        int{r.PRangeReg}, int{r.RangeCodeReg}})
            EXPECT_LE(reg, r.RidLength);
    }
}

TEST_F(LoggerTypeTest, MoorlinLayoutFixesCrcPositionAndCommands) {
    for (int m = 0; m < LoggerTypeCount; ++m) {
        SCOPED_TRACE(testing::Message() << "model " << m);
        const TRec& r = LoggerTypeTable[m];
        // This row must be handled first, because its CrcPos and ConfirmCmd are 0 and fit neither
        // layout.
        if (m == ltHoarim) {
            EXPECT_EQ(r.WriteCmd, 15);
        } else if (LoggerMoorlinLayout[m]) {
            // The table decides the layout, not the model's name: MoorlinTDNr has 30, 4 and 15 and
            // so belongs to the other branch.
            EXPECT_EQ(r.CrcPos, 88);
            EXPECT_EQ(r.ConfirmCmd, 30);
            EXPECT_EQ(r.WriteCmd, 18);
        } else {
            EXPECT_EQ(r.CrcPos, 30);
            EXPECT_EQ(r.ConfirmCmd, 4);
            EXPECT_EQ(r.WriteCmd, 15);
        }
    }
}

TEST_F(LoggerTypeTest, TypeCodesIdentifyExactlyOneModel) {
    std::map<int, int> owner;
    for (int m = 0; m < LoggerTypeCount; ++m) {
        for (int code : {int{LoggerEpIdCodesA[m]}, int{LoggerEpIdCodesB[m]}}) {
            // emplace keeps the first owner of a code. When a model has the same code in both
            // tables, its second insertion fails but finds itself as owner, which is allowed; a
            // different owner means that the code is ambiguous.
            const auto [it, inserted] = owner.emplace(code, m);
            EXPECT_TRUE(inserted || it->second == m)
                << "code " << code << " of models " << it->second << " and " << m;
        }
        // Exactly three models have two different codes. For the rest both tables must hold the
        // same value.
        const bool differs = LoggerEpIdCodesA[m] != LoggerEpIdCodesB[m];
        EXPECT_EQ(differs, m == MoorlinMiniNr || m == KvoTarvoNr || m == KvoHeartNr) << "model " << m;
    }
}

TEST_F(LoggerTypeTest, BooleanTablesMatchTheirModelLists) {
    struct Case {
        const char* name;
        ModelTable<bool> table;
        const char* models;
    };
    // Each list names the models whose entry is true. The LoggerNoSyncStart list describes the
    // table after a reset, since connecting to a recorder can rewrite entries.
    const Case cases[] = {
        {"LoggerHasTVariant", LoggerHasTVariant, "2, 4, 5, 6, 15, 16, 24, 25"},
        {"LoggerBoxFamily", LoggerBoxFamily, "2-7, 9-24, 26, 27, 29"},
        {"LoggerMoorlinLayout", LoggerMoorlinLayout, "0, 1, 8, 30, 35"},
        {"LoggerPowerCycle", LoggerPowerCycle, "0, 1, 8, 25, 30-35"},
        {"LoggerAckedIdRead", LoggerAckedIdRead, "2-7, 9-27, 29, 31-34"},
        {"LoggerSeparateChannelCounts", LoggerSeparateChannelCounts,
         "2, 4, 5, 7, 11-13, 15-23, 26, 29, 33, 34"},
        {"LoggerPowerDownPosition", LoggerPowerDownPosition, "2, 4-7, 9-24, 26, 27, 29, 33, 34"},
        {"LoggerChannelPerInterval", LoggerChannelPerInterval, "2, 4, 5, 11-13, 15-24, 26, 27, 29"},
        {"LoggerHasPressure", LoggerHasPressure, "1-7, 9-21, 25, 30-33"},
        {"LoggerOnlineClearRam", LoggerOnlineClearRam, "1-3, 5-7, 9-21, 25, 30-32"},
        {"LoggerHasOnline", LoggerHasOnline, "0-2, 4-6, 8, 15, 16, 22, 25, 30-35"},
        {"LoggerNoSyncStart", LoggerNoSyncStart, "1, 4, 7-27, 29-35"},
        {"LoggerHasAltBaud", LoggerHasAltBaud, "0-2, 4-6, 9-15, 25"},
    };
    for (const Case& c : cases) {
        const std::set<int> models = expandRanges(QString::fromLatin1(c.models));
        // Checks both directions: a listed model must be true and an unlisted one false.
        for (int m = 0; m < LoggerTypeCount; ++m)
            EXPECT_EQ(c.table[m], models.count(m) == 1) << c.name << " model " << m;
    }
}

TEST_F(LoggerTypeTest, SampleRowsAreCompleteAndExact) {
    // Checked at compile time. Were these fields double, the exact comparison with float literals
    // such as 0.023f would no longer suit them.
    static_assert(std::is_same_v<decltype(TRec::StandbyDrainA), float>);
    static_assert(std::is_same_v<decltype(TRec::DrainSpare), float>);
    static_assert(sizeof(TLoggerType) == 4);

    // clang-format off
    // Fields in declaration order: names, Channels, Baud, RidLength, SettingsLength, RamLength, MemoryBytes;
    // TCalReg, PCalReg, TiCalReg, FirstBankSize; CrcPos, StartReg, StartValue, Reg49Value, Reg50Value,
    // FlagReg; MemoryMeasurements; AmbientPressureReg, ConfirmCmd, WriteCmd, NmsMeasDD; battery; range registers.
    expectRow(MoorlinMiniNr, TRec{QStringLiteral("Moorlin mini"), QStringLiteral("T"), 1, 19200, 209, 74, 349, 130859,
                                  90, 150, 150, 32556, 88, 54, 10, 0, 210, 53, 87236, 86, 30, 18, 3,
                                  3.425f, 1.0f, 0.002f, 0.023f, 1080000, 85, 85, 85});
    // MemoryMeasurements follows from MemoryBytes: 65214 / 3 bytes per measurement = 21738.
    expectRow(KvoBrivoNr, TRec{QStringLiteral("Kvo Brivo"), QStringLiteral("M"), 2, 4800, 319, 117, 349, 65214,
                               140, 200, 260, 32448, 30, 59, 10, 1, 64, 55, 21738, 40, 4, 15, 10,
                               0.126f, 1.0f, 0.002f, 0.022f, 46750, 136, 133, 139});
    // Apart from the two names, only Channels and WriteCmd are set, which explains the exceptions
    // made for this model in other tests.
    expectRow(ltHoarim, TRec{QStringLiteral("Hoarim"), QStringLiteral("Hoa"), 7, 0, 0, 0, 0, 0,
                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 15, 0,
                             0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0});
    // Here the measurement count is rounded down: 33554432 / 6 = 5592405.33, stored as 5592405.
    expectRow(MoorlinTDNr, TRec{QStringLiteral("Moorlin TD"), QStringLiteral("D"), 3, 38400, 1156, 117, 456, 33554432,
                                140, 200, 260, 32034, 30, 59, 1, 0, 0, 55, 5592405, 40, 4, 15, 10,
                                0.411f, 7.0f, 0.002f, 0.317f, 2250000, 444, 440, 139});
    // clang-format on
}

TEST_F(LoggerTypeTest, SideTablesOfTheEditionModel) {
    const TLoggerType m = KvoBrivoNr;
    EXPECT_EQ(LoggerTVariantNames[m], QStringLiteral("Kvo Brivo-T"));
    EXPECT_EQ(LoggerShortNames[m], QStringLiteral("KvoM"));
    EXPECT_EQ(LoggerManualNames[m], QStringLiteral("KvoTD"));
    EXPECT_EQ(LoggerSensorNames[m], QStringLiteral("Temperature & Pressure"));
    EXPECT_EQ(LoggerColumnCaptions[m], QStringLiteral(" Temp   Depth"));
    // Collecting the entries as int lets one failure print the whole set as numbers. The expected
    // values follow the same order: 61 is the type code, 20 the highest known firmware, and the
    // two 255 entries are thresholds that no firmware meets.
    const std::vector<int> bytes = {LoggerEpIdCodesA[m],          LoggerMaxKnownFirmware[m],
                                    LoggerFirmwareMinA[m],        LoggerFirmwareMinB[m],
                                    LoggerCrc16MinFirmware[m],    LoggerBank64KMinFirmware[m],
                                    LoggerCalRangeMinFirmware[m], LoggerPressureRangeCount[m]};
    EXPECT_EQ(bytes, (std::vector<int>{61, 20, 255, 255, 16, 16, 14, 6}));
    EXPECT_EQ(LoggerAltBaud[m], 2400);
    EXPECT_EQ(LoggerRawValuesPerLine[m], 5);
    EXPECT_EQ(LoggerBytesPerMeasurement[m], 3.0f);
    // The 64K figures belong together: 130751 / 3.0 = 43583.67, cut to 43583 measurements.
    EXPECT_EQ(LoggerMemoryBytes64K[m], 130751);
    EXPECT_EQ(LoggerMeasurements64K[m], 43583);
    EXPECT_EQ(LoggerFirstBankSize64K[m], 65216);
    EXPECT_EQ(LoggerEstimateParams[m], (TEstimateParams{19.3f, 19.3f, 19.3f, 2.8f, 2.8f, 2.8f, 8.8f, 8.8f}));
    EXPECT_EQ(LoggerEstimateMemory[m], (TEstimateMemory{1.5f, 1.5f, 1.5f}));
}

TEST_F(LoggerTypeTest, NamesUsedInFilesAndColumns) {
    // the short code names the settings file: only models 3 and 24 share one
    std::map<QString, std::vector<int>> byShortName;
    for (int m = 0; m < LoggerTypeCount; ++m)
        byShortName[LoggerShortNames[m]].push_back(m);
    for (const auto& [name, models] : byShortName)
        EXPECT_EQ(models.size(), name == QStringLiteral("KvoR") ? 2u : 1u) << name.toStdString();
    // The loop above adds models in ascending order, so the lower number must come first. If the
    // name were missing, operator[] would create an empty list and the comparison would fail.
    EXPECT_EQ(byShortName[QStringLiteral("KvoR")], (std::vector<int>{KvoBrivoRNr, KvoTarvoRFNr}));

    // O with diaeresis, one byte (0xD6) in the single-byte file encoding
    EXPECT_EQ(LoggerTypeTable[KvoYelkaNr].IdPrefix, QString(QChar(0xD6)));
    // Building the letter from its code point keeps the expectation independent of the source
    // file's encoding.
    EXPECT_EQ(LoggerShortNames[KvoYelkaNr], QStringLiteral("Kvo") + QChar(0xD6));

    for (int m = 0; m < LoggerTypeCount; ++m) {
        // Width is counted in characters with spaces included: " Temp   Depth" has 1 + 4 + 3 + 5 =
        // 13.
        const qsizetype width = LoggerColumnCaptions[m].size();
        if (m == ltHoarim)
            EXPECT_EQ(width, 0);
        else
            EXPECT_TRUE(width >= 10 && width <= 14) << "model " << m << " caption width " << width;
    }
}

TEST_F(LoggerTypeTest, ImageAndIoBufferSizes) {
    // The rows cover both outcomes of the maximum: RamLength decides for the first two models,
    // RidLength for KvoHeartNr and PTFumaroNr. With both lengths 0, ltHoarim still gets one
    // element.
    struct Case {
        TLoggerType model;
        std::size_t image;
        std::size_t ioBuffer;
    };
    // image = RidLength + 1; buffer = max(RidLength, RamLength) + 1
    for (const Case& c : {Case{KvoBrivoNr, 320, 350},    // 319, 349
                          Case{MoorlinMiniNr, 210, 350}, // 209, 349
                          Case{KvoHeartNr, 232, 232},    // 231, 114
                          Case{PTFumaroNr, 1025, 1025},  // 1024, 456
                          Case{ltHoarim, 1, 1}}) {
        EXPECT_EQ(LoggerImageSize(c.model), c.image) << "model " << c.model;
        EXPECT_EQ(LoggerIoBufferSize(c.model), c.ioBuffer) << "model " << c.model;
    }
    for (int m = 0; m < LoggerTypeCount; ++m) {
        const TRec& r = LoggerTypeTable[m];
        const TLoggerType model = ToLoggerType(m);
        EXPECT_EQ(LoggerImageSize(model), r.RidLength + 1u) << "model " << m;
        // the RAM read lands in the buffer from index 1 and must fit
        EXPECT_GT(LoggerIoBufferSize(model), r.RamLength) << "model " << m;
        // The buffer must also be able to hold a complete ID image.
        EXPECT_GE(LoggerIoBufferSize(model), LoggerImageSize(model)) << "model " << m;
    }
}

TEST_F(LoggerTypeTest, FirmwareWithoutRecorder) {
    EXPECT_EQ(LoggerMaxKnownFirmware[MoorlinMiniNr], 23);
    // The result is separate from the highest known firmware: 17 against 23 for this model, while
    // for KvoBrivoNr both are 20.
    EXPECT_EQ(LoggerFirmwareWithoutRecorder(MoorlinMiniNr), 17);
    EXPECT_EQ(LoggerFirmwareWithoutRecorder(KvoBrivoNr), 20);
    EXPECT_EQ(LoggerFirmwareWithoutRecorder(MoorlinLCnr), 1);
}

TEST_F(LoggerTypeTest, FirmwareThresholds) {
    // 255 is never met, not even by a recorder reporting 255; 0 is met by every level
    for (int fw = 0; fw <= 255; ++fw) {
        // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would
        // never end.
        EXPECT_FALSE(FirmwareAtLeast(uint8_t(fw), FirmwareNever)) << fw;
        EXPECT_TRUE(FirmwareAtLeast(uint8_t(fw), LoggerCalRangeMinFirmware[ltHoarim])) << fw;
    }
    EXPECT_EQ(LoggerCalRangeMinFirmware[ltHoarim], 0);
    // The threshold itself counts as reached: with a minimum of 16, firmware 15 fails and 16
    // passes.
    EXPECT_FALSE(FirmwareAtLeast(15, LoggerCrc16MinFirmware[KvoBrivoNr]));
    EXPECT_TRUE(FirmwareAtLeast(16, LoggerCrc16MinFirmware[KvoBrivoNr]));
}

TEST_F(LoggerTypeTest, ConnectRewritesNoSyncStartOfFourModels) {
    struct Case {
        TLoggerType model;
        uint8_t firmware;
        bool noSync;
    };
    // Each of the four models is tried just below and at its own threshold: 14 for KvoBrivoNr and
    // MoorlinMiniNr, 7 for KvoPelorNr, 8 for KvoCTDNr. The last two cases use firmware 0 with a
    // true entry and 200 with a false one, so applying a threshold to them would show.
    for (const Case& c :
         {Case{KvoBrivoNr, 13, false}, Case{KvoBrivoNr, 14, true}, Case{MoorlinMiniNr, 13, false},
          Case{MoorlinMiniNr, 14, true}, Case{KvoPelorNr, 6, false}, Case{KvoPelorNr, 7, true},
          Case{KvoCTDNr, 7, false}, Case{KvoCTDNr, 8, true},
          // other models keep their entry
          Case{MoorlinGTnr, 0, true}, Case{KvoBrivoRNr, 200, false}}) {
        UpdateLoggerNoSyncStart(c.model, c.firmware);
        EXPECT_EQ(LoggerNoSyncStart[c.model], c.noSync)
            << "model " << c.model << " firmware " << int(c.firmware);
    }
    // A later connection to an older recorder must clear the entry again: 20 sets it, 5 removes
    // it. The flag therefore reflects the latest update, not the highest firmware seen.
    UpdateLoggerNoSyncStart(KvoBrivoNr, 20);
    UpdateLoggerNoSyncStart(KvoBrivoNr, 5);
    EXPECT_FALSE(LoggerNoSyncStart[KvoBrivoNr]);
    // The value was last set by the firmware 7 case in the loop above.
    EXPECT_TRUE(LoggerNoSyncStart[KvoPelorNr]) << "another model's update leaves it alone";
}

TEST_F(LoggerTypeTest, EditionOverrides) {
    ApplyEditionModelOverrides(1);
    EXPECT_EQ(LoggerTypeTable[KvoBrivoNr].DisplayName, QStringLiteral("Kvo Brivo"));

    // Edition 2 renames the model but leaves its measurement size alone.
    ApplyEditionModelOverrides(2);
    EXPECT_EQ(LoggerTypeTable[KvoBrivoNr].DisplayName, QStringLiteral("Kvo Brivo PU"));
    EXPECT_EQ(LoggerBytesPerMeasurement[KvoBrivoNr], 3.0f);

    // Without this reset the name set for edition 2 could still be present when edition 3 is
    // checked.
    ResetLoggerTypeTables();
    EXPECT_EQ(LoggerTypeTable[KvoBrivoNr].DisplayName, QStringLiteral("Kvo Brivo"));

    ApplyEditionModelOverrides(3);
    EXPECT_EQ(LoggerTypeTable[KvoBrivoNr].DisplayName, QStringLiteral("Kvo Brivo"));
    for (int m : {KvoBrivoNr, KvoTarvoNr, KvoVeskNr, KvoTarvoRFNr})
        EXPECT_EQ(LoggerBytesPerMeasurement[m], 1.5f) << m;
    // These two models are not among the four set to 1.5, so the override must not spread to them.
    EXPECT_EQ(LoggerBytesPerMeasurement[KvoBrivoRNr], 3.0f);
    EXPECT_EQ(LoggerBytesPerMeasurement[KvoCTDNr], 4.5f);
    EXPECT_EQ(LoggerEstimateParams[KvoVeskNr],
              (TEstimateParams{23.0f, 23.0f, 23.0f, 10.0f, 10.0f, 10.0f, 17.0f, 17.0f}));
    // The estimate parameters change for KvoVeskNr, but KvoBrivoNr keeps its own although its
    // measurement size did change.
    EXPECT_EQ(LoggerEstimateParams[KvoBrivoNr][0], 19.3f);

    // Shows that the reset also restores the numeric side tables, not just the names: the first
    // estimate value goes from 23.0 back to 43.0.
    ResetLoggerTypeTables();
    EXPECT_EQ(LoggerBytesPerMeasurement[KvoVeskNr], 3.0f);
    EXPECT_EQ(LoggerEstimateParams[KvoVeskNr][0], 43.0f);
}

TEST_F(LoggerTypeTest, ModelNumbersOutsideTheTablesAreRefused) {
    // 36 is the first number after the last model, 35; -1 and 255 cover a negative value and one
    // far beyond the end.
    for (long long bad : {-1LL, 36LL, 255LL}) {
        EXPECT_FALSE(IsValidLoggerType(bad)) << bad;
        EXPECT_THROW(ToLoggerType(bad), AppError) << bad;
        // Indexing must throw instead of reading outside the table. The cast to void marks the
        // unused result as intended.
        EXPECT_THROW((void)LoggerTypeTable[bad], AppError) << bad;
        EXPECT_THROW((void)LoggerShortNames[bad], AppError) << bad;
    }
    EXPECT_EQ(ToLoggerType(35), MoorlinLCnr);
    EXPECT_EQ(LoggerTypeTable.size(), 36);
}
