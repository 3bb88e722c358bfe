/*
 * Checks how measurement counts, bank-end bytes, CRC results, header texts and files are derived
 * from a recorder's register images. The tests put values in shared global state (the
 * Form2.IoBuffer RAM buffer, the current recorder's images and flags, the current logger), call
 * one routine and compare the fields or files it leaves behind. Because that state outlives a
 * test, the fixture resets it before and after, and useModel rebuilds it whenever a test switches
 * model or firmware. Anything a case needs, such as a flag, an address or a file base, therefore
 * has to be set after useModel and before the call under test.
 */
#include "core/EditionNames.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "core/RecorderBase.h"
#include "recorder/MemoryImages.h"
#include "recorder/BankStep.h"
#include "link/DownloadPlan.h"

#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "link/Com4.h"
#include "recsim/Blocks.h"
#include "recsim/Memory.h"
#include "recsim/ModelFacts.h"
#include "support/AllModels.h"
#include "support/FakeShell.h"
#include "support/RecordingPresenter.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <span>
#include <vector>

namespace {

// Images are numbered from 1 like the recorder's registers, so element 0 is skipped and count is a
// number of registers, not a vector size. The image must hold at least count + 1 elements: 319
// registers come from a 320-element vector.
QByteArray registers(std::span<const uint8_t> image, int count) {
    return QByteArray(reinterpret_cast<const char*>(image.data() + 1), count);
}

// Register i gets (7i + seed) mod 256, so two seeds that differ mod 256 give different values in
// every register: register 1 is 8 with seed 1 and 9 with seed 2. That lets a stale or half-copied
// image show up in a comparison. Element 0 keeps its old value, and an image holding nothing else
// is left unchanged.
void fillPattern(std::vector<uint8_t>& image, int seed) {
    for (std::size_t i = 1; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 7 + static_cast<std::size_t>(seed));
}

// Puts the global recorder state in a known condition around each test. Tests start as model 2 at
// firmware 14 with edition 2, a private data directory and a presenter that records message boxes.
class MemoryImagesTest : public ::testing::Test {
protected:
    // The resets come first so that nothing left by an earlier test survives, and the edition is
    // set after them because they would otherwise run over it. useModel comes last, since it
    // creates the logger and sizes the buffers that the tests write to.
    void SetUp() override {
        ResetGlobalVariables();
        ResetMemoryImages();
        EditionIndex = 2;
        presenter = RecordingPresenter::Install();
        // The slash is needed because file base names are made by plain concatenation with the
        // data path; the base name test expects the directory, "/", then "12345".
        shell.dataPath = dir.path() + "/";
        useModel(KvoBrivoNr, 14);
    }
    // The presenter, logger, images and globals live outside the fixture object, so destroying the
    // fixture would not undo them.
    void TearDown() override {
        ResetMessagePresenter();
        ResetCurrentLogger();
        ResetMemoryImages();
        ResetCom4ForTests();
        ResetGlobalVariables();
    }

    // Switches model in the middle of a test by rebuilding the logger and the global state. It
    // wipes recorder flags and images set earlier, so callers set those afterwards. It is static
    // so that lambdas without captures can call it.
    static void useModel(TLoggerType model, uint8_t firmware) {
        CreateCurrentLogger(AllModels());
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = firmware;
        CurrentLogger->SetSerialNumber(123);
        // Refreshed only after the type and serial number are in place; the base name test later
        // appends this RecorderName to the sequence number.
        CurrentLogger->UpdateRecorderName();
        ResetGlobalVariables();
        ResetMemoryImages();
        // Set again because the reset two lines up covers the global variables, and the T variant
        // counts depend on the edition.
        EditionIndex = 2;
        // Sizing follows the reset and depends on the model: model 2 gets 319 ID registers and 349
        // RAM bytes, each with an extra element 0.
        ResizeMemoryImages(model);
        SizeIoBuffer(model);
    }
    // Writes the memory address registers as the banked models lay them out: e is the bank, p the
    // high byte and a the low byte. E0 P1 A0x52 stands for 256 + 82 = 338, which the banked count
    // reads as 337.
    static void setAddress(int e, int p, int a) {
        Form2.IoBuffer[48] = static_cast<uint8_t>(e);
        Form2.IoBuffer[49] = static_cast<uint8_t>(p);
        Form2.IoBuffer[50] = static_cast<uint8_t>(a);
    }

