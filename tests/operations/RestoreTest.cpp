// Backup restore against the simulated recorder, the sequence-number dialog's rules and the
// new-constants file: what ends in the recorder, the read-back check, the boxes, the port.
#include "ConnectFixture.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "core/RecorderBase.h"

#include "operations/DefSeqNr.h"
#include "operations/NewRBD.h"
#include "platform/DateTime.h"
#include "support/AllModels.h"
#include "support/RecordingStepWindow.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QString>
#include <cstdint>
#include <vector>

namespace {

using recsim::Fault;
using recsim::FaultKind;
using recsim::Preset;

// Restores a backup to the simulated recorder and checks what ends in its registers, which boxes
// appear and whether the recorder stays online. RunRestoreRecorderBackup takes SettingsImage, gets
// sequence number and battery level from the dialog, writes the image with command 8 and reads it
// back with command 6 to compare. The two later fixtures need no link: one applies the dialog's
// values to the image, the other builds a new image and .RBN file from a text file of constants.
// Logger and images are global, so each fixture sets them up before a test and resets them
// afterwards.
class RestoreTest : public ConnectFixture {
protected:
    void SetUp() override {
        ConnectFixture::SetUp();
        ResetNewRBD();
        RbdfWindow().Set(&window_);
        // A fixed moment, because the restore writes date and time into registers 18 to 23.
        SetNowFunction([] { return EncodeDateTime(2025, 6, 7, 10, 20, 30, 0); });
        // Takes the place of the dialog. It keeps the number that was offered, then enters 300 and
        // 50 % as a user would. dialogOk is read when the dialog is called, so a test can still
        // change it after SetUp.
        SetDefSeqNrDialog([this](TDefSeqNrValues& v) {
            shownSeqNr = v.SeqNr;
            v.SeqNr = 300;
            v.BatteryPercent = 50;
            return dialogOk;
        });
    }
    void TearDown() override {
        // The dialog function holds this fixture's pointer, so it must be gone before the fixture
        // is. The hooks set here are removed before the base class takes down what it set up.
        ResetDefSeqNrDialog();
        ResetNowFunction();
        ResetNewRBD();
        ConnectFixture::TearDown();
    }
    // A connected model-2 recorder and its backup in SettingsImage: its own ID memory with
    // other temperature constants (registers 140..149).
    void ConnectWithBackup() {
        MakeRecorder(Preset::Idle);
        ASSERT_TRUE(Connect());
        // Installed after the connect, so the boxes counted later come from the restore, also when
        // a test calls this once per case.
        presenter = RecordingPresenter::Install();
        CurrentRecorder().SettingsImage = engine->State().rid;
        // Each register gets its own number as value, so a byte that lands in the wrong place is
        // noticed.
        for (int r = 140; r < 150; ++r)
            CurrentRecorder().SettingsImage[static_cast<std::size_t>(r)] = static_cast<uint8_t>(r);
    }
    // The text of a communication fault box: title, hint and state line, parted by carriage
    // returns.
    QString FaultBox(TRecorderComError code, const QString& line) const {
        return ComErrorTitles[code] + QChar(13) + ComErrorHints[code] + QChar(13) + line;
    }

