/*
 * Tests the rules that derive names, codes, lengths and capabilities from a recorder's model,
 * firmware and serial number. Part of the input lives in the logger object and part in global
 * state: the current recorder's flags and images, the edition index and the model tables. Most
 * tests run a table of cases, set both parts for each row and compare one derived result. The
 * fixture resets the shared state around each test, so that no row or override leaks into the next
 * test.
 */
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/EventLog.h"
#include "core/GlobalVariables.h"
#include "core/GlobalVariablesReset.h"
#include "core/ImageBytes.h"
#include "core/LoggerType.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/DateTime.h"
#include "support/AllModels.h"
#include "recorder/Recorder.h"
#include "core/RecorderBase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CurrentLoggerTest : public ::testing::Test {
protected:
    // The model tables are reset as well as the variables, because a test may apply edition
    // overrides that change model names.
    void SetUp() override {
        ResetGlobalVariables();
        ResetLoggerTypeTables();
    }
    void TearDown() override {
        // CurrentLogger is global and SetUp does not clear it, so a test that expects no recorder
        // at its start relies on this call.
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetLoggerTypeTables();
    }

    // A recorder of any model, for the model-dependent rules.
    TCurrentLogger anyModel(int model) {
        // With the full list of models allowed, SetLoggerType keeps the requested model; with a
        // shorter list it could fall back to the first entry. The logger is a separate object and
        // does not become CurrentLogger, but it still reads the global recorder state.
        TCurrentLogger logger(AllModels());
        logger.SetLoggerType(static_cast<TLoggerType>(model));
        return logger;
    }
};

} // namespace

// A new logger starts as model zero even when its allowed list does not contain that model. The
// list takes effect in SetLoggerType, so callers must set the model before they rely on it.
TEST_F(CurrentLoggerTest, StartsAsModelZeroWithFirmwareOne) {
    TCurrentLogger logger({KvoBrivoNr});
    EXPECT_EQ(logger.GetLoggerType(), MoorlinMiniNr);
    EXPECT_EQ(logger.Firmware, 1);
    EXPECT_EQ(logger.FirmwareText(), "1");
    EXPECT_FALSE(logger.UserDirectory());
    EXPECT_FALSE(logger.HasSequenceNumber());
}

TEST_F(CurrentLoggerTest, RefusesAnEmptyOrUnknownAllowedList) {
    EXPECT_THROW(TCurrentLogger(RArrayOfLoggerType{}), AppError);
    // One unknown number is enough to refuse the list, even behind a valid first entry.
    EXPECT_THROW(TCurrentLogger({KvoBrivoNr, static_cast<TLoggerType>(36)}), AppError);
    EXPECT_THROW(CreateCurrentLogger({}), AppError);
    // The failed creation above must not leave a half-made recorder behind.
    EXPECT_FALSE(CurrentLogger);

    CreateCurrentLogger({KvoBrivoNr});
    ASSERT_TRUE(CurrentLogger);
    EXPECT_THROW(CreateCurrentLogger({}), AppError);
    EXPECT_TRUE(CurrentLogger) << "a refused list keeps the earlier recorder";
}

TEST_F(CurrentLoggerTest, SetLoggerTypeFallsBackToTheFirstAllowedModel) {
    TCurrentLogger edition({KvoBrivoNr});
    // Disallowed models and numbers that are no model at all take the same path: no exception,
    // just the first allowed model.
    for (int m : {0, 2, 3, 35, -1, 99}) {
        edition.SetLoggerType(static_cast<TLoggerType>(m));
        EXPECT_EQ(edition.GetLoggerType(), KvoBrivoNr) << m;
    }

    TCurrentLogger several({KvoPelorNr, KvoBrivoNr, KvoTarvoRFNr});
    several.SetLoggerType(KvoTarvoRFNr);
    EXPECT_EQ(several.GetLoggerType(), KvoTarvoRFNr);
    // The fallback goes to the first entry of the list and not to the model set before, so
    // KvoTarvoRFNr is lost here.
    several.SetLoggerType(KvoGPSNr);
    EXPECT_EQ(several.GetLoggerType(), KvoPelorNr);

    EXPECT_EQ(several.AllowedTypeCount(), 3);
    EXPECT_EQ(several.GetAllowedType(1), KvoBrivoNr);
    EXPECT_TRUE(several.IsAllowedType(KvoTarvoRFNr));
    EXPECT_FALSE(several.IsAllowedType(KvoGPSNr));
    // Unlike SetLoggerType, access by index throws outside 0 to 2 for this list of three.
    EXPECT_THROW(several.GetAllowedType(3), AppError);
    EXPECT_THROW(several.GetAllowedType(-1), AppError);
}