    // googletest builds a new fixture object for each test, so each test gets an empty directory,
    // and QTemporaryDir removes it on destruction. The tests that list the directory's files rely
    // on this.
    QTemporaryDir dir;
    FakeShell shell;
    // Kept so that tests can count the message boxes and read their texts. A test may install a
    // fresh one to start counting from zero again.
    std::shared_ptr<RecordingPresenter> presenter;
};

TEST_F(MemoryImagesTest, BankedCountFollowsBankMapAndLayout) {
    // B = 0x7fff below the 64K firmware (0xffff from it); F = B - L with the ID memory in
    // bank 0 (model 2: L 319, F 32448; model 0: L 209, F 32558); Addr = 256P + A - 1.
    struct Case {
        // The inputs are the model, firmware and address registers; used is the expected byte
        // total, and count is that total divided by the model's bytes per measurement, rounded
        // down.
        TLoggerType model;
        uint8_t firmware;
        int e, p, a;
        int used, count;
    };
    // The bank 31 row traces the whole formula: 30 x 32767 = 983010, plus 32448 for bank 1 is
    // 1015458, plus the offset 65534 is 1080992, less 30 closing bytes is 1080962. Divided by 3
    // and rounded down, that is 360320.
    const Case cases[] = {
        {KvoBrivoNr, 14, 0, 0x01, 0x40, 0, 0},             // 319 - 319
        {KvoBrivoNr, 14, 0, 0x01, 0x52, 18, 6},            // 337 - 319, 18 / 3
        {KvoBrivoNr, 14, 0, 0, 0, 0, 0},                   // -1 - 319 clamps to 0
        {KvoBrivoNr, 14, 1, 0, 1, 32448, 10816},           // F + 0
        {MoorlinMiniNr, 17, 1, 0, 1, 32556, 21704},        // F + 0 - 2; 32556 / 1.5
        {KvoBrivoNr, 14, 2, 0, 1, 65214, 21738},           // B + F - 1
        {MoorlinMiniNr, 17, 2, 0, 1, 65322, 43548},        // 32767 + 32558 - 3
        {KvoBrivoNr, 14, 3, 0, 1, 97980, 32660},           // 2B + F - 2
        {KvoBrivoNr, 14, 5, 0, 1, 163512, 54504},          // 4B + F - 4
        {MoorlinMiniNr, 17, 5, 0, 1, 163622, 109081},      // 4B + 32558 - 4; 163622 / 1.5
        {KvoBrivoNr, 16, 1, 0, 1, 65216, 21738},           // 64K: F = 65535 - 319
        {KvoBrivoNr, 14, 31, 0xff, 0xff, 1080962, 360320}, // 30B + F + 65534 - 30
        {KvoBrivoNr, 14, 32, 0, 1, 0, 0},                  // beyond the bank chain
        {ltHoarim, 1, 1, 0, 1, 0, 0},                      // no image, no bytes per measurement
    };
    for (const Case& c : cases) {
        // The model is chosen before the address is written, because useModel resets and resizes
        // the state the address goes into.
        useModel(c.model, c.firmware);
        setAddress(c.e, c.p, c.a);
        CalcMeasCountBanked();
        const std::string label = "model " + std::to_string(c.model) + " E" + std::to_string(c.e);
        EXPECT_EQ(CurrentRecorder().MemoryUsedBytes, c.used) << label;
        // Equal to the used bytes for these rows, but not by definition: a wrapped model 3 memory
        // reports its full size as used while this field keeps the bytes given by the address.
        EXPECT_EQ(CurrentRecorder().ConversionByteCount, c.used) << label;
        EXPECT_EQ(CurrentRecorder().MeasurementCount, c.count) << label;
        EXPECT_EQ(CurrentRecorder().MeasurementCountText, QString::number(c.count)) << label;
    }
    // Rows that come out as 0 stay silent here, even with a raw address of -1. The corrupted
    // address test sets PowerDownRegistered and then expects a box.
    EXPECT_EQ(presenter->CallCount(), 0u);
}

// The bytes closing each bank hold no measurement. Model 2 at firmware 17 (64K banks): bank 1
// is 65535 - 319 = 65216 bytes, 21738 three-byte records (65214) and two closing bytes; the
// later banks' 65535 bytes are whole records. At firmware 14 (32K banks) bank 1 (32448 bytes)
// ends bare and bank 2 ends at 32448 + 32767 = 65215 with one closing byte.
TEST_F(MemoryImagesTest, MeasurementBytesLeaveOutTheBankEndBytes) {
    // Here stream is an offset in the downloaded bytes and data is how many bytes up to it belong
    // to measurements. At firmware 17 the offset 65215 cuts between the two closing bytes, so only
    // one is taken off; at 66002 both are, giving 66000.
    const struct {
        uint8_t firmware;
        int64_t stream, data;
    } cases[]{{17, 0, 0},          {17, 65214, 65214},   {17, 65215, 65214}, {17, 65216, 65214},
              {17, 66002, 66000},  {17, 130751, 130749}, {14, 32448, 32448}, {14, 33000, 33000},
              {14, 65214, 65214},  {14, 65215, 65214},   {14, 66000, 65999}};
    for (const auto& c : cases) {
        useModel(KvoBrivoNr, c.firmware);
        // The firmware is cast to int because a uint8_t would be streamed as a character.
        EXPECT_EQ(MeasurementBytesOf(c.stream), c.data) << int(c.firmware) << " " << c.stream;
    }
    // Memories without banks are whole.
    useModel(MoorlinCTDnr, 1);
    // The offset comes back unchanged, however large, since there are no bank ends to take off.
    EXPECT_EQ(MeasurementBytesOf(1000000), 1000000);
}

// Exactly the bytes each model's reader skips, worked from the bank-end rules and the memory
// maps (S_k: the stream offset where the download's bank-end block k starts).
TEST_F(MemoryImagesTest, MeasurementBytesAreWhatTheModelsReaderKeeps) {
    // Rows tend to sit just before, on or after a bank end, because an error in the rule shows
    // there first. The two flag columns choose memory maps that model and firmware alone do not
    // determine.
    const struct {
        const char* what;
        TLoggerType model;
        uint8_t firmware;
        int ext;          // EepromExtFlags entry set, -1 none
        int oldLayout;    // OldRidLayoutFlags entry set, -1 none
        int64_t stream, data;
    } cases[]{
        // Model 7, 32K map: S_0 = 112 + 126 x 256 = 32368, S_k = S_0 + 32767 k. Its GPS stream
        // keeps 32366 bytes of bank 1 and 32765 of each later bank, then skips two.
        {"7, bank 1 data", KvoGPSNr, 16, -1, -1, 32366, 32366},
        {"7, first closing byte", KvoGPSNr, 16, -1, -1, 32367, 32366},
        {"7, bank 1 closed", KvoGPSNr, 16, -1, -1, 32368, 32366},
        {"7, inside bank 2", KvoGPSNr, 16, -1, -1, 40000, 39998},   // 40000 - 2
        {"7, bank 2 closed", KvoGPSNr, 16, -1, -1, 65135, 65131},   // S_1 = 65135, 65135 - 4
        {"7, full memory", KvoGPSNr, 16, -1, -1, 130749, 130741},   // S_3 = 130669 < 130749: 4 x 2
        // Model 7 below firmware 10, read by the regular step: bank 1 ends bare at S_0, every
        // later bank on one byte before S_k.
        {"7 fw 9, bank 1 closed", KvoGPSNr, 9, -1, -1, 32368, 32368},
        {"7 fw 9, before bank 2's byte", KvoGPSNr, 9, -1, -1, 65134, 65134}, // S_1 - 1
        {"7 fw 9, bank 2 closed", KvoGPSNr, 9, -1, -1, 65135, 65134},
        {"7 fw 9, full memory", KvoGPSNr, 9, -1, -1, 130749, 130746}, // S_3 = 130669: 3 x 1
        // Model 7, 64K map (firmware 17): S_0 = 65136 (65134 + 2), later banks of 65535 (65533 + 2).
        {"7 64K, bank 1 closed", KvoGPSNr, 17, -1, -1, 65136, 65134},
        {"7 64K, bank 2 closed", KvoGPSNr, 17, -1, -1, 65136 + 65535, 65134 + 65533},
        // 3-axis, step every three bytes, F - 2 and F - 1 the counts it reads at: a first bank
        // of F bytes ends in F mod 3 skipped bytes. Model 17: F = S_0 = 64960, 64960 mod 3 = 1.
        {"17, one short of S_0", KvoTiltNr, 1, -1, -1, 64959, 64959},
        {"17, bank 1 closed", KvoTiltNr, 1, -1, -1, 64960, 64959},
        {"17, later banks end on a step", KvoTiltNr, 1, -1, -1, 64960 + 65535, 64959 + 65535},
        // Model 19 with the older ID memory: F = 64960 as model 17.
        {"19 older layout, bank 1 closed", KvoMagneticNr, 4, -1, 1, 64960, 64959},
        // Model 19: F = 64704, 64704 mod 3 = 0: nothing skipped.
        {"19, bank 1 closed", KvoMagneticNr, 5, -1, -1, 64704, 64704},
        // Model 20: F = 64511, 64511 mod 3 = 2: 64509 and 64510 skipped.
        {"20, first skipped byte", KvoOrsoltNr, 1, -1, -1, 64510, 64509},
        {"20, bank 1 closed", KvoOrsoltNr, 1, -1, -1, 64511, 64509},
        // Model 18's four-byte group: as many as its records leave, counted whole.
        {"18, whole", KvoCompTiltNr, 1, -1, -1, 64960, 64960},
        // A completely full 1 MB memory ends with the 32nd bank's closing byte:
        // model 30, S_0 = 32292, S_30 + 32767 = 32292 + 31 x 32767 = 1048069; bank 1 ends bare,
        // banks 2 to 32 with one byte: 1048069 - 31 = 1048038 (/ 4.5 = 232897, its capacity).
        {"30, full", MoorlinESnr, 3, -1, -1, 1048069, 1048038},
        {"30, one short of full", MoorlinESnr, 3, -1, -1, 1048068, 1048038},
        {"35, full", MoorlinLCnr, 3, -1, -1, 1048069, 1048038},
        // Model 0 with the second extended memory: S_0 = 32558, 32558 + 31 x 32767 = 1048335;
        // two after bank 1, one after each of banks 2 to 32: 1048335 - 33 = 1048302
        // (= 698868 x 1.5, its capacity).
        {"0 second extended memory, full", MoorlinMiniNr, 16, EepromExtModel0Second, -1, 1048335, 1048302},
    };
    for (const auto& c : cases) {
        useModel(c.model, c.firmware);
        // The sign is tested before the cast, as -1 turned into std::size_t would be a huge index.
        // The flags are set here, after useModel, so that its reset does not clear them.
        if (c.ext >= 0)
            CurrentRecorder().EepromExtFlags[static_cast<std::size_t>(c.ext)] = true;
        if (c.oldLayout >= 0)
            CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(c.oldLayout)] = true;
        EXPECT_EQ(MeasurementBytesOf(c.stream), c.data) << c.what;
    }
}