    RecordingStepWindow window_{RbdfWindow()};
    bool dialogOk = true;
    // Stays -1 as long as the dialog has not been called.
    int shownSeqNr = -1;
};

TEST_F(RestoreTest, BackupEndsInTheRecorderAsAFreshlyInitialisedImage) {
    ConnectWithBackup();
    ASSERT_TRUE(RunRestoreRecorderBackup());

    const auto& rid = engine->State().rid;
    const TRec& row = LoggerTypeTable[KvoBrivoNr];
    // The dialog was offered the number in the backup, although 300 came back from it.
    EXPECT_EQ(shownSeqNr, Sequence);
    // 300 = 1 x 256 + 44.
    EXPECT_EQ(rid[43], 44);
    EXPECT_EQ(rid[44], 1);
    // 50 %: v = 32767.5, 17 = trunc(127.998) = 127, 16 = trunc(32767.5 - 32512) = 255.
    EXPECT_EQ(rid[16], 255);
    EXPECT_EQ(rid[17], 127);
    // Day, month, year - 2000, seconds 0, minute, hour.
    const uint8_t now[] = {7, 6, 25, 0, 20, 10};
    for (int r = 18; r <= 23; ++r)
        EXPECT_EQ(rid[r], now[r - 18]) << "register " << r;
    // The backup was copied from a recorder in use, so its state registers must not be restored as
    // they were: 45, 47 and 48 get fixed start values, 49 and 50 those of the model table.
    EXPECT_EQ(rid[45], 1);
    EXPECT_EQ(rid[47], 0);
    EXPECT_EQ(rid[48], 0);
    EXPECT_EQ(rid[49], row.Reg49Value);
    EXPECT_EQ(rid[50], row.Reg50Value);
    EXPECT_EQ(rid[56], 29);
    // Registers count from 1, so a FlagReg of 0 means that the model has none and there is nothing
    // to check.
    if (row.FlagReg > 0) {
        EXPECT_EQ(rid[row.FlagReg], 0);
    }
    EXPECT_EQ(rid[row.StartReg], row.StartValue);
    EXPECT_EQ(rid[145], 145);
    // Dialog values, time and state all change the image, so the checksum has to be worked out
    // after the last of them.
    EXPECT_TRUE(SimCrcValid());
    // The whole ID memory is compared, from register 1, as index 0 is no register. The restore
    // also leaves its changes in SettingsImage, which is why the image still equals the recorder.
    for (std::size_t r = 1; r <= row.RidLength; ++r)
        ASSERT_EQ(rid[r], CurrentRecorder().SettingsImage[r]) << "register " << r;

    EXPECT_EQ(window_.lines.mid(window_.lines.size() - 4),
              (QStringList{"Backup data to recorder..\tOK", "Testing recorder settings:",
                           "  Retrieving RID..\t\tOK", "  Making a compareson test..\tOK"}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].first, "Backup operation");
    // A restore that went well also ends the connection; the empty state line below tells it from
    // the failed ones.
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    EXPECT_TRUE(LastRestoreStateLine().isEmpty());
}

TEST_F(RestoreTest, ByteStoredOtherThanEchoedIsCaughtByTheReadBack) {
    ConnectWithBackup();
    // The recorder echoes the right byte but stores another. The write itself sees no error, so
    // the comparison with the read-back has to find it. Byte 140 of command 8 is reported as
    // register 140.
    Fault f{FaultKind::StoreOther, 8, 1};
    f.byteIndex = 140;
    engine->AddFault(f);

    EXPECT_FALSE(RunRestoreRecorderBackup());

    EXPECT_TRUE(CurrentRecorder().ReadBackCompareFailed);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0],
              std::make_pair(QStringLiteral("Comparison Error"),
                             QStringLiteral("The comparison test failed!\rRegister nr: 140\rPlease try "
                                            "the BACKUP operation again")));
    EXPECT_EQ(LastRestoreStateLine(), "Backup written in part");
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);
}

TEST_F(RestoreTest, SilentReadBackIsNotASuccess) {
    ConnectWithBackup();
    // The connect has already used command 6 once, so the next occurrence, 1 + 1 = 2, is the
    // read-back after the write.
    Fault f{FaultKind::Silence, 6, engine->Occurrences(6) + 1};
    engine->AddFault(f);

    EXPECT_FALSE(RunRestoreRecorderBackup());

    EXPECT_EQ(LastRestoreStateLine(), "Backup written, not verified");
    ASSERT_EQ(Boxes().size(), 1u);
    // The box is built from whatever error the link reported, so the test fixes its form and state
    // line but not the error code.
    EXPECT_EQ(Boxes()[0], std::make_pair(QStringLiteral("Communication Fault!"),
                                         FaultBox(Form2.LastComError, "Backup written, not verified")));
    // The write itself went through.
    EXPECT_EQ(engine->State().rid[43], 44);
}