TEST_F(CurrentLoggerTest, SerialTextAndCode) {
    // Code past 9999: character (serial div 1000) + 55, then serial mod 1000 in three digits:
    // 10000 -> 10 + 55 = 65 "A"; 12345 -> 12 + 55 = 67 "C"; 65535 -> 65 + 55 = 120 "x".
    struct Case {
        uint16_t serial;
        const char* text;
        const char* code;
    };
    // Up to 9999 both forms are the serial padded to four digits. From 10000 the text grows to
    // five digits while the code stays at four characters. The character leaves the letters at
    // 36000, where 36 + 55 = 91 gives "[".
    const Case cases[] = {
        {0, "0000", "0000"},      {7, "0007", "0007"},      {9999, "9999", "9999"},
        {10000, "10000", "A000"}, {12345, "12345", "C345"}, {35999, "35999", "Z999"},
        {36000, "36000", "[000"}, {65535, "65535", "x535"},
    };
    TCurrentLogger logger({KvoBrivoNr});
    for (const Case& c : cases) {
        logger.SetSerialNumber(c.serial);
        EXPECT_EQ(logger.GetSerialText(), c.text) << c.serial;
        EXPECT_EQ(logger.GetSerialCode(), c.code) << c.serial;
    }
}

TEST_F(CurrentLoggerTest, RecorderNamesAndSettingsFileNames) {
    struct Case {
        int model;
        uint16_t serial;
        const char* name;
    };
    // The prefix depends on the model and, for model 23, also on the serial: 107 still gives "V"
    // and 108 gives "UHL". Model 29 with serial 107 shows that this limit does not apply to it.
    const Case cases[] = {
        {0, 123, "T0123"},    {2, 12345, "M12345"}, {23, 107, "V0107"},
        {23, 108, "UHL0108"}, {26, 5, "UHT0005"},   {29, 107, "MHL0107"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCurrentLogger::MakeRecorderName(static_cast<TLoggerType>(c.model), c.serial), c.name)
            << c.model << " " << c.serial;

    TypeDataDir = QStringLiteral("/data/KvoM");
    EXPECT_EQ(TCurrentLogger::MakeIniFileName(KvoBrivoNr, 42), "/data/KvoM/M0042.INI");
    TCurrentLogger logger({KvoBrivoNr});
    logger.SetLoggerType(KvoBrivoNr);
    logger.SetSerialNumber(42);
    // The stored name is built from model and serial together, so it is updated after both have
    // been set.
    logger.UpdateRecorderName();
    EXPECT_EQ(logger.RecorderName, "M0042");
    EXPECT_EQ(logger.GetIniFileName(), "/data/KvoM/M0042.INI");
    TypeDataDir = QStringLiteral("/data/KvoM/");
    // The path is built from TypeDataDir at each call, so the new value counts at once, and a
    // trailing slash must not be doubled.
    EXPECT_EQ(logger.GetIniFileName(), "/data/KvoM/M0042.INI");
}

// Flags 0 to 3 belong to models 6, 19, 23 and 1 in that order. The old layout shortens the length
// by 256, 256, 31 and 78. The length is the number of the last register, so an image that includes
// register 0 needs one byte more: 731 for model 6 means 732 bytes.
TEST_F(CurrentLoggerTest, RidLengthUsesOldLayoutOnlyForItsFourModels) {
    struct Case {
        int model;
        int flag; // OldRidLayoutFlags entry set, -1 none
        uint16_t length;
    };
    const Case cases[] = {
        {6, 0, 475},   {6, -1, 731}, {19, 1, 575}, {19, -1, 831}, {23, 2, 200},
        {23, -1, 231}, {1, 3, 397},  {1, -1, 475}, {6, 1, 731}, // another model's flag does not count
        {2, -1, 319},  {28, -1, 0},
    };
    for (const Case& c : cases) {
        // The flags are global and would carry over from the row before, so they are cleared for
        // each case.
        CurrentRecorder().OldRidLayoutFlags = {};
        if (c.flag >= 0)
            CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(c.flag)] = true;
        EXPECT_EQ(anyModel(c.model).GetRidLength(), c.length) << c.model << " flag " << c.flag;
    }
    // Models that share an old file length with a flagged model keep their full length.
    CurrentRecorder().OldRidLayoutFlags = {true, true, true, true};
    // With every flag set, models 10, 29 and 30 must still report the full lengths they share with
    // models 6, 23 and 1.
    EXPECT_EQ(anyModel(10).GetRidLength(), 731);
    EXPECT_EQ(anyModel(29).GetRidLength(), 231);
    EXPECT_EQ(anyModel(30).GetRidLength(), 475);
}