// The simulated recorders lay their memories by the program's rule: for every model it plays,
// every firmware and so every memory map, the closing bytes of each bank lie at the same stream
// offsets and are as many (or, where the records decide, both say so at the same bank ends).
TEST_F(MemoryImagesTest, SimulatorBankEndsAreTheProgramsRule) {
    // One run of closing bytes at the end of a bank. Both sides are reduced to lists of these, so
    // the two rules can be compared without sharing any calculation.
    struct Span {
        int64_t from = 0; // the first closing byte; the bank's end where the records decide
        int bytes = 0;    // -1: as many as the records leave
        bool operator==(const Span&) const = default;
    };
    // Turns a list into one string so that a mismatch prints both layouts in full. Model 7 on its
    // 32K map starts with "32366+2 65133+2 ": bank ends 32368 and 65135, less two bytes each.
    auto text = [](const std::vector<Span>& spans) {
        std::string out;
        for (const Span& s : spans)
            out += std::to_string(s.from) + "+" + std::to_string(s.bytes) + " ";
        return out;
    };
    // Guards against a loop that passes because it compared nothing. A model adds 26 comparisons,
    // one per firmware from 0 to 25, and model 0 adds 52 because it runs with and without burst.
    int compared = 0;
    for (int m = 0; m < LoggerTypeCount; ++m) {
        // A null result means the simulator does not play this model, so there is nothing to
        // compare it with.
        const recsim::ModelFacts* facts = recsim::FindModel(m);
        if (!facts)
            continue;
        for (int fw = 0; fw <= 25; ++fw) {
            for (const bool burst : {false, true}) {
                // The burst variant is tried for model 0 only; other models run once per firmware.
                if (burst && m != MoorlinMiniNr)
                    continue;
                const std::string label =
                    "model " + std::to_string(m) + " firmware " + std::to_string(fw) + (burst ? " burst" : "");
                const auto model = static_cast<TLoggerType>(m);
                useModel(model, static_cast<uint8_t>(fw));
                // Set on the recorder and also passed to both layout rules below, so the three
                // views of the same recorder agree.
                CurrentRecorder().Type0BurstFirmware = burst;
                // The length of the ID memory moves the first bank end, so the program is given
                // the same old or new layout that the simulator uses at this firmware. Models
                // without an entry in the flag table are left as they are.
                if (const auto old = OldRidLayoutIndex(model))
                    CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(*old)] =
                        recsim::OldRidLength(m, fw) != 0;

                // The program: its rule at its bank ends (MeasurementBytesOf's).
                std::vector<Span> program;
                const TBankEnds ends = BankEndsOf({model, static_cast<uint8_t>(fw), burst});
                const TDownloadPlan plan = DownloadPlanForCurrentLogger(m, 0);
                // For a model without banks the list stays empty, and the comparison then requires
                // the simulator to report no closing bytes either.
                if (ends.Banked) {
                    const std::vector<int64_t> bankEnds = BankEndOffsets(plan, ends);
                    for (std::size_t k = 0; k < bankEnds.size(); ++k) {
                        // Three outcomes matter: no value means the records decide and is noted as
                        // -1 at the bank end, 0 means the bank ends bare and adds nothing, and a
                        // positive count is noted from its first byte. For model 2 at firmware 17,
                        // bank 1 ends at 65216 with 2 bytes, giving 65214+2.
                        const std::optional<int> bytes = BankEndByteCount(ends, k);
                        if (!bytes)
                            program.push_back({bankEnds[k], -1});
                        else if (*bytes > 0)
                            program.push_back({bankEnds[k] - *bytes, *bytes});
                    }
                }
                // The simulator's layout.
                std::vector<Span> simulator;
                const recsim::BankLayout layout = recsim::BankLayoutFor(*facts, fw, burst);
                // Mirrors the three outcomes above, bare banks being left out here too, or the
                // lists would differ for banks on which both sides agree. Here one flag for the
                // whole layout says that the records decide, where the program answers bank by
                // bank.
                for (std::size_t k = 0; k < layout.boundaries.size(); ++k) {
                    if (layout.endBytesByRecords)
                        simulator.push_back({layout.boundaries[k], -1});
                    else if (layout.EndBytes(k) > 0)
                        simulator.push_back({layout.boundaries[k] - layout.EndBytes(k), layout.EndBytes(k)});
                }
                EXPECT_EQ(text(simulator), text(program)) << label;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 30 * 26); // every model the simulator plays, at every firmware
}

TEST_F(MemoryImagesTest, BankedCountCorrections) {
    // Base: model 2, E0 P1 A0x52 gives 18 bytes, 6 measurements.
    auto count = [](auto prepare) {
        useModel(KvoBrivoNr, 14);
        setAddress(0, 1, 0x52);
        prepare();
        CalcMeasCountBanked();
        return CurrentRecorder().MeasurementCount;
    };
    EXPECT_EQ(count([] {}), 6);
    // The doubling from 6 to 12 needs the T variant, variant index 1 and edition 2 together. The
    // next two cases change the index to 3 and then the edition to 3, and both fall back to 6.
    EXPECT_EQ(count([] {
                  CurrentLogger->ConnectedTVariant = true;
                  CurrentRecorder().VariantIndex = 1;
              }),
              12);
    EXPECT_EQ(count([] {
                  CurrentLogger->ConnectedTVariant = true;
                  CurrentRecorder().VariantIndex = 3;
              }),
              6);
    EXPECT_EQ(count([] {
                  CurrentLogger->ConnectedTVariant = true;
                  CurrentRecorder().VariantIndex = 1;
                  EditionIndex = 3;
              }),
              6);
    // A pending value 1 or 2 counts as one more measurement beyond those in memory, whereas
    // pending value 3 leaves the count alone.
    EXPECT_EQ(count([] { CurrentRecorder().PendingValid1 = true; }), 7);
    EXPECT_EQ(count([] { CurrentRecorder().PendingValid2 = true; }), 7);
    EXPECT_EQ(count([] { CurrentRecorder().PendingValid3 = true; }), 6);

    // Model 6, T variant: E0 P3 A0 -> 767 - 731 = 36 bytes, count 36 div 3 = 12.
    useModel(KvoCTDNr, 8);
    // The flag lowers the model's bytes per measurement from 4.5 to 3, so the same 36 bytes would
    // be 8 measurements without it.
    CurrentLogger->ConnectedTVariant = true;
    CurrentRecorder().VariantIndex = 1;
    setAddress(0, 3, 0);
    CalcMeasCountBanked();
    EXPECT_EQ(CurrentRecorder().MemoryUsedBytes, 36);
    EXPECT_EQ(CurrentRecorder().MeasurementCount, 12);

    // Model 6 with the old ID layout: L = 475, so E0 P2 A0 -> 511 - 475 = 36; 36 / 4.5 = 8.
    useModel(KvoCTDNr, 7);
    // Entry 0 belongs to model 6. The shorter ID memory leaves more of bank 0 to measurements, so
    // the address is offset by 475 instead of 731.
    CurrentRecorder().OldRidLayoutFlags[0] = true;
    setAddress(0, 2, 0);
    CalcMeasCountBanked();
    EXPECT_EQ(CurrentRecorder().MemoryUsedBytes, 36);
    EXPECT_EQ(CurrentRecorder().MeasurementCount, 8);

    // Model 3 whose memory wrapped reports the whole memory.
    useModel(KvoBrivoRNr, 14);
    // Once the memory has wrapped, the address no longer tells how much is stored, so the totals
    // come from the model table. ConversionByteCount still follows the address: 337 - 319 = 18.
    CurrentRecorder().Type3MemoryWrapped = 2;
    setAddress(0, 1, 0x52);
    CalcMeasCountBanked();
    EXPECT_EQ(CurrentRecorder().MemoryUsedBytes, LoggerTypeTable[KvoBrivoRNr].MemoryBytes);
    EXPECT_EQ(CurrentRecorder().MeasurementCount, LoggerTypeTable[KvoBrivoRNr].MemoryMeasurements);
    EXPECT_EQ(CurrentRecorder().ConversionByteCount, 18);

    // Model 0 burst firmware halves: E1 P0 A1 -> 32556 bytes, 16278 measurements.
    useModel(MoorlinMiniNr, 22);
    // Each measurement takes 2 bytes with this flag, so 32556 bytes are 16278 measurements instead
    // of the 21704 they make at 1.5 bytes.
    CurrentRecorder().Type0BurstFirmware = true;
    setAddress(1, 0, 1);
    CalcMeasCountBanked();
    EXPECT_EQ(CurrentRecorder().MeasurementCount, 16278);
}

// An address inside the ID memory cannot be a data size, so the counts must become zero and the
// user must be told once. The wording depends on whether the recorder is online, hence the two
// passes.
TEST_F(MemoryImagesTest, CorruptedAddressGivesZeroAndTheBox) {
    for (bool online : {false, true}) {
        useModel(KvoBrivoNr, 14);
        // A leftover value that the count has to overwrite; starting from 0 would hide a path that
        // returns without clearing it.
        CurrentRecorder().ConversionByteCount = 999;
        CurrentRecorder().PowerDownRegistered = true;
        CurrentRecorder().RecorderOnline = online;
        setAddress(0, 1, 0x00); // raw 256 <= 319
        // A new presenter for each pass, so that exactly one call can be expected both times.
        presenter = RecordingPresenter::Install();
        CalcMeasCountBanked();
        EXPECT_EQ(CurrentRecorder().MemoryUsedBytes, 0);
        EXPECT_EQ(CurrentRecorder().MeasurementCount, 0);
        EXPECT_EQ(CurrentRecorder().ConversionByteCount, 0);
        // Must be an ASSERT, because front() on an empty list of calls is undefined.
        ASSERT_EQ(presenter->CallCount(), 1u);
        const auto call = presenter->Calls().front();
        // Only the online text mentions data still in the recorder and reading the whole eeprom
        // again. The carriage returns are part of the expected text.
        EXPECT_EQ(call.Caption, online ? "Error in RID" : "Error in MID");
        EXPECT_EQ(call.Text,
                  online ? "The data file size registers\rin the RID-file are corrupted\r"
                           "There may be data in the recorder\rPlease try to retreive the whole eeprom file"
                         : "The data file size registers\rin the RID-file are corrupted\r");
    }
}

TEST_F(MemoryImagesTest, CountVariants) {
    // Model 15: 65536E + 256P + A - 512; bytes per measurement 3.
    useModel(KvoBrivoFNr, 14);
    // 256 + 255 - 512 = -1, which has to clamp to 0 instead of giving a negative size.
    setAddress(0, 1, 0xff);
    CalcMeasCountFlashF();
    EXPECT_EQ(CurrentRecorder().MemoryUsedBytes, 0);
    EXPECT_EQ(CurrentRecorder().MeasurementCount, 0);
    // 65536 + 32 - 512 = 65056, and 65056 / 3 = 21685.33 is rounded down.
    setAddress(1, 0, 0x20); // 65056 bytes, 21685 measurements
    CalcMeasCountFlashF();
    EXPECT_EQ(CurrentRecorder().MemoryUsedBytes, 65056);
    EXPECT_EQ(CurrentRecorder().MeasurementCountText, "21685");
    // A pending value adds its 3 bytes to the used memory as well as one measurement: 65056 + 3 =
    // 65059.
    CurrentRecorder().PendingValid1 = true;
    CalcMeasCountFlashF();
    EXPECT_EQ(CurrentRecorder().MemoryUsedBytes, 65059);
    EXPECT_EQ(CurrentRecorder().MeasurementCount, 21686);

    // Models 25/31: little-endian address at RAM 293..296; 10 bytes per measurement.
    useModel(MoorlinCTDnr, 5);
    Form2.IoBuffer[293] = 0x10;
    Form2.IoBuffer[294] = 0x27; // 10000
    CalcMeasCount32Bit();
    EXPECT_EQ(CurrentRecorder().MemoryUsedBytes, 10000);
    EXPECT_EQ(CurrentRecorder().MeasurementCount, 1000);
    // With these two registers set the address counts from the start of the second chip: 33554432
    // + 10000 = 33564432, and a tenth of that rounds down to 3356443.
    Form2.IoBuffer[335] = 2;
    Form2.IoBuffer[320] = 1; // second chip: + 33554432
    CalcMeasCount32Bit();
    EXPECT_EQ(CurrentRecorder().MemoryUsedBytes, 33564432);
    EXPECT_EQ(CurrentRecorder().MeasurementCount, 3356443);
    // The T variant stores 8 bytes per measurement instead of 10, so the same memory holds more
    // measurements.
    CurrentLogger->ConnectedTVariant = true;
    CalcMeasCount32Bit();
    EXPECT_EQ(CurrentRecorder().MeasurementCount, 33564432 / 8);
    // Takes the second chip offset out again, so that the sign of the address alone decides the
    // next result.
    Form2.IoBuffer[335] = 0;
    Form2.IoBuffer[296] = 0x80; // negative
    CalcMeasCount32Bit();
    EXPECT_EQ(CurrentRecorder().MemoryUsedBytes, 0);
    EXPECT_EQ(CurrentRecorder().MeasurementCount, 0);
    // The four raw address bytes are kept even though the count was clamped to 0.
    EXPECT_EQ(CurrentRecorder().ActAdrCapture, (std::array<uint8_t, 4>{0x10, 0x27, 0, 0x80}));

    // Heart-rate model 23: bank 0x8000 below firmware 11, 0x10000 from it; below 3 is 0.
    struct Hr {
        uint8_t firmware;
        int e, p, a, used;
    };
    // The address is bank size x E + 256P + A, without the -1 of the banked models: 0x8000 + 3 =
    // 32771 at firmware 10 and 0x10000 + 3 = 65539 at firmware 11. Bank 2 at firmware 11 gives 0.
    for (const Hr& c : {Hr{10, 0, 0, 2, 0}, Hr{10, 0, 1, 0, 256}, Hr{10, 1, 0, 3, 32771},
                        Hr{11, 1, 0, 3, 65539}, Hr{11, 2, 0, 3, 0}}) {
        useModel(KvoHeartNr, c.firmware);
        setAddress(c.e, c.p, c.a);
        CalcMeasCountHeartRate();
        EXPECT_EQ(CurrentRecorder().MemoryUsedBytes, c.used) << c.e;
        EXPECT_EQ(CurrentRecorder().MeasurementCount, c.used / 3) << c.e;
    }

    // Model 33: the MES packages come from RAM 108/109.
    useModel(VriskTxNr, 1);
    setAddress(0, 1, 0);
    // Low byte first: 5 + 256 x 1 = 261 packages, at 6 bytes each 1566. The measurement count is
    // independent of them and comes from the address: 256 / 3 = 85.
    Form2.IoBuffer[108] = 5;
    Form2.IoBuffer[109] = 1;
    CalcMeasCountVriskTx();
    EXPECT_EQ(CurrentRecorder().MeasurementCount, 85);
    EXPECT_EQ(CurrentRecorder().MesPackageCount, 261);
    EXPECT_EQ(CurrentRecorder().MesByteCount, 1566);
}

// Counts can also be made from a stored ID image instead of live RAM. The image is interpreted by
// model: three little-endian bytes, a 32-bit address or the banked E, P and A.
TEST_F(MemoryImagesTest, CountFromStoredImage) {
    useModel(PTFumaroNr, 1); // 48 + 256 * 49 + 65536 * 50, 8 bytes per measurement
    // Register 48 is the lowest byte here, the reverse of the banked order: 0 + 256 x 1 + 65536 x
    // 2 = 131328 bytes, or 16416 measurements of 8 bytes.
    CurrentRecorder().MidImage[48] = 0;
    CurrentRecorder().MidImage[49] = 1;
    CurrentRecorder().MidImage[50] = 2;
    CalcMeasCountFromImage(CurrentRecorder().MidImage);
    EXPECT_EQ(CurrentRecorder().MemoryUsedBytes, 131328);
    EXPECT_EQ(CurrentRecorder().MeasurementCount, 16416);

    useModel(MoorlinTDNr, 1); // image 48..51 is the 32-bit address; 6 bytes per measurement
    CurrentRecorder().MidImage[48] = 0x60;
    CurrentRecorder().MidImage[49] = 0xEA; // 60000
    CalcMeasCountFromImage(CurrentRecorder().MidImage);
    // Shows that the stored address is placed in the RAM buffer, at the position where
    // CalcMeasCount32Bit reads it, so both routes share one calculation.
    EXPECT_EQ(Form2.IoBuffer[293], 0x60);
    EXPECT_EQ(CurrentRecorder().MeasurementCount, 10000);

    useModel(KvoBrivoRNr, 14);
    // For model 3, register 32 of the image carries the wrapped state. The address registers are
    // still zero, so the full count can only come from this register.
    CurrentRecorder().MidImage[32] = 1;
    CalcMeasCountFromImage(CurrentRecorder().MidImage);
    EXPECT_EQ(CurrentRecorder().Type3MemoryWrapped, 1);
    EXPECT_EQ(CurrentRecorder().MeasurementCount, LoggerTypeTable[KvoBrivoRNr].MemoryMeasurements);

    useModel(KvoBrivoNr, 14);
    CurrentRecorder().MidImage[48] = 0;
    CurrentRecorder().MidImage[49] = 1;
    // The same address as E0 P1 A0x52 in RAM, and the same result: 337 - 319 = 18 bytes, 6
    // measurements.
    CurrentRecorder().MidImage[50] = 0x52;
    CalcMeasCountFromImage(CurrentRecorder().MidImage);
    EXPECT_EQ(CurrentRecorder().Type3MemoryWrapped, 0);
    EXPECT_EQ(CurrentRecorder().MeasurementCount, 6);

    useModel(ltHoarim, 1); // empty images and buffer: nothing read, nothing written
    CalcMeasCountFromImage(CurrentRecorder().MidImage);
    EXPECT_EQ(CurrentRecorder().MeasurementCount, 0);
}

// The three pending values share one rule and differ only in where they lie, so one table of
// limits runs over all three slots. The accepted range is 101 to 3999 inclusive.
TEST_F(MemoryImagesTest, PendingValuesNeedFlagRangeAndNoPowerDown) {
    struct Case {
        int value;
        bool valid;
    };
    const Case cases[] = {{100, false}, {101, true}, {3999, true}, {4000, false}, {0, false}};
    // Where a pending value lies in RAM, the function that reads it and the recorder fields it
    // fills. The pointers refer to the current recorder, so useModel is not called after they are
    // taken.
    struct Slot {
        int low;
        void (*read)();
        uint16_t* value;
        bool* valid;
    };
    // Value 3 lies between the other two: the low bytes are at 80, 84 and 82 for values 1, 2 and
    // 3.
    const Slot pendingSlots[] = {{80, ReadRamPendingValue1, &CurrentRecorder().PendingValue1, &CurrentRecorder().PendingValid1},
                                 {84, ReadRamPendingValue2, &CurrentRecorder().PendingValue2, &CurrentRecorder().PendingValid2},
                                 {82, ReadRamPendingValue3, &CurrentRecorder().PendingValue3, &CurrentRecorder().PendingValid3}};
    for (const Slot& s : pendingSlots) {
        for (const Case& c : cases) {
            // Clears the neighbouring slots too, so a reader that looks at the wrong address finds
            // 0 and fails the valid cases.
            std::fill(Form2.IoBuffer.begin(), Form2.IoBuffer.end(), uint8_t{0});
            Form2.IoBuffer[55] = 0x40; // FlagReg of model 2
            // Low byte first: 3999 is 0x0F9F, so 0x9F goes to the slot's first register and 0x0F
            // to the next.
            Form2.IoBuffer[static_cast<std::size_t>(s.low)] = static_cast<uint8_t>(c.value & 0xff);
            Form2.IoBuffer[static_cast<std::size_t>(s.low + 1)] = static_cast<uint8_t>(c.value >> 8);
            s.read();
            EXPECT_EQ(*s.valid, c.valid) << s.low << " " << c.value;
            // A rejected value is stored as 0, so the out-of-range number does not stay in the
            // recorder.
            EXPECT_EQ(*s.value, c.valid ? c.value : 0) << s.low << " " << c.value;
        }
        Form2.IoBuffer[55] = 0xBF; // every flag but 0x40
        s.read();
        EXPECT_FALSE(*s.valid);
        Form2.IoBuffer[55] = 0x40;
        CurrentRecorder().PowerDownRegistered = true;
        s.read();
        EXPECT_FALSE(*s.valid);
        // Has to be cleared before the next slot, whose in-range cases would otherwise be
        // rejected.
        CurrentRecorder().PowerDownRegistered = false;
    }
    ClearRamPendingValues();
    EXPECT_FALSE(CurrentRecorder().PendingValid1 || CurrentRecorder().PendingValid2 || CurrentRecorder().PendingValid3);
}

TEST_F(MemoryImagesTest, CrcTestAndReadCompare) {
    // Model 2 protects registers 1-15, 61-132 and 140-319 with CCITT steps from 0.
    fillPattern(CurrentRecorder().RidReadImage, 3);
    uint16_t crc = 0;
    // Steps through the registers in ascending order, as each CRC step builds on the previous one.
    // The loop bound closes the last range, 140 to 319.
    for (int r = 1; r <= 319; ++r)
        if (r <= 15 || (r >= 61 && r <= 132) || r >= 140)
            crc = Crc16CcittStep(CurrentRecorder().RidReadImage[static_cast<std::size_t>(r)], crc);
    // The CRC is stored low byte first in registers 30 and 31. They lie in the uncovered gap from
    // 16 to 60, so storing it does not change the value it protects.
    CurrentRecorder().RidReadImage[30] = static_cast<uint8_t>(crc & 0xff);
    CurrentRecorder().RidReadImage[31] = static_cast<uint8_t>(crc >> 8);
    EXPECT_TRUE(CheckRidCrc());
    CurrentRecorder().RidReadImage[20] ^= 0xff; // not covered
    EXPECT_TRUE(CheckRidCrc());
    // One flipped bit in the last covered register is enough to fail, which also proves that the
    // range reaches 319.
    CurrentRecorder().RidReadImage[319] ^= 0x01;
    EXPECT_FALSE(CheckRidCrc());

    CurrentRecorder().SettingsImage = CurrentRecorder().RidReadImage;
    // The comparison only asks whether both reads agree; it passes here although the CRC of this
    // image no longer does.
    EXPECT_TRUE(CompareRidReads());
    CurrentRecorder().SettingsImage[319] ^= 0x01;
    EXPECT_FALSE(CompareRidReads());
    CurrentRecorder().SettingsImage = CurrentRecorder().RidReadImage;
    // The remaining registers are all equal, so only the length can make this fail.
    CurrentRecorder().SettingsImage.pop_back(); // one register short
    EXPECT_FALSE(CompareRidReads());

    useModel(ltHoarim, 1);
    // A model without an ID image has nothing to check, and that counts as a failed test, not a
    // passed one.
    EXPECT_FALSE(CheckRidCrc());
}

TEST_F(MemoryImagesTest, CopiesStopAtRidLength) {
    // The source is longer than the target, so the copies must stop at the ID length: RAM
    // registers 320 to 349 have no place in the image.
    fillPattern(Form2.IoBuffer, 1); // 349 RAM bytes, 319 ID registers
    CopyComBufferToRid();
    CopyComBufferToSettingsImage();
    EXPECT_EQ(CurrentRecorder().RidImage.size(), 320u);
    EXPECT_EQ(registers(CurrentRecorder().RidImage, 319), registers(Form2.IoBuffer, 319));
    EXPECT_EQ(CurrentRecorder().SettingsImage, CurrentRecorder().RidImage);
    // Both copies take the ID image as their source, so it has to be filled from the buffer first.
    CopyRidToMid();
    CopyRidToMed();
    EXPECT_EQ(CurrentRecorder().MidImage, CurrentRecorder().RidImage);
    EXPECT_EQ(CurrentRecorder().MedImage, CurrentRecorder().RidImage);
    // The unused element stays 0, which shows that the copies start at register 1.
    EXPECT_EQ(CurrentRecorder().RidImage[0], 0);

    useModel(ltHoarim, 1);
    CopyComBufferToRid();
    CopyRidToMid();
    // Just element 0: the copies must not enlarge an image that has no registers.
    EXPECT_EQ(CurrentRecorder().RidImage.size(), 1u);
}

TEST_F(MemoryImagesTest, BaseNamesHeaderTextsAndSerial) {
    // Low byte first: 0x3039 is 12345 for the sequence number, and 0x04D2 in registers 4 and 5 is
    // 1234 for the serial number.
    CurrentRecorder().RidImage[43] = 0x39;
    CurrentRecorder().RidImage[44] = 0x30; // 12345
    CurrentRecorder().RidImage[4] = 0xD2;
    CurrentRecorder().RidImage[5] = 0x04; // 1234
    MakeMidBaseName();
    EXPECT_EQ(CurrentRecorder().MidSequenceNumber, 12345);
    EXPECT_EQ(CurrentRecorder().MidSequenceText, "12345");
    EXPECT_EQ(CurrentRecorder().MidBase, dir.path() + "/12345" + CurrentLogger->RecorderName);
    // Replaces the serial number 123 that useModel gave the logger.
    SetSerialNumberFromRid();
    EXPECT_EQ(CurrentLogger->SerialNumber, 1234u);
    // The "x" goes in front of the file name, not in front of the whole path.
    EXPECT_EQ(XCopyFileName("/data/12T0123.MED"), "/data/x12T0123.MED");

    struct Case {
        std::vector<std::pair<int, uint8_t>> regs;
        TRidHeaderTexts texts;
    };
    // The first row is in range throughout and shows the formats: register 3 as two hex digits,
    // months and days without a leading zero. The second goes out of range: years 100 and 200
    // become "0", months 13 and 0 and days 32 and 0 become "01".
    const Case cases[] = {
        {{{3, 0x0a}, {9, 14}, {8, 24}, {7, 3}, {6, 31}, {14, 99}, {13, 12}, {12, 1}, {15, 7}},
         {"0A", "14", "24", "3", "31", "99", "12", "1", "7"}},
        {{{3, 0xff}, {9, 255}, {8, 100}, {7, 13}, {6, 32}, {14, 200}, {13, 0}, {12, 0}, {15, 123}},
         {"FF", "255", "0", "01", "01", "0", "01", "01", "1"}},
    };
    for (const Case& c : cases) {
        // Both rows write the same nine registers, so nothing from the first row can leak into the
        // second.
        for (const auto& [r, v] : c.regs)
            CurrentRecorder().RidImage[static_cast<std::size_t>(r)] = v;
        BuildRidHeaderTexts();
        const TRidHeaderTexts& t = CurrentRecorder().RidHeaderTexts;
        // Both sides are listed in the same field order, so one comparison covers the nine texts
        // and a failure shows them together.
        const QStringList got{t.PsnText,
                              t.FirmwareVersionText,
                              t.ProductionYearText,
                              t.ProductionMonthText,
                              t.ProductionDayText,
                              t.CalibrationYearText,
                              t.CalibrationMonthText,
                              t.CalibrationDayText,
                              t.CalibrationNumberText};
        const TRidHeaderTexts& e = c.texts;
        const QStringList want{e.PsnText,
                               e.FirmwareVersionText,
                               e.ProductionYearText,
                               e.ProductionMonthText,
                               e.ProductionDayText,
                               e.CalibrationYearText,
                               e.CalibrationMonthText,
                               e.CalibrationDayText,
                               e.CalibrationNumberText};
        EXPECT_EQ(got, want);
    }
}

TEST_F(MemoryImagesTest, RamStateCopy) {
    fillPattern(Form2.IoBuffer, 5);
    // Written after the pattern, which would otherwise overwrite registers 48 to 50.
    setAddress(1, 2, 3);
    CalcMeasCountBanked();
    CopyRamStateToRid();
    EXPECT_EQ(CurrentRecorder().RidImage[48], 1);
    EXPECT_EQ(CurrentRecorder().RidImage[49], 2);
    EXPECT_EQ(CurrentRecorder().RidImage[50], 3);
    for (int r : {51, 52, 53, 54})
        EXPECT_EQ(CurrentRecorder().RidImage[static_cast<std::size_t>(r)], Form2.IoBuffer[static_cast<std::size_t>(r)]) << r;

    useModel(MoorlinMiniNr, 17); // the Moorlin layout keeps 51, 52, 54
    fillPattern(Form2.IoBuffer, 5);
    // The pattern puts 106, 113 and 127 in registers 51, 52 and 54, so zeros in the fresh image
    // prove that they were not copied.
    CopyRamStateToRid();
    EXPECT_EQ(CurrentRecorder().RidImage[53], Form2.IoBuffer[53]);
    for (int r : {51, 52, 54})
        EXPECT_EQ(CurrentRecorder().RidImage[static_cast<std::size_t>(r)], 0) << r;

    useModel(MoorlinCTDnr, 5);
    // The top byte of the 32-bit address. It ends up in ID register 51, the last of the four that
    // CalcMeasCountFromImage reads back as an address.
    Form2.IoBuffer[296] = 0x01;
    CalcMeasCount32Bit();
    CopyRamStateToRid();
    EXPECT_EQ(CurrentRecorder().RidImage[51], 0x01);
}

TEST_F(MemoryImagesTest, IdAndRamFilesAreByteExact) {
    CurrentRecorder().RidBase = dir.path() + "/T0123";
    CurrentRecorder().MidBase = dir.path() + "/12T0123";
    // Three different seeds, so a file written from the wrong image cannot match.
    fillPattern(CurrentRecorder().RidImage, 1);
    fillPattern(CurrentRecorder().MidImage, 2);
    fillPattern(Form2.IoBuffer, 3);
    ASSERT_TRUE(WriteRidFile());
    ASSERT_TRUE(WriteMidFile());
    ASSERT_TRUE(WriteMrdFile());
    // The files hold only registers, without element 0: 319 bytes for the ID images and 349 for
    // the RAM image.
    EXPECT_EQ(ReadFileBytes(CurrentRecorder().RidBase + ".RID"), registers(CurrentRecorder().RidImage, 319));
    EXPECT_EQ(ReadFileBytes(CurrentRecorder().MidBase + ".MID"), registers(CurrentRecorder().MidImage, 319));
    EXPECT_EQ(ReadFileBytes(CurrentRecorder().MidBase + ".MRD"), registers(Form2.IoBuffer, 349));
    // Writing the .MRD also leaves an "x" copy with the same bytes, as none existed yet.
    EXPECT_EQ(ReadFileBytes(dir.path() + "/x12T0123.MRD"), registers(Form2.IoBuffer, 349));

    // Old layouts write the shorter length.
    struct Old {
        // The flag is the model's entry in OldRidLayoutFlags and the length is its number of ID
        // registers in the old layout.
        TLoggerType model;
        int flag;
        int length;
    };
    for (const Old& o : {Old{KvoCTDNr, 0, 475}, Old{KvoMagneticNr, 1, 575}, Old{MoorlinGTnr, 3, 397},
                         Old{KvoHeartNr, 2, 200}}) {
        useModel(o.model, 1);
        // Set again for each model, since useModel resets the recorder.
        CurrentRecorder().RidBase = dir.path() + "/T0123";
        CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(o.flag)] = true;
        // The length doubles as the seed. The models write to the same file name, so different
        // bytes as well as lengths keep a file left by the previous one from matching.
        fillPattern(CurrentRecorder().RidImage, o.length);
        ASSERT_TRUE(WriteRidFile());
        EXPECT_EQ(ReadFileBytes(CurrentRecorder().RidBase + ".RID"), registers(CurrentRecorder().RidImage, o.length)) << o.model;
    }

    // Without a base name there is no file to write to, so the write is refused and leaves an
    // error text.
    CurrentRecorder().RidBase.clear();
    EXPECT_FALSE(WriteRidFile());
    EXPECT_FALSE(MemoryImagesErrorText().isEmpty());
}