TEST_F(RestoreTest, WriteFaults) {
    struct Case {
        const char* name;
        Fault fault;
        QString state;
        QString secondBox;
        bool online;
    };
    // Each fault hits the first command 8 after the connect, at the given byte.
    auto f = [](FaultKind kind, int byte) {
        Fault x{kind, 8, 1};
        x.byteIndex = byte;
        return x;
    };
    // A wrong echo at byte 0 stops the restore before any register is written, so one box is
    // enough. At byte 50 a part is already stored, and a second box warns of corrupted parameters.
    // The recorder stays online only after the garbled byte.
    const Case cases[] = {
        {"wrong echo", f(FaultKind::WrongEcho, 0), "Recorder not changed", "", false},
        {"silence at byte 50", f(FaultKind::Silence, 50), "Backup written in part", "Data Write Error",
         false},
        {"garbled byte 50", f(FaultKind::GarbleIn, 50), "Backup written in part", "Data Echo Error", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectWithBackup();
        engine->AddFault(c.fault);
        EXPECT_FALSE(RunRestoreRecorderBackup());
        EXPECT_EQ(LastRestoreStateLine(), c.state);
        const auto boxes = Boxes();
        // An empty secondBox stands for a case with the communication box alone.
        ASSERT_EQ(boxes.size(), c.secondBox.isEmpty() ? 1u : 2u);
        EXPECT_EQ(boxes[0].first, "Communication Fault!");
        EXPECT_TRUE(boxes[0].second.endsWith(c.state));
        if (!c.secondBox.isEmpty()) {
            EXPECT_EQ(
                boxes[1],
                std::make_pair(c.secondBox, QStringLiteral("The parameters in the recorder can be corrupted\r"
                                                           "Please try the BACKUP operation again")));
        }
        EXPECT_EQ(CurrentRecorder().RecorderOnline, c.online);
        // The one occurrence is the read during the connect.
        EXPECT_EQ(engine->Occurrences(6), 1) << "no read-back after a failed write";
    }
}

TEST_F(RestoreTest, CancelledDialogAndIdMismatchWriteNothing) {
    ConnectWithBackup();
    dialogOk = false;
    EXPECT_FALSE(RunRestoreRecorderBackup());
    // Cancelling the dialog ends the restore before command 8 is sent. It brings up no box, yet
    // the recorder goes offline.
    EXPECT_EQ(engine->Occurrences(8), 0);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(CurrentRecorder().RecorderOnline);

    // Another recorder's backup: the question, Cancel, nothing written.
    dialogOk = true;
    // The cancelled restore left the recorder offline, so it connects again. The dialog would now
    // be accepted, so the refusal has to come from the ID question.
    ConnectWithBackup();
    // The backup still holds the connected recorder's own ID; changing the current name is enough
    // to make the two differ.
    CurrentLogger->RecorderName = QStringLiteral("M4321");
    presenter->Script({IDCANCEL});
    EXPECT_FALSE(RunRestoreRecorderBackup());
    EXPECT_EQ(engine->Occurrences(8), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], std::make_pair(QStringLiteral("Recorder ID error"),
                                         QStringLiteral("ID does not match\rContinue restoring backup?")));
}

TEST_F(RestoreTest, OldModel0RecorderWithANewBackupAsksTheGenerationQuestion) {
    UseModels({MoorlinMiniNr}, MoorlinMiniNr);
    Form2.ComBaudRate = 19200;
    recsim::PresetOptions options;
    options.model = 0;
    // 549 is the last serial with the legacy protocol, which the assertion after the connect
    // confirms.
    options.serial = 549;
    MakeRecorder(Preset::Idle, options);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(CurrentRecorder().LegacyProtocol);
    presenter = RecordingPresenter::Install();
    CurrentRecorder().SettingsImage = engine->State().rid;
    // A backup of serial 600 (new generation); the recorder's name follows the backup.
    CurrentRecorder().SettingsImage[4] = 600 & 0xFF;
    // Low byte first: 600 = 2 x 256 + 88, so register 4 gets 88 and register 5 gets 2.
    CurrentRecorder().SettingsImage[5] = 600 >> 8;
    CurrentLogger->RecorderName = TCurrentLogger::MakeRecorderName(MoorlinMiniNr, 600);
    // One answer per box, in order: the first is accepted, and the generation question, which
    // comes second, is cancelled.
    presenter->Script({IDOK, IDCANCEL});
    // Counted before the restore, so that any command 8 sent during the connect does not matter.
    const int writesBefore = engine->Occurrences(8);

    EXPECT_FALSE(RunRestoreRecorderBackup());

    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(
        boxes[1],
        std::make_pair(QStringLiteral("V1 V.S. V2 type errror"),
                       QStringLiteral("If the ID numbers are correct\rcommunication problems will occure\r"
                                      "The RBD-ID/Recorder-ID are New/Old types\rThe RBD-ID sets the "
                                      "communication parameters\rContinue restoring backup?")));
    // The backup's generation now sets the write form: the modern one.
    EXPECT_FALSE(CurrentRecorder().LegacyProtocol);
    EXPECT_EQ(engine->Occurrences(8), writesBefore);
    // Cancelling must also close the port.
    EXPECT_EQ(Form2.ComPort(), nullptr);
}

