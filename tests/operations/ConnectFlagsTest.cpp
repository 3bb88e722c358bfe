// The connect's flag and check routines on their own: generation flags from model, firmware
// and serial number, variant and memory-type flags from the ID image, and the flags of an
// ID or measurement file opened from disk.
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "core/RecorderBase.h"
#include "operations/Connect.h"

#include "core/CurrentLogger.h"
#include "recorder/MemoryImages.h"
#include "support/AllModels.h"
#include "support/FakeShell.h"
#include "support/ImageBuilder.h"
#include "recorder/Recorder.h"

#include <QString>
#include <cstdint>
#include <gtest/gtest.h>

namespace {

// Checks the routines that turn a recorder's model, firmware, serial number and ID image into the
// flags and texts the connect works by. A test picks a model through Use, in some cases fills the
// old flags with values that must change, runs one routine and reads the result from
// CurrentRecorder() or CurrentLogger. Those two objects are shared state, so the fixture resets
// them around a test, but the case loops do not reset between rows. The last test goes through the
// two routines for opened files, which set several of these flags from one image.
class ConnectFlagsTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Runs before and after a test, since the routines write to objects that outlive the fixture;
    // a flag left set would otherwise show up in the next test.
    static void Reset() {
        ResetConnect();
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetMemoryImages();
    }
    // Makes the given model current, with all models allowed so that a table can switch freely
    // between them. The default serial 1200 lies above the limits 550 and 1000 used in the
    // generation cases, so rows that keep it do not meet the low-serial rules.
    static void Use(TLoggerType model, uint8_t firmware, uint16_t serial = 1200) {
        CreateCurrentLogger(AllModels());
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        CurrentLogger->SetSerialNumber(serial);
    }
};

TEST_F(ConnectFlagsTest, Model0FirmwareBands) {
    struct Case {
        uint8_t firmware;
        bool band12, band15, burst;
    };
    // The rows sit on both sides of the band edges: 12 to 14 is the first band, 15 to 17 the
    // second, 18 to 21 has no flag, and burst starts at 22.
    const Case cases[] = {{11, false, false, false}, {12, true, false, false}, {14, true, false, false},
                          {15, false, true, false},  {17, false, true, false}, {18, false, false, false},
                          {21, false, false, false}, {22, false, false, true}, {40, false, false, true}};
    for (const Case& c : cases) {
        Use(MoorlinMiniNr, c.firmware);
        // No Reset runs between rows, so the routine has to clear as well as set: after firmware
        // 14 the row for 15 expects Type0FirmwareBand12 to be false again.
        SetEepromVersionFlags();
        EXPECT_EQ(CurrentRecorder().Type0FirmwareBand12, c.band12) << int(c.firmware);
        EXPECT_EQ(CurrentRecorder().Type0FirmwareBand15, c.band15) << int(c.firmware);
        EXPECT_EQ(CurrentRecorder().Type0BurstFirmware, c.burst) << int(c.firmware);
    }
}

TEST_F(ConnectFlagsTest, VariantFromRegister1) {
    struct Case {
        TLoggerType model;
        uint8_t firmware;
        uint8_t reg1;
        uint8_t variant;
    };
    const Case cases[] = {
        {KvoTarvoNr, 17, 0, 1},  // model 4 from firmware 17: the T variant whatever register 1 says
        {KvoTarvoNr, 16, 16, 1}, // below 17 by register 1
        {KvoBrivoNr, 10, 16, 0}, // model 2 up to firmware 10 has no variant
        {KvoBrivoNr, 11, 16, 1},  {KvoBrivoNr, 11, 32, 2},
        {KvoBrivoNr, 11, 64, 3},  {KvoBrivoNr, 11, 8, 0}, // any other value
        {MoorlinCTDnr, 1, 64, 4},                         // 64 is the model-25 conductivity variant
        {KvoTarvoRFNr, 9, 16, 0},                         // models 3, 24 and 27 never
        {KvoGPSNr, 9, 16, 0},                             // no variant in the table
    };
    for (const Case& c : cases) {
        Use(c.model, c.firmware);
        CurrentLogger->ConnectedTVariant = true;
        // 9 is no expected variant and the flag above starts true, so a routine that returns early
        // without writing fails even in the rows that expect 0.
        CurrentRecorder().VariantIndex = 9;
        ApplyRidSubType(ImageBuilder::ForModel(c.model).Byte(1, c.reg1).Image());
        EXPECT_EQ(CurrentRecorder().VariantIndex, c.variant) << c.model << " fw " << int(c.firmware) << " reg " << int(c.reg1);
        // The flag follows any variant other than 0, so 2, 3 and 4 set it too.
        EXPECT_EQ(CurrentLogger->ConnectedTVariant, c.variant != 0) << c.model;
    }
}