TEST_F(MemoryImagesTest, XCopiesAreWrittenOnce) {
    CurrentRecorder().MidBase = dir.path() + "/12T0123";
    const QString med = CurrentRecorder().MidBase + ".MED";
    const QString xMed = dir.path() + "/x12T0123.MED";
    fillPattern(CurrentRecorder().MedImage, 1);
    // Taken before the image changes, because the "x" copy is later compared with the first
    // contents.
    const QByteArray first = registers(CurrentRecorder().MedImage, 319);
    ASSERT_TRUE(WriteMedFile());
    fillPattern(CurrentRecorder().MedImage, 2);
    ASSERT_TRUE(WriteMedFile());
    // The second write replaces the plain file but leaves the "x" copy with the bytes of the
    // first.
    EXPECT_EQ(ReadFileBytes(med), registers(CurrentRecorder().MedImage, 319));
    EXPECT_EQ(ReadFileBytes(xMed), first);
    // Each written file has its register dump.
    for (const char* dump : {"12T0123.MET", "x12T0123.MET"})
        EXPECT_TRUE(QFile::exists(dir.filePath(dump))) << dump;

    fillPattern(Form2.IoBuffer, 4);
    ASSERT_TRUE(WriteMrdFile());
    for (const char* dump : {"12T0123.MRT", "x12T0123.MRT"})
        EXPECT_TRUE(QFile::exists(dir.filePath(dump))) << dump;
}