TEST_F(RestoreTest, OldLayoutModel23TakesItsOwnLengthInMode2) {
    // Firmware 6: the older 200-register ID memory (231 in the new layout). The simulated
    // recorder takes command 8 only as 200 bytes with acknowledged copies (mode 2).
    UseModels({KvoBrivoNr, KvoHeartNr}, KvoHeartNr);
    recsim::PresetOptions options;
    options.model = 23;
    options.firmware = 6;
    MakeRecorder(Preset::Idle, options);
    ASSERT_TRUE(Connect());
    ASSERT_EQ(CurrentLogger->GetRidLength(), 200);
    presenter = RecordingPresenter::Install();
    // A copy taken before the restore, needed below to show that the registers above 200 did not
    // change.
    const std::vector<uint8_t> rid = engine->State().rid;
    // The backup: the recorder's 200 registers; the new layout's 201..231 hold another pattern
    // that must not be sent.
    for (std::size_t r = 1; r < CurrentRecorder().SettingsImage.size(); ++r)
        CurrentRecorder().SettingsImage[r] = r <= 200 ? rid[r] : static_cast<uint8_t>(0xA5);
    // These registers differ from the recorder's own, so a restore that wrote nothing would be
    // noticed.
    for (int r = 140; r < 150; ++r)
        CurrentRecorder().SettingsImage[static_cast<std::size_t>(r)] = static_cast<uint8_t>(r);

    ASSERT_TRUE(RunRestoreRecorderBackup()) << Boxes().size();
    const auto& after = engine->State().rid;
    // Up to register 200 the recorder must hold the backup, above that its former content. A 0xA5
    // up there would mean that too many bytes were sent.
    for (std::size_t r = 1; r < after.size(); ++r)
        ASSERT_EQ(after[r], r <= 200 ? CurrentRecorder().SettingsImage[r] : rid[r]) << "register " << r;
    EXPECT_EQ(after[140], 140);
    // 300 = 1 x 256 + 44.
    EXPECT_EQ(after[43], 44);
    EXPECT_EQ(after[44], 1);
    EXPECT_EQ(Boxes().back().first, "Backup operation");
}

// From the word-interval firmware on the backup goes in mode 1 (single acknowledged copy).
TEST_F(RestoreTest, WordIntervalRecordersTakeTheBackupInMode1) {
    for (const int model : {23, 29}) {
        SCOPED_TRACE(model);
        UseModels({KvoBrivoNr, static_cast<TLoggerType>(model)}, static_cast<TLoggerType>(model));
        recsim::PresetOptions options;
        options.model = model;
        options.firmware = 7;
        MakeRecorder(Preset::Idle, options);
        ASSERT_TRUE(Connect());
        // Makes sure that firmware 7 reaches the limit for both models; below it the case would
        // not test the word-interval form.
        ASSERT_TRUE(FirmwareAtLeast(CurrentLogger->Firmware, LoggerWordIntervalMinFirmware[CurrentLogger->GetLoggerType()]));
        presenter = RecordingPresenter::Install();
        CurrentRecorder().SettingsImage = engine->State().rid;
        for (int r = 140; r < 150; ++r)
            CurrentRecorder().SettingsImage[static_cast<std::size_t>(r)] = static_cast<uint8_t>(r);
        // On failure the text of the last box is printed; the check for an empty list is needed
        // because back() on it is undefined.
        ASSERT_TRUE(RunRestoreRecorderBackup()) << (Boxes().empty() ? std::string() : Boxes().back().second.toStdString());
        EXPECT_EQ(engine->State().rid[145], 145);
        EXPECT_EQ(Boxes().back().first, "Backup operation");
    }
}

// --- The sequence-number dialog's rules ----------------------------------------------------