// True in three ways: a connected variant; a variant template with no recorder loaded and none
// on-line; or model 4 with firmware above 16. The first two also need a model that has a variant,
// which models 0 and 3 do not. The rows change one condition at a time, so a failure points to the
// condition that broke.
TEST_F(CurrentLoggerTest, IsTVariantByItsThreePaths) {
    struct Case {
        int model;
        bool connected, noRecorder, online, templ;
        uint8_t firmware;
        bool expected;
    };
    const Case cases[] = {
        {2, false, false, false, false, 1, false},
        {2, true, false, false, false, 1, true},   // connected variant
        {2, false, true, false, true, 1, true},    // template without a recorder
        {2, false, true, true, true, 1, false},    // ... but a recorder is on-line
        {2, false, false, false, true, 1, false},  // ... but a recorder is loaded
        {2, false, true, false, false, 1, false},  // ... but not a variant template
        {4, false, false, false, false, 17, true}, // model 4 above firmware 16
        {4, false, false, false, false, 16, false},
        {2, false, false, false, false, 17, false},
        {0, true, true, false, true, 17, false}, // model without a variant
        {3, true, false, false, false, 1, false},
    };
    for (const Case& c : cases) {
        TCurrentLogger logger = anyModel(c.model);
        logger.ConnectedTVariant = c.connected;
        logger.NoRecorder = c.noRecorder;
        logger.TemplateTVariant = c.templ;
        logger.Firmware = c.firmware;
        // The on-line state belongs to the global recorder, not to the logger, so it has to be set
        // again for each row.
        CurrentRecorder().RecorderOnline = c.online;
        EXPECT_EQ(logger.IsTVariant(), c.expected) << c.model << " " << c.connected << c.noRecorder
                                                   << c.online << c.templ << " fw " << int(c.firmware);
    }
}

TEST_F(CurrentLoggerTest, DisplayNameOfThisEditionsModel) {
    // The override turns the name of model 2 from "Kvo Brivo" into "Kvo Brivo PU", the base of the
    // names expected below.
    ApplyEditionModelOverrides(2);
    struct Case {
        bool connectedT;
        uint8_t variant;
        bool extended;
        const char* name;
    };
    // "-T" comes before "-ex" when both apply. For a T recorder, variants 3 and 4 replace the
    // whole name instead of adding to it, and an unknown index drops even the "-T".
    const Case cases[] = {
        {false, 0, false, "Kvo Brivo PU"},   {true, 1, false, "Kvo Brivo PU-T"},
        {false, 1, true, "Kvo Brivo PU-ex"}, {true, 1, true, "Kvo Brivo PU-T-ex"},
        {true, 3, false, "Kvo CT"},          {true, 4, false, "Moorlin CT"},
        {false, 3, false, "Kvo Brivo PU"}, // the variant counts only for a T recorder
        {true, 9, false, "Kvo Brivo PU"},  // an index beyond the suffixes adds nothing
    };
    for (const Case& c : cases) {
        TCurrentLogger logger({KvoBrivoNr});
        logger.SetLoggerType(KvoBrivoNr);
        logger.ConnectedTVariant = c.connectedT;
        CurrentRecorder().VariantIndex = c.variant;
        CurrentRecorder().EepromExtFlags = {};
        CurrentRecorder().EepromExtFlags[EepromExtModel2] = c.extended;
        EXPECT_EQ(logger.GetDisplayName(), c.name);
    }
    // Another model's extended flag does not mark this one.
    TCurrentLogger logger({KvoBrivoNr});
    logger.SetLoggerType(KvoBrivoNr);
    CurrentRecorder().VariantIndex = 0;
    // Every flag is set except the one at index 1, which belongs to this model, so a test for any
    // set flag would wrongly add "-ex".
    CurrentRecorder().EepromExtFlags = {true, false, true, true, true};
    EXPECT_EQ(logger.GetDisplayName(), "Kvo Brivo PU");
}