TEST_F(MemoryImagesTest, FailedWriteKeepsTheOldFile) {
    CurrentRecorder().RidBase = dir.path() + "/T0123";
    CurrentRecorder().MidBase = dir.path() + "/12T0123";
    fillPattern(CurrentRecorder().RidImage, 1);
    fillPattern(CurrentRecorder().MedImage, 1);
    ASSERT_TRUE(WriteRidFile());
    ASSERT_TRUE(WriteMedFile());
    // Read back from disk, so the later comparison is with the files themselves and not with an
    // image that is about to change.
    const QByteArray oldRid = ReadFileBytes(CurrentRecorder().RidBase + ".RID");
    const QByteArray oldMed = ReadFileBytes(CurrentRecorder().MidBase + ".MED");
    fillPattern(CurrentRecorder().RidImage, 9);
    fillPattern(CurrentRecorder().MedImage, 9);
    {
        // A limit of 16 is far below the 319 bytes of an ID file, so both writes fail. The inner
        // block ends the limit before the files are checked.
        FileSizeLimit limit(16);
        EXPECT_FALSE(WriteRidFile());
        EXPECT_FALSE(WriteMedFile());
    }
    EXPECT_FALSE(MemoryImagesErrorText().isEmpty());
    // The old contents survive in full, so a failed write neither truncates nor partly replaces a
    // file.
    EXPECT_EQ(ReadFileBytes(CurrentRecorder().RidBase + ".RID"), oldRid);
    EXPECT_EQ(ReadFileBytes(CurrentRecorder().MidBase + ".MED"), oldMed);
    // No temporary left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{"12T0123.MED", "12T0123.MET", "T0123.RID", "x12T0123.MED", "x12T0123.MET"}));
}