TEST_F(ConnectFlagsTest, ExtendedMemoryFromRegister11) {
    struct Case {
        TLoggerType model;
        uint8_t firmware;
        uint8_t reg11;
        int flag; // the EepromExtFlags entry set, -1 none
    };
    // The same register value counts differently by firmware: for model 0, 23 gives no flag at 13
    // and 19 but the first entry at 16 and 22.
    const Case cases[] = {
        {KvoBrivoNr, 14, 11, EepromExtModel2},         {KvoBrivoNr, 14, 2, -1},
        {KvoPelorNr, 9, 11, EepromExtModel5},          {MoorlinCTDnr, 1, 2, EepromExtModel25},
        {MoorlinMiniNr, 13, 15, EepromExtModel0First}, {MoorlinMiniNr, 13, 23, -1},
        {MoorlinMiniNr, 16, 23, EepromExtModel0First}, {MoorlinMiniNr, 16, 31, EepromExtModel0Second},
        {MoorlinMiniNr, 22, 23, EepromExtModel0First}, {MoorlinMiniNr, 19, 23, -1},
    };
    for (const Case& c : cases) {
        Use(c.model, c.firmware);
        // Starting with all entries true shows both effects: an entry that should be cleared must
        // turn false, and one that should be left alone stays true.
        CurrentRecorder().EepromExtFlags.fill(true);
        ApplyEepromTypeFlags(ImageBuilder::ForModel(c.model).Byte(11, c.reg11).Image());
        // The model-0 entries are left alone for other models.
        for (int i = 0; i < 5; ++i) {
            // Relies on the model-0 entries coming last in the array. For model 2 with register 11
            // = 2 the entries before them must be false, while they keep the true from the fill.
            const bool untouched = c.model != MoorlinMiniNr && i >= EepromExtModel0First;
            EXPECT_EQ(CurrentRecorder().EepromExtFlags[static_cast<std::size_t>(i)], untouched || i == c.flag)
                << c.model << " fw " << int(c.firmware) << " reg " << int(c.reg11) << " entry " << i;
        }
    }
}

TEST_F(ConnectFlagsTest, GenerationFlagsFromModelFirmwareAndSerial) {
    struct Case {
        TLoggerType model;
        uint8_t firmware;
        uint16_t serial;
        int oldLayout; // the model whose OldRidLayoutFlags entry is set, -1 none
        bool legacy;
        bool type2Legacy;
    };
    // Model 2 needs both a firmware below 8 and a serial below 1000: 7 with 999 qualifies, while 8
    // with 999 and 7 with 1000 each miss one condition. For model 0 at firmware 14 the serial
    // decides, 549 against 550.
    const Case cases[] = {
        {KvoCTDNr, 7, 1200, KvoCTDNr, false, false},
        {KvoCTDNr, 8, 1200, -1, false, false},
        {MoorlinGTnr, 1, 1200, MoorlinGTnr, false, false},
        {KvoHeartNr, 6, 1200, KvoHeartNr, false, false},
        {KvoMagneticNr, 4, 1200, KvoMagneticNr, false, false},
        {MoorlinMiniNr, 14, 549, -1, true, false},
        {MoorlinMiniNr, 14, 550, -1, false, false},
        {KvoBrivoNr, 7, 999, -1, false, true},
        {KvoBrivoNr, 8, 999, -1, false, false},
        {KvoBrivoNr, 7, 1000, -1, false, false},
    };
    for (const Case& c : cases) {
        Use(c.model, c.firmware, c.serial);
        CurrentRecorder().OldRidLayoutFlags.fill(true);
        // Starts at the opposite of the expected value, so the routine must write it in both
        // directions.
        CurrentRecorder().LegacyProtocol = !c.legacy;
        EXPECT_EQ(ApplyOldLayoutFlags(), c.type2Legacy) << c.model << " " << c.serial;
        EXPECT_EQ(CurrentRecorder().Type2LegacyWrite, c.type2Legacy);
        EXPECT_EQ(CurrentRecorder().LegacyProtocol, c.legacy);
        // Only these four models are looked up, as the index is dereferenced unchecked. With
        // oldLayout -1 no model matches and all four flags must be cleared.
        for (TLoggerType m : {KvoCTDNr, KvoMagneticNr, KvoHeartNr, MoorlinGTnr})
            EXPECT_EQ(CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(*OldRidLayoutIndex(m))], m == c.oldLayout)
                << c.model << " fw " << int(c.firmware) << " flag of " << m;
    }
}