class DefSeqNrTest : public ::testing::Test {
protected:
    void SetUp() override {
        CreateCurrentLogger(AllModels());
        Use(KvoBrivoNr);
    }
    void TearDown() override {
        ResetCurrentLogger();
        ResetGlobalVariables();
    }
    static void Use(TLoggerType m) {
        CurrentLogger->SetLoggerType(m);
        ResizeMemoryImages(m);
        // A filler that none of the tests expects as a result, so a register still at 0x66 was
        // left alone. The fill comes after the resize, so it covers the model's whole image.
        std::fill(CurrentRecorder().SettingsImage.begin(), CurrentRecorder().SettingsImage.end(), 0x66);
    }
    static TDateTime When() { return EncodeDateTime(2025, 6, 7, 10, 20, 30, 0); }
};

TEST_F(DefSeqNrTest, SequenceNumberAndBatteryEdgeCases) {
    CurrentRecorder().SettingsImage[43] = 0;
    CurrentRecorder().SettingsImage[44] = 0;
    // The start values are read from the image, so 43 and 44 have to be set first: 0 and 0 give
    // sequence number 0. The battery starts at 100 % whatever the image holds.
    TDefSeqNrValues v = DefSeqNrStart();
    EXPECT_EQ(v.SeqNr, 0);
    EXPECT_EQ(v.BatteryPercent, 100);
    EXPECT_FALSE(v.OffersPLimit);
    EXPECT_EQ(DefSeqNrRbdText(v.SeqNr), "Seq. number from RBD file: 0");
    ApplyBackupSeqNrAndBattery(v, When());
    EXPECT_EQ(CurrentRecorder().SettingsImage[43], 0);
    EXPECT_EQ(CurrentRecorder().SettingsImage[44], 0);
    // 100 %: 65535 = 255 x 256 + 255.
    EXPECT_EQ(CurrentRecorder().SettingsImage[16], 255);
    EXPECT_EQ(CurrentRecorder().SettingsImage[17], 255);
    // Model 2 has no pressure-limit reference: 60 keeps the image's value; 59 is its start
    // register and takes the start value.
    EXPECT_EQ(CurrentRecorder().SettingsImage[59], LoggerTypeTable[KvoBrivoNr].StartValue);
    EXPECT_EQ(CurrentRecorder().SettingsImage[60], 0x66);

    // 1 %: v = 655.35, 17 = 2, 16 = trunc(655.35 - 512) = 143.
    v.BatteryPercent = 1;
    v.SeqNr = 300;
    // Applied over the registers of the first call, so old values must be replaced: 16 goes from
    // 255 to 143 and 17 from 255 to 2.
    ApplyBackupSeqNrAndBattery(v, When());
    EXPECT_EQ(CurrentRecorder().SettingsImage[16], 143);
    EXPECT_EQ(CurrentRecorder().SettingsImage[17], 2);
    EXPECT_EQ(CurrentRecorder().SettingsImage[43], 44);
    EXPECT_EQ(CurrentRecorder().SettingsImage[44], 1);
}

TEST_F(DefSeqNrTest, PressureLimitReferenceOfTheLogicModels) {
    struct Case {
        int model;
        // The first of two neighbouring registers for the limit; the place differs from model to
        // model.
        int pair;
    };
    for (const Case c : {Case{9, 324}, Case{10, 654}, Case{14, 334}}) {
        SCOPED_TRACE(c.model);
        // Fills the image again for each model, so the bytes of the case before cannot pass for a
        // result.
        Use(static_cast<TLoggerType>(c.model));
        TDefSeqNrValues v = DefSeqNrStart();
        ASSERT_TRUE(v.OffersPLimit);
        EXPECT_EQ(v.PLimit, 500);
        v.ChangePLRef = true;
        // 4095 = 0x0FFF = 15 x 256 + 255. The high byte comes first here, unlike the sequence
        // number, which has its low byte in 43 and its high byte in 44.
        v.PLimit = 4095;
        ApplyBackupSeqNrAndBattery(v, When());
        EXPECT_EQ(CurrentRecorder().SettingsImage[static_cast<std::size_t>(c.pair)], 0x0F);
        EXPECT_EQ(CurrentRecorder().SettingsImage[static_cast<std::size_t>(c.pair + 1)], 0xFF);
        // The limit goes into 59 and 60 as well as into the model's own pair. In model 2, which
        // has no limit, 59 holds the start value instead.
        EXPECT_EQ(CurrentRecorder().SettingsImage[59], 0x0F);
        EXPECT_EQ(CurrentRecorder().SettingsImage[60], 0xFF);
        EXPECT_EQ(CurrentRecorder().SettingsImage[32], 0);
    }
}