TEST_F(CurrentLoggerTest, DisplayNameSuffixesOfOtherModels) {
    // The image must be given its size first, because storing into register 1 below fails while
    // that register does not exist.
    ResizeMemoryImages(MoorlinMiniNr);
    {
        TCurrentLogger logger = anyModel(0);
        CurrentRecorder().EepromExtFlags[EepromExtModel0First] = true;
        CurrentRecorder().EepromExtFlags[EepromExtModel0Second] = true;
        // The value 16 in register 1 marks the freeze variant, whose suffix follows "-ex" after a
        // space.
        ASSERT_TRUE(SetImageByte(CurrentRecorder().RidImage, 1, 16));
        EXPECT_EQ(logger.GetDisplayName(), "Moorlin mini-ex freeze") << "-ex once for both flags";
    }
    {
        // The extended flags set for model 0 are still in place here, and the names below show
        // that they do not affect model 13. Its "-logic" suffix depends on the firmware and is
        // gone from 8 to 9.
        TCurrentLogger logger = anyModel(13);
        logger.Firmware = 8;
        EXPECT_EQ(logger.GetDisplayName(), "Kvo sonic-logic");
        logger.Firmware = 9;
        EXPECT_EQ(logger.GetDisplayName(), "Kvo sonic");
    }
}

TEST_F(CurrentLoggerTest, FreezeVariantNeedsModelZeroAndRegisterOne) {
    // The logger is created once and the image changed under it, so the result must follow the
    // global image at each call and not a value kept from construction.
    TCurrentLogger model0 = anyModel(0);
    EXPECT_FALSE(model0.IsFreezeVariant()) << "empty image: no register 1";
    CurrentRecorder().RidImage = {0};
    EXPECT_FALSE(model0.IsFreezeVariant()) << "image with register 0 only";
    CurrentRecorder().RidImage = {0, 16};
    EXPECT_TRUE(model0.IsFreezeVariant());
    CurrentRecorder().RidImage = {0, 15};
    EXPECT_FALSE(model0.IsFreezeVariant());
    // The image is set back to the value accepted above, so the model remains the sole reason for
    // the refusal.
    CurrentRecorder().RidImage = {0, 16};
    EXPECT_FALSE(anyModel(2).IsFreezeVariant());
}

TEST_F(CurrentLoggerTest, TypeDisplayNameAddsTOnlyInEditionThree) {
    struct Case {
        uint8_t edition;
        int model;
        bool withVariant;
        const char* name;
    };
    const Case cases[] = {
        {3, 2, true, "Kvo Brivo-T"},  {3, 2, false, "Kvo Brivo"},    {2, 2, true, "Kvo Brivo"},
        {3, 24, true, "Kvo TarvoRF"}, {3, 27, true, "Kvo VeskRF-T"}, {3, 3, true, "Kvo Brivo-R"},
    };
    for (const Case& c : cases) {
        // The function is static and has no logger to ask, so it takes the edition from this
        // global. In edition 3, models 2 and 27 get the "-T", while models 24 and 3 stay without
        // it even when the variant is requested.
        EditionIndex = c.edition;
        EXPECT_EQ(TCurrentLogger::TypeDisplayName(static_cast<TLoggerType>(c.model), c.withVariant), c.name)
            << int(c.edition) << " " << c.model;
    }
}

TEST_F(CurrentLoggerTest, DeviceCodes) {
    struct Case {
        int model;
        bool tVariant;
        bool legacy;
        uint8_t code;
    };
    // Model 0 is split by the legacy protocol, 28 or 29. Models 2 and 16 are split by the T
    // variant, whose code is one lower: 13 against 14 and 24 against 25. Models 3, 13 and 35 share
    // code 34.
    const Case cases[] = {
        {0, false, false, 28},  {0, false, true, 29},   {2, true, false, 13},   {2, false, false, 14},
        {16, true, false, 24},  {16, false, false, 25}, {22, false, false, 0},  {3, false, false, 34},
        {13, false, false, 34}, {35, false, false, 34}, {31, false, false, 32}, {20, false, false, 1},
    };
    for (const Case& c : cases) {
        TCurrentLogger logger = anyModel(c.model);
        logger.ConnectedTVariant = c.tVariant;
        CurrentRecorder().LegacyProtocol = c.legacy;
        EXPECT_EQ(logger.GetDeviceCode(), c.code) << c.model;
    }
}