TEST_F(ConnectFlagsTest, BinTemperatureCorrections) {
    struct Case {
        uint8_t firmware;
        uint16_t serial;
        bool mag, acc;
    };
    // The serial limit matters only at firmware 4: 535 gets the magnetic correction and 534 does
    // not, while firmware 5 has both corrections even at serial 100 and firmware 3 none even at
    // 900.
    for (const Case c : {Case{5, 100, true, true}, Case{4, 535, true, false}, Case{4, 534, false, false},
                         Case{3, 900, false, false}}) {
        Use(KvoMagneticNr, c.firmware, c.serial);
        SetBinTempCorrectionFlags();
        EXPECT_EQ(CurrentRecorder().MagBinTempCorrection, c.mag) << int(c.firmware) << " " << c.serial;
        EXPECT_EQ(CurrentRecorder().AccBinTempCorrection, c.acc) << int(c.firmware) << " " << c.serial;
    }
}

TEST_F(ConnectFlagsTest, TypeNameByCode) {
    QString name;
    RecorderTypeNameByCode(61, name);
    EXPECT_EQ(name, LoggerTypeTable[KvoBrivoNr].DisplayName);
    RecorderTypeNameByCode(50, name); // model 0's second code
    EXPECT_EQ(name, LoggerTypeTable[MoorlinMiniNr].DisplayName);
    // The string still holds model 0's name here, so an unknown code must overwrite it, not leave
    // it.
    RecorderTypeNameByCode(99, name);
    EXPECT_EQ(name, "Unknown type");
}

TEST_F(ConnectFlagsTest, FlagsOfOpenedFiles) {
    FakeShell shell;
    shell.dataPath = "/data/";
    // Firmware 20 and serial 77 differ from the values in both images below, so the checks can
    // tell a value read from a file from one left as it was.
    Use(KvoBrivoNr, 20, 77);
    CurrentLogger->UpdateRecorderName();
    ResizeMemoryImages(KvoBrivoNr);

    // A measurement's ID file: firmware, variant and sequence from it; the serial number not.
    CurrentRecorder().MidImage = ImageBuilder::ForModel(KvoBrivoNr)
                   .Byte(9, 12)
                   .Byte(1, 32)
                   .Byte(11, 11)
                   .Word(43, 0x1234)
                   .Word(4, 999)
                   .Take();
    ApplyMidVersionFlags();
    EXPECT_EQ(CurrentLogger->Firmware, 12);
    EXPECT_EQ(CurrentRecorder().FirmwareText, "12");
    EXPECT_EQ(CurrentRecorder().VariantIndex, 2);
    EXPECT_TRUE(CurrentRecorder().EepromExtFlags[EepromExtModel2]);
    EXPECT_EQ(CurrentRecorder().MidSequenceNumber, 0x1234);
    EXPECT_EQ(CurrentRecorder().MidSequenceText, "4660");
    // 0x1234 is 4660 in decimal. The path is joined without a separator, so the slash has to come
    // from the shell's data path.
    EXPECT_EQ(CurrentRecorder().MidBase, "/data/4660" + CurrentLogger->RecorderName);
    EXPECT_EQ(CurrentLogger->SerialNumber, 77u);

    // A recorder's ID file: firmware and serial number from it.
    CurrentRecorder().RidImage = ImageBuilder::ForModel(KvoBrivoNr).Byte(9, 7).Word(4, 999).Take();
    ApplyRidVersionFlags();
    EXPECT_EQ(CurrentLogger->Firmware, 7);
    EXPECT_EQ(CurrentRecorder().FirmwareText, "7");
    EXPECT_EQ(CurrentLogger->SerialNumber, 999u);
    EXPECT_EQ(CurrentRecorder().VariantIndex, 0);
    // Firmware 7 must be taken from the image before the generation flags are worked out, because
    // the earlier 12 would not qualify. It also explains the variant above: model 2 has none up to
    // firmware 10, so the 2 from the measurement file goes back to 0.
    EXPECT_TRUE(CurrentRecorder().Type2LegacyWrite);
}

} // namespace