// --- New calibration constants ---------------------------------------------------------------

class NctTest : public ::testing::Test {
protected:
    void SetUp() override {
        presenter = RecordingPresenter::Install();
        CreateCurrentLogger(AllModels());
        CurrentLogger->SetLoggerType(MoorlinMiniNr);
        // The name decides the files: T0600.NCT is read and T0600.RBN is written.
        CurrentLogger->RecorderName = QStringLiteral("T0600");
        ResizeMemoryImages(MoorlinMiniNr);
        // A pattern that makes copied registers recognisable: register 200 gets 600 mod 256 = 88.
        for (std::size_t r = 1; r < CurrentRecorder().RidImage.size(); ++r)
            CurrentRecorder().RidImage[r] = static_cast<uint8_t>(r * 3);
        CurrentRecorder().RidImage[15] = 255; // the calibration number wraps
        // The folder where the NCT file is looked for and the RBN file is written.
        shell.rbdDir = dir.path();
        shell.Register();
        SetNowFunction([] { return EncodeDateTime(2025, 6, 7, 10, 20, 30, 0); });
    }
    void TearDown() override {
        ResetNowFunction();
        ResetShellSeams();
        ResetMessagePresenter();
        ResetCurrentLogger();
        ResetGlobalVariables();
    }
    void WriteNct(const QByteArray& text) { WriteFileBytes(dir.filePath("T0600.NCT"), text); }
    // Gives 1 when the constants were taken over and 0 when they were refused.
    uint8_t Insert() {
        QString scratch;
        return InsertNctConstants(scratch, -1);
    }

    QTemporaryDir dir;
    FakeShell shell;
    std::shared_ptr<RecordingPresenter> presenter;
};