TEST_F(MemoryImagesTest, XCopiesAndTheirDumpsKeepTheFirstConnect) {
    CurrentRecorder().MidBase = dir.path() + "/12T0123";
    auto path = [this](const char* name) { return dir.filePath(name); };
    fillPattern(CurrentRecorder().MedImage, 1);
    fillPattern(Form2.IoBuffer, 1);
    ASSERT_TRUE(WriteMedFile());
    ASSERT_TRUE(WriteMrdFile());
    const char* xFiles[] = {"x12T0123.MED", "x12T0123.MET", "x12T0123.MRD", "x12T0123.MRT"};
    // Contents of the four "x" files after the first connect, in the order of xFiles so that the
    // index links the two.
    std::vector<QByteArray> first;
    for (const char* name : xFiles)
        first.push_back(ReadFileBytes(path(name)));

    // A later connect with other images refreshes the plain files only.
    fillPattern(CurrentRecorder().MedImage, 2);
    fillPattern(Form2.IoBuffer, 2);
    ASSERT_TRUE(WriteMedFile());
    ASSERT_TRUE(WriteMrdFile());
    EXPECT_EQ(ReadFileBytes(path("12T0123.MRD")), registers(Form2.IoBuffer, 349));
    for (std::size_t i = 0; i < std::size(xFiles); ++i)
        EXPECT_EQ(ReadFileBytes(path(xFiles[i])), first[i]) << xFiles[i];

    // An "x" copy that was there already gets no dump: the dump would describe this connect,
    // not the one the copy holds.
    for (const char* name : xFiles)
        QFile::remove(path(name));
    // Creates just the "x" copy by hand, without its dump, to stand for one from an earlier
    // connect.
    QFile x(path("x12T0123.MED"));
    ASSERT_TRUE(x.open(QIODevice::WriteOnly));
    x.write(registers(CurrentRecorder().MedImage, 319));
    // Closing flushes the bytes, so the copy is complete on disk when WriteMedFile looks for it.
    x.close();
    ASSERT_TRUE(WriteMedFile());
    EXPECT_FALSE(QFile::exists(path("x12T0123.MET")));
}