// A limit of 255 means the model lacks the feature. A plain firmware >= limit test would turn it
// on at firmware 255, so the row for model 2 with 255 must stay false.
TEST_F(CurrentLoggerTest, FirmwareFeaturesNeverMetAt255) {
    // Model 4: feature A from 11, feature B from 17. Model 2: neither (255).
    struct Case {
        int model;
        uint8_t firmware;
        bool a, b;
    };
    const Case cases[] = {
        {4, 10, false, false},  {4, 11, true, false},   {4, 17, true, true},
        {2, 254, false, false}, {2, 255, false, false}, {23, 1, true, true},
    };
    for (const Case& c : cases) {
        TCurrentLogger logger = anyModel(c.model);
        logger.Firmware = c.firmware;
        EXPECT_EQ(logger.HasFirmwareFeatureA(), c.a) << c.model << " " << int(c.firmware);
        EXPECT_EQ(logger.HasFirmwareFeatureB(), c.b) << c.model << " " << int(c.firmware);
    }
}

TEST_F(CurrentLoggerTest, CapabilityTestsByModel) {
    using Test = bool (TCurrentLogger::*)() const;
    // The models field lists the models for which the test must be true. Any model left out is
    // expected to be false, so a new model has to be added to each capability it has.
    struct Case {
        const char* name;
        Test test;
        std::vector<int> models;
    };
    const Case cases[] = {
        {"UsesTiltUnits", &TCurrentLogger::UsesTiltUnits, {32}},
        {"UsesPressureUnits", &TCurrentLogger::UsesPressureUnits, {32}},
        {"HasLightSensor", &TCurrentLogger::HasLightSensor, {22, 32}},
        {"HasInnerTemperature", &TCurrentLogger::HasInnerTemperature, {1, 25, 30, 31, 32}},
        {"Has3DTilt", &TCurrentLogger::Has3DTilt, {17, 18, 19, 20}},
        {"IsHeartRate", &TCurrentLogger::IsHeartRate, {23, 26, 29}},
        {"IsRadioType", &TCurrentLogger::IsRadioType, {24, 26, 27}},
        {"IsRadioOrTransmitter", &TCurrentLogger::IsRadioOrTransmitter, {24, 26, 27, 33}},
    };
    for (const Case& c : cases) {
        // Going through every model number also catches a capability that is granted to a model by
        // mistake.
        for (int m = 0; m < LoggerTypeCount; ++m) {
            const bool expected = std::find(c.models.begin(), c.models.end(), m) != c.models.end();
            // The inner parentheses are required, since a call binds tighter than the .* operator.
            // The temporary logger lives until the end of the full expression, so calling through
            // it is valid.
            EXPECT_EQ((anyModel(m).*c.test)(), expected) << c.name << " model " << m;
        }
    }
}

TEST_F(CurrentLoggerTest, SetUserDirectoryLogsOnlyAChange) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The log is written below the application root, so the root is moved into the temporary
    // directory before the first call that may log.
    AppPaths::setRoot(dir.path());
    // 2026-12-12 11:26:03
    SetNowFunction([] { return EncodeDate(2026, 12, 12) + EncodeTime(11, 26, 3, 0); });

    TCurrentLogger logger({KvoBrivoNr});
    // Four calls make two log lines: a new logger is already disabled, so the first call changes
    // nothing, and the second true repeats the state. The remaining two are real changes.
    logger.SetUserDirectory(false);
    logger.SetUserDirectory(true);
    logger.SetUserDirectory(true);
    EXPECT_TRUE(logger.UserDirectory());
    logger.SetUserDirectory(false);
    EXPECT_FALSE(logger.UserDirectory());

    QFile log(EventLog::LogFileName());
    // Opened without text mode, so the bytes are compared as stored, including the carriage return
    // in each line end.
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("[2026-12-12 11:26:03]Enabled user directory definition\r\n"
                                        "[2026-12-12 11:26:03]Disabled user directory definition\r\n"));
    // The fixture does not call these two resets, so the fixed clock and the moved root must be
    // undone here, before the temporary directory is deleted at the end of the scope.
    ResetNowFunction();
    AppPaths::reset();
}