TEST_F(NctTest, ConstantsGoIntoTheImageAndTheRbn) {
    // Six real numbers, then two integers, one per line. The second line has blanks around the
    // number and a decimal comma, and must still be read as -2.5.
    WriteNct("1.0\r\n -2,5 \r\n0\r\n0\r\n0\r\n0\r\n2748\r\n291\r\n");
    ASSERT_EQ(Insert(), 1);
    // 1.0 as an 80-bit extended: mantissa 0x8000000000000000, exponent 0x3FFF.
    const uint8_t one[] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
    // Each real takes ten registers with the lowest byte first: the first one 90 to 99, the second
    // 100 to 109.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(CurrentRecorder().SettingsImage[static_cast<std::size_t>(90 + i)], one[i]) << i;
    // -2.5 = -1.25 x 2^1: mantissa 0xA000000000000000, exponent 0x4000 with the sign bit.
    const uint8_t minus[] = {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(CurrentRecorder().SettingsImage[static_cast<std::size_t>(100 + i)], minus[i]) << i;
    // A = 2748 = 0xABC, B = 291 = 0x123: 85 = 0xBC, 86 = 0xA | 0x1 << 4 = 0x1A, 87 = 0x23.
    EXPECT_EQ(CurrentRecorder().SettingsImage[85], 0xBC);
    EXPECT_EQ(CurrentRecorder().SettingsImage[86], 0x1A);
    EXPECT_EQ(CurrentRecorder().SettingsImage[87], 0x23);
    // One byte holds the calibration number: 255 + 1 = 256 wraps to 0.
    EXPECT_EQ(CurrentRecorder().SettingsImage[15], 0);
    // Registers 12 to 14 take the day, the month and the year less 2000 from the fixed clock.
    EXPECT_EQ(CurrentRecorder().SettingsImage[12], 7);
    EXPECT_EQ(CurrentRecorder().SettingsImage[13], 6);
    EXPECT_EQ(CurrentRecorder().SettingsImage[14], 25);
    // A register that the constants do not touch must come over from RidImage unchanged.
    EXPECT_EQ(CurrentRecorder().SettingsImage[200], CurrentRecorder().RidImage[200]);
    const QByteArray rbn = ReadFileBytes(dir.filePath("T0600.RBN"));
    // The file starts with register 1, so index 0 of the image is skipped, and it has exactly the
    // model's RidLength.
    EXPECT_EQ(rbn, QByteArray(reinterpret_cast<const char*>(CurrentRecorder().SettingsImage.data()) + 1,
                              LoggerTypeTable[MoorlinMiniNr].RidLength));
    EXPECT_EQ(presenter->Calls().back().Caption, "RID + NCT -> RBN");
}

TEST_F(NctTest, BadFilesWriteNothing) {
    struct Case {
        const char* name;
        QByteArray text;
        QString box;
        uint8_t result;
    };
    const QString invalid = "The NCT file is not valid\r" + dir.filePath("T0600.NCT") + "\rLine ";
    // The first case is accepted: missing integers count as 0. In the others the box names the
    // faulty line, counted from 1, so "abc" in third place gives 3. 4095 = 0xFFF is the largest
    // integer that fits, because the two values share the three registers 85 to 87 with 12 bits
    // each.
    const Case cases[] = {
        {"six lines: the pair is 0", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n", "", 1},
        {"not a number", "1\r\n2\r\nabc\r\n4\r\n5\r\n6\r\n1\r\n1\r\n", invalid + "3", 0},
        {"not finite", "1\r\n2\r\n3\r\n4\r\n1e99999\r\n6\r\n1\r\n1\r\n", invalid + "5", 0},
        {"above 4095", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n5000\r\n1\r\n", invalid + "7", 0},
        {"negative", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n1\r\n-1\r\n", invalid + "8", 0},
        {"a real where an integer goes", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n1.5\r\n1\r\n", invalid + "7", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The accepted case writes this file, so without the removal the check that it does not
        // exist would fail in the next one.
        QFile::remove(dir.filePath("T0600.RBN"));
        // A new filler for each case; register 85 still at 0x11 afterwards shows that a refused
        // file changed nothing.
        std::fill(CurrentRecorder().SettingsImage.begin(), CurrentRecorder().SettingsImage.end(), 0x11);
        WriteNct(c.text);
        EXPECT_EQ(Insert(), c.result);
        if (c.result == 1) {
            EXPECT_EQ(CurrentRecorder().SettingsImage[85], 0);
            EXPECT_EQ(CurrentRecorder().SettingsImage[86], 0);
            EXPECT_EQ(CurrentRecorder().SettingsImage[87], 0);
            // An accepted file brings no error box and leaves an RBN file, so the checks below do
            // not apply to it.
            continue;
        }
        EXPECT_EQ(presenter->Calls().back().Caption, "NCT File Error");
        EXPECT_EQ(presenter->Calls().back().Text, c.box);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("T0600.RBN")));
        EXPECT_EQ(CurrentRecorder().SettingsImage[85], 0x11) << "image untouched";
    }
}

TEST_F(NctTest, WrongModelMissingFileAndUnwritableRbn) {
    // The file is valid, so the refusal that follows can come only from the wrong model.
    WriteNct("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n1\r\n1\r\n");
    CurrentLogger->SetLoggerType(KvoBrivoNr);
    EXPECT_EQ(Insert(), 0);
    EXPECT_EQ(presenter->Calls().back().Text,
              "The NCT file can only be used with a " + LoggerTypeTable[MoorlinMiniNr].DisplayName);
    CurrentLogger->SetLoggerType(MoorlinMiniNr);

    QFile::remove(dir.filePath("T0600.NCT"));
    EXPECT_EQ(Insert(), 0);
    EXPECT_EQ(presenter->Calls().back().Text,
              "The NCT file is not found\rPlease put the NCT file in the RBD directory");

    WriteNct("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n1\r\n1\r\n");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("T0600.RBN"))); // a folder in the way
    std::fill(CurrentRecorder().SettingsImage.begin(), CurrentRecorder().SettingsImage.end(), 0x11);
    EXPECT_EQ(Insert(), 0);
    EXPECT_EQ(presenter->Calls().back().Text,
              "The RBN file could not be written\r" + dir.filePath("T0600.RBN"));
    // The constants were valid and only the file could not be written, yet the image must stay as
    // it was: a failed write must not leave new constants in memory.
    EXPECT_EQ(CurrentRecorder().SettingsImage[85], 0x11);
}

} // namespace