TEST_F(MemoryImagesTest, FailedMidAndRamWritesKeepTheOldFiles) {
    // The .RID and .MED cases are in FailedWriteKeepsTheOldFile.
    CurrentRecorder().MidBase = dir.path() + "/12T0123";
    // One row per writer: the function, the extension of its file and the image it writes. The
    // image is held by pointer so that the loop can change what the writer sees.
    struct Case {
        bool (*write)();
        const char* ext;
        std::vector<uint8_t>* image;
    };
    for (const Case& c :
         {Case{WriteMidFile, ".MID", &CurrentRecorder().MidImage}, Case{WriteMrdFile, ".MRD", &Form2.IoBuffer}}) {
        // Seed 1 goes into the file that must survive and seed 9 into the write that must fail, so
        // a partly replaced file would differ from the old bytes.
        fillPattern(*c.image, 1);
        ASSERT_TRUE(c.write()) << c.ext;
        const QByteArray old = ReadFileBytes(CurrentRecorder().MidBase + c.ext);
        fillPattern(*c.image, 9);
        {
            // Applies to the failing write only; the next row's first write needs to succeed
            // again.
            FileSizeLimit limit(16);
            EXPECT_FALSE(c.write()) << c.ext;
        }
        EXPECT_EQ(ReadFileBytes(CurrentRecorder().MidBase + c.ext), old) << c.ext;
    }
    // No temporary left behind: the two files, the "x" copy and the two dumps of the RAM image.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{"12T0123.MID", "12T0123.MRD", "12T0123.MRT", "x12T0123.MRD", "x12T0123.MRT"}));
}

} // namespace
