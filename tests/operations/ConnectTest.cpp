// The connect sequence against the simulated recorder, in process on virtual time: progress
// lines, boxes, flags, files, the result and what the recorder holds afterwards.
#include "ConnectFixture.h"
#include "core/ConnectionOptions.h"
#include "core/GlobalVariables.h"
#include "core/RecorderBase.h"

#include "conversion/ConversionSettings.h"
#include "conversion/LinearEstimationSettings.h"
#include "core/Checksums.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "support/UnwritableFolder.h"
#include "recorder/Recorder.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using recsim::CorruptId;
using recsim::Fault;
using recsim::FaultKind;
using recsim::PowerDown;
using recsim::Preset;
using Kind = RecordingF10Window::Event::Kind;

class ConnectTest : public ConnectFixture {
protected:
    // The lines of a connect that completes, up to the reports, for a recorder whose data
    // folder is new; Mid adds the measurement's ID file.
    QStringList CompletedLines(bool mid) const {
        QStringList lines{"Connecting to recorder 1 OK",      "Retrieving recorder EP-ID.. OK",
                          "Confirming type & version",        "Confirming type & version.. OK",
                          "Retrieving recorder RID.. OK",     "Making CRC test..      OK",
                          "Created recorder data-directory:", DataFolder(),
                          "Making the MED file.. OK",         "Retrieving RAM data.. OK",
                          "Making the MRD file.. OK",         "Testing power-down.. OK"};
        if (mid)
            lines << "Making the MID file.. OK";
        lines << "Reading Clk-data      OK"
              << "Making the RID file.. OK"
              << "Making the RIT file.. OK"
              << "Making the RCI file.. OK";
        return lines;
    }

    static QByteArray RegistersOf(const QByteArray& file, int first, int last) {
        return file.mid(first - 1, last - first + 1);
    }

    static QString CommFaultText(TRecorderComError code, const QString& extra = {}) {
        return ComErrorTitles[code] + QChar(13) + ComErrorHints[code] + QChar(13) + extra;
    }
};

// --- The two main paths ---------------------------------------------------------------------

TEST_F(ConnectTest, NewRecorderIsFoundAsleepAndGetsNoSettingsWrite) {
    MakeRecorder(Preset::Idle);
    const auto before = engine->State().rid;

    EXPECT_TRUE(Connect());

    EXPECT_EQ(window.lines, CompletedLines(false));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].first, "Connection OK");
    EXPECT_EQ(Boxes()[0].second, "The recorder is on-line!\rThe recorder was in sleep mode");
    EXPECT_EQ(window.StatusTexts(),
              (std::vector<std::pair<int, QString>>{{1, "Meas.seq.no: 7"}, {2, "On-line"}}));
    EXPECT_EQ(engine->Occurrences(cmdWriteSettingsKvo), 0);
    EXPECT_EQ(engine->Occurrences(cmdWriteRid), 0);
    EXPECT_EQ(engine->State().rid, before);
    EXPECT_FALSE(CurrentRecorder().DataInRecorder);
    EXPECT_FALSE(CurrentRecorder().RecorderWasMeasuring);
    EXPECT_TRUE(CurrentRecorder().NoDataToRetrieve);
    EXPECT_TRUE(CurrentRecorder().RecorderOnline);
    EXPECT_EQ(CurrentLogger->RecorderName, RecorderName());
    EXPECT_EQ(CurrentLogger->SequenceNumber, Sequence);
    EXPECT_EQ(CurrentRecorder().FirmwareText, "14");
    EXPECT_EQ(shell.files.RidFileName, DataFile(RecorderName() + ".RID"));
    EXPECT_EQ(shell.files.MidFileName, DataFile("7" + RecorderName() + ".MID"));
    EXPECT_EQ(shell.files.RbdFileName, shell.rbdDir + "/" + RecorderName() + ".RBD");
    EXPECT_EQ(shell.copyState.FileName, shell.files.MidFileName);
    for (const char* ext : {".RID", ".RIT", ".RCI", ".CAT", ".CLK", ".CCT", ".CCD"})
        EXPECT_TRUE(QFile::exists(DataFile(RecorderName() + ext))) << ext;
    EXPECT_FALSE(QFile::exists(DataFile("7" + RecorderName() + ".MID")));
    // Estimate from the RAM: no power-down, firmware below the word-interval level.
    EXPECT_EQ(estimate.sources, (std::vector<uint8_t>{0}));
    EXPECT_TRUE(RidCompareTest);
}

TEST_F(ConnectTest, MeasuringRecorderIsStoppedAndItsImagesKeepTheMeasuringState) {
    MakeRecorder(Preset::Measuring);

    EXPECT_TRUE(Connect());

    QStringList expected = CompletedLines(true);
    expected << "Updating settings to recorder   OK";
    EXPECT_EQ(window.lines, expected);
    // Cancel is possible only until the recorder has answered.
    std::vector<int> cancel;
    for (const auto& e : window.events)
        if (e.kind == Kind::EnableCancel)
            cancel.push_back(e.value);
    EXPECT_EQ(cancel, (std::vector<int>{1, 0}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].second, "The recorder is on-line!\rThe recorder was in measurement mode\r"
                                 "Number of measurements taken: 1000");
    EXPECT_EQ(window.StatusTexts(),
              (std::vector<std::pair<int, QString>>{{1, "Meas.seq.no: 7"}, {2, "On-line"}}));
    EXPECT_TRUE(CurrentRecorder().DataInRecorder);
    EXPECT_TRUE(CurrentRecorder().RecorderWasMeasuring);
    EXPECT_FALSE(CurrentRecorder().NoDataToRetrieve);
    EXPECT_FALSE(CurrentRecorder().DataAlreadyRetrieved);
    EXPECT_TRUE(ConversionSettings().UseMidIntervals);

    // The saved images hold the measuring state ...
    const QByteArray rid = ReadFileBytes(DataFile(RecorderName() + ".RID"));
    const QByteArray mid = ReadFileBytes(DataFile("7" + RecorderName() + ".MID"));
    ASSERT_EQ(rid.size(), 319);
    ASSERT_EQ(mid.size(), 319);
    EXPECT_EQ(rid[45 - 1], 0);
    EXPECT_EQ(mid[45 - 1], 0);
    // ... while the recorder was told it stopped: one settings write of registers 16..132
    // (117 bytes), state 3, power-down counts cleared, a fresh CRC.
    const auto& sim = engine->State().rid;
    EXPECT_EQ(engine->Occurrences(cmdWriteSettingsKvo), 1);
    EXPECT_EQ(sim[45], 3);
    EXPECT_EQ(sim[57], 0);
    EXPECT_EQ(sim[58], 0);
    EXPECT_EQ(sim[39], 0);
    EXPECT_TRUE(SimCrcValid());
    for (int reg = 16; reg <= 132; ++reg) {
        if (reg == 30 || reg == 31 || reg == 39 || reg == 45 || reg == 57 || reg == 58)
            continue;
        EXPECT_EQ(sim[static_cast<std::size_t>(reg)], static_cast<uint8_t>(rid[reg - 1]))
            << "register " << reg;
    }

    // The next connect finds it stopped and not retrieved.
    presenter = RecordingPresenter::Install();
    window.lines.clear();
    EXPECT_TRUE(Connect());
    EXPECT_FALSE(CurrentRecorder().RecorderWasMeasuring);
    EXPECT_FALSE(CurrentRecorder().NoDataToRetrieve);
    EXPECT_FALSE(CurrentRecorder().DataAlreadyRetrieved);
    EXPECT_EQ(engine->Occurrences(cmdWriteSettingsKvo), 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].second, "The recorder is on-line!\rThe recorder was in sleep mode");
}

TEST_F(ConnectTest, WrongDataEchoOfTheSettingsWriteIsAFaultButTheConnectionStands) {
    MakeRecorder(Preset::Measuring);
    Fault garbled;
    garbled.kind = FaultKind::GarbleIn;
    garbled.command = cmdWriteSettingsKvo;
    garbled.byteIndex = 20;
    engine->AddFault(garbled);

    EXPECT_TRUE(Connect());

    EXPECT_EQ(window.lines.last(), "Updating settings to recorder   Fault");
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].first, "Communication Fault!");
    EXPECT_EQ(Boxes()[1].second, CommFaultText(rceWrongData, "Writing settings to recorder failed"));
    EXPECT_EQ(engine->State().rid[45], 0);
}

TEST_F(ConnectTest, NewRecorderWithFactoryBatteryValueHasItClearedInTheImagesOnly) {
    recsim::PresetOptions options;
    MakeRecorder(Preset::Idle, options);
    // Sequence 0 and the factory battery value 1000.
    engine->State().rid[43] = 0;
    recsim::StoreRidCrc(engine->State().rid, 2, engine->State().firmware);

    EXPECT_TRUE(Connect());

    EXPECT_EQ(CurrentRecorder().RidImage[16], 255);
    EXPECT_EQ(CurrentRecorder().RidImage[17], 255);
    EXPECT_EQ(CurrentRecorder().MidImage[16], 255);
    EXPECT_EQ(engine->State().rid[16], 1000 & 0xFF);
    EXPECT_EQ(engine->State().rid[17], 1000 >> 8);
}

TEST_F(ConnectTest, ServiceTestConnectShowsTheStateBoxOnlyForAMeasuringRecorder) {
    MakeRecorder(Preset::Idle);
    EXPECT_TRUE(Connect(1));
    EXPECT_EQ(Boxes().size(), 0u);

    MakeRecorder(Preset::Measuring);
    EXPECT_TRUE(Connect(1));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].first, "Connection OK");
}

TEST_F(ConnectTest, RecorderSettingsFileMakesItsRetrievalChoicesActive) {
    // Without a settings file: the window's defaults, and the connect's own.
    MakeRecorder(Preset::Idle);
    ConversionSettings().UseSeawaterDensity = false;
    ConversionSettings().PressLinearEstimation.On = true;
    ASSERT_TRUE(Connect());
    EXPECT_EQ(shell.readRecorderIniCalls, 1);
    EXPECT_EQ(shell.readSeqReconNrCalls, 0);
    EXPECT_TRUE(ConversionSettings().UseSeawaterDensity);
    EXPECT_FALSE(ConversionSettings().PressLinearEstimation.On);
    EXPECT_FALSE(ConversionSettings().UseUserGravity);

    // With one: its retrieval-time choice of the pressure estimation becomes the switch.
    IniFile ini(TypeDataDir + "/" + RecorderName() + ".INI");
    ini.WriteString("Measurments", "OCRLinCalcAtRetrieve", "1");
    ini.WriteString("Measurments", "LightOCRLinCalcAtRetrieve", "1");
    ASSERT_TRUE(ini.UpdateFile());
    ConversionSettings().PressureDrift.On = true;
    ASSERT_TRUE(Connect());
    EXPECT_EQ(shell.readRecorderIniCalls, 2);
    EXPECT_EQ(shell.readSeqReconNrCalls, 1);
    EXPECT_TRUE(ConversionSettings().PressLinearEstimation.On);
    EXPECT_TRUE(CurrentRecorder().RetrieveSwitches.LightLinearEstimation);
    EXPECT_FALSE(CurrentRecorder().RetrieveSwitches.Adjust3D);
    EXPECT_FALSE(ConversionSettings().PressureDrift.On);
}

// --- Type and identity -------------------------------------------------------------------------

TEST_F(ConnectTest, TypeCodesOfOtherOrUnknownModels) {
    const QString edition = EditionName(2);
    struct Case {
        const char* name;
        uint8_t idCode;
        uint8_t confirmCode;
        int answer;
        bool success;
        QString caption;
        QString text;
        QString lastLine;
    };
    const Case cases[] = {
        {"unknown code, Yes", 99, 61, IDYES, true, "EP-type error",
         "The recorder is an unknown type!\rContinue anyway?", "Making the RCI file.. OK"},
        {"unknown code, No", 99, 61, IDNO, false, "EP-type error",
         "The recorder is an unknown type!\rContinue anyway?", "Testing recorder EP-ID for type.. Fault"},
        {"code of a refused model", 71, 61, IDOK, false, "EP-type error", "The recorder is not supported",
         "Testing recorder EP-ID for type.. Fault"},
        {"confirm code of another model", 61, 63, IDOK, false, "Recorder type error",
         "The recorder is a type " + LoggerTypeTable[KvoBrivoRNr].DisplayName +
             " version 14\r\rTerminating connection!",
         "Confirming type & version.. Fault"},
        {"confirm code of no model", 61, 99, IDOK, false, "Recorder type error",
         "The recorder is a type Unknown type version 14\rConsider checking for " + edition +
             " updates\rTerminating connection!",
         "Confirming type & version.. Fault"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetConnect();
        SetF10Window(&window);
        window.lines.clear();
        window.events.clear();
        presenter = RecordingPresenter::Install();
        presenter->Script({c.answer});
        recsim::VariantOptions variant;
        variant.idCode = c.idCode;
        variant.confirmCode = c.confirmCode;
        MakeRecorder(Preset::Idle, {}, variant);

        EXPECT_EQ(Connect(), c.success);

        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes()[0].first, c.caption);
        EXPECT_EQ(Boxes()[0].second, c.text);
        EXPECT_EQ(window.lines.last(), c.lastLine);
        if (!c.success) {
            // Refused without the communication fault box; the box keeps its power.
            EXPECT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(window.StatusTexts(), (std::vector<std::pair<int, QString>>{{2, ""}}));
            EXPECT_FALSE(CurrentRecorder().RecorderOnline);
            EXPECT_TRUE(Form2.PortPowered);
        }
    }
}

TEST_F(ConnectTest, AcceptedTypeChangeRestartsOnceInTheSameWindow) {
    // An edition that allows models 2 and 3; the recorder identifies as a model 3.
    UseModels({KvoBrivoNr, KvoBrivoRNr}, KvoBrivoNr);
    recsim::VariantOptions variant;
    variant.idCode = LoggerEpIdCodesA[KvoBrivoRNr];
    MakeRecorder(Preset::Idle, {}, variant);
    shell.onTypeChange = [this](TLoggerType model) {
        // What the main window does, and the recorder now confirms as the new type.
        CurrentLogger->SetLoggerType(model);
        CurrentLogger->Firmware = LoggerFirmwareWithoutRecorder(model);
        ResizeMemoryImages(model);
        SizeIoBuffer(model);
        CloseComPort();
        engine->State().confirmCode = LoggerEpIdCodesA[model];
    };
    presenter->Script({IDYES});

    EXPECT_TRUE(Connect());

    EXPECT_EQ(shell.typeChanges, (std::vector<TLoggerType>{KvoBrivoRNr}));
    EXPECT_EQ(CurrentLogger->GetLoggerType(), KvoBrivoRNr);
    ASSERT_GE(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].first, "EP-type error");
    EXPECT_EQ(Boxes()[0].second, "The recorder is not of the active type\rChange recorder type to " +
                                     LoggerTypeTable[KvoBrivoRNr].DisplayName + "?");
    EXPECT_EQ(Boxes().back().first, "Connection OK");
    // Both runs in the window, one after the other.
    const int fault = static_cast<int>(window.lines.indexOf("Testing recorder EP-ID for type.. Fault"));
    ASSERT_GE(fault, 0);
    EXPECT_EQ(window.lines.mid(fault + 1, 2),
              (QStringList{"Connecting to recorder 1 OK", "Retrieving recorder EP-ID.. OK"}));
    EXPECT_EQ(window.lines.count("Connecting to recorder 1 OK"), 2);
    // The restart kept the port and rate the first run found.
    EXPECT_EQ(Form2.ComPortNumber, "ttyS0");
}

TEST_F(ConnectTest, Model0LegacyAndNormalIdentities) {
    struct Case {
        uint16_t serial;
        uint8_t firmware;
        bool success;
        bool legacy;
        bool confirmLine;
        QString firmwareText;
    };
    const Case cases[] = {
        {549, 14, true, true, false, "7"},  // read without acknowledge, taken as firmware 7
        {550, 14, true, false, true, "14"}, // the normal forms
        {550, 7, false, false, true, "7"},  // a model-0 confirm with firmware 7 is a type error
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        ResetConnect();
        SetF10Window(&window);
        window.lines.clear();
        presenter = RecordingPresenter::Install();
        UseModels({MoorlinMiniNr}, MoorlinMiniNr);
        Form2.ComBaudRate = 19200;
        recsim::PresetOptions options;
        options.model = 0;
        options.serial = c.serial;
        options.firmware = c.firmware;
        MakeRecorder(Preset::Measuring, options);

        EXPECT_EQ(Connect(), c.success);

        EXPECT_EQ(CurrentRecorder().LegacyProtocol, c.legacy);
        EXPECT_EQ(CurrentRecorder().FirmwareText, c.firmwareText);
        if (c.success) {
            EXPECT_EQ(window.lines.contains("Confirming type & version"), c.confirmLine);
            // Measuring, yet the legacy recorder gets no settings update.
            EXPECT_EQ(window.lines.contains("Updating settings to recorder   OK"), !c.legacy);
            EXPECT_EQ(engine->State().rid[45], c.legacy ? 0 : 3);
        } else {
            EXPECT_EQ(window.lines.last(), "Confirming type & version.. Fault");
            ASSERT_FALSE(Boxes().empty());
            EXPECT_EQ(Boxes()[0].first, "Recorder type error");
        }
    }
}

TEST_F(ConnectTest, FirmwareNewerThanKnownShowsTheNoticeAndCompletes) {
    recsim::PresetOptions options;
    options.firmware = static_cast<uint8_t>(LoggerMaxKnownFirmware[KvoBrivoNr] + 1);
    MakeRecorder(Preset::Idle, options);

    EXPECT_TRUE(Connect());

    const QString edition = EditionName(2);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].first, "Please update " + edition);
    EXPECT_EQ(Boxes()[0].second, "This recorder version " + QString::number(*options.firmware) +
                                     " is not recognized by " + edition + ".\r" +
                                     "Some new functions may not be supported by this version of " + edition);
    EXPECT_EQ(Boxes()[1].first, "Connection OK");
}

// --- ID memory ---------------------------------------------------------------------------------

TEST_F(ConnectTest, CorruptedIdMemory) {
    struct Case {
        const char* name;
        CorruptId corrupt;
        bool crcTest;
        bool success;
        QStringList crcLines;
        int idReads;
    };
    const Case cases[] = {
        {"equal reads go on",
         CorruptId::ReadsEqual,
         true,
         true,
         {"Making CRC test..      Fault", "Retrieving recorder RID 2.. OK", "Making CRC test 2..      Fault",
          "Making RID comparison:  OK"},
         2},
        {"differing reads end it",
         CorruptId::ReadsDiffer,
         true,
         false,
         {"Making CRC test..      Fault", "Retrieving recorder RID 2.. OK", "Making CRC test 2..      Fault",
          "Making RID comparison:  Fault"},
         2},
        {"no CRC test reads once", CorruptId::ReadsDiffer, false, true, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetConnect();
        SetF10Window(&window);
        window.lines.clear();
        window.events.clear();
        presenter = RecordingPresenter::Install();
        RidCrcTest = c.crcTest;
        QDir(DataFolder()).removeRecursively();
        recsim::VariantOptions variant;
        variant.corruptId = c.corrupt;
        MakeRecorder(Preset::Idle, {}, variant);

        EXPECT_EQ(Connect(), c.success);

        EXPECT_EQ(engine->Occurrences(cmdReadRid), c.idReads);
        const int first = static_cast<int>(window.lines.indexOf("Retrieving recorder RID.. OK"));
        ASSERT_GE(first, 0);
        EXPECT_EQ(window.lines.mid(first + 1, static_cast<int>(c.crcLines.size())), c.crcLines);
        EXPECT_EQ(CurrentRecorder().CrcFailButReadsEqual, c.success && c.crcTest);
        if (!c.success) {
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Boxes()[0].first, "CRC error");
            EXPECT_EQ(Boxes()[0].second, "The CRC test and 2xRID compare failed!\rPlease try again");
            EXPECT_EQ(window.StatusTexts(), (std::vector<std::pair<int, QString>>{{2, "PowOn"}}));
            EXPECT_FALSE(QFile::exists(DataFile(RecorderName() + ".RID")));
        }
    }
}

TEST_F(ConnectTest, VersionFixUpWritesAVerifiedIdMemoryOnly) {
    // Register 9 says 13 while the recorder reports 14.
    auto olderVersion = [this](CorruptId corrupt) {
        recsim::VariantOptions variant;
        variant.corruptId = corrupt;
        MakeRecorder(Preset::Idle);
        engine->State().rid[9] = 13;
        recsim::StoreRidCrc(engine->State().rid, 2, 14);
        if (corrupt != CorruptId::None)
            engine->State().rid[recsim::kCorruptRegister] ^= 0x5A;
    };

    olderVersion(CorruptId::None);
    EXPECT_TRUE(Connect());
    EXPECT_EQ(engine->Occurrences(cmdWriteRid), 1);
    EXPECT_TRUE(window.lines.contains("New Version to eeprom... OK"));
    EXPECT_EQ(engine->State().rid[9], 14);
    EXPECT_TRUE(SimCrcValid());

    // The CRC test failed although both reads agreed: the images are fixed, the recorder
    // is left as it is.
    ResetConnect();
    SetF10Window(&window);
    window.lines.clear();
    olderVersion(CorruptId::ReadsEqual);
    const auto before = engine->State().rid;
    EXPECT_TRUE(Connect());
    EXPECT_EQ(engine->Occurrences(cmdWriteRid), 0);
    EXPECT_EQ(engine->State().rid, before);
    EXPECT_FALSE(window.lines.contains("New Version to eeprom"));
    EXPECT_EQ(CurrentRecorder().RidImage[9], 14);
    EXPECT_TRUE(EventLogLines().filter("New Version to eeprom skipped: CRC test failed").size() == 1);
    const QByteArray rit = ReadFileBytes(DataFile(RecorderName() + ".RIT"));
    EXPECT_TRUE(
        rit.contains("\r\n\tCRC test on RID          : Enabled\r\n\tCRC fault, passed on compare 2xRID\r\n"));
}

TEST_F(ConnectTest, Model3StillSaying61IsRepairedBeforeTheRealRead) {
    UseModels({KvoBrivoRNr}, KvoBrivoRNr);
    Form2.ComBaudRate = 2400;
    recsim::PresetOptions options;
    options.model = 3;
    recsim::VariantOptions variant;
    variant.model3Repair = true;
    MakeRecorder(Preset::Idle, options, variant);
    ASSERT_EQ(engine->State().rid[2], 61);

    EXPECT_TRUE(Connect());

    const int read = static_cast<int>(window.lines.indexOf("Retrieving recorder RID.. OK"));
    ASSERT_GE(read, 0);
    EXPECT_EQ(window.lines.mid(read + 1, 3),
              (QStringList{"------- Checking RID  --------", "Retrieving recorder X-RID.. OK",
                           "Making CRC test..      OK"}));
    // Rewritten as 63 with firmware 1, then the version written back: two writes of the ID
    // memory, three reads of it.
    EXPECT_EQ(engine->Occurrences(cmdWriteRid), 2);
    EXPECT_EQ(engine->Occurrences(cmdReadRid), 3);
    EXPECT_EQ(engine->State().rid[2], 63);
    EXPECT_EQ(engine->State().rid[9], 14);
    EXPECT_TRUE(SimCrcValid());
    EXPECT_TRUE(window.lines.contains("New Version to eeprom... OK"));
    EXPECT_TRUE(CurrentRecorder().Type2NewBoard);
}

// --- No answer, cut answers, cancel -------------------------------------------------------------

TEST_F(ConnectTest, SilentRecorderTriesBothRatesThreeTimesThenFails) {
    MakeRecorder(Preset::Silent);
    CurrentRecorder().ConnectionTimeText = "earlier";

    EXPECT_FALSE(Connect());

    EXPECT_EQ(window.lines, QStringList{"Connecting to recorder 3 Fault"});
    std::vector<QString> attempts;
    for (const auto& e : window.events)
        if (e.kind == Kind::ReplaceLastLine)
            attempts.push_back(e.text);
    EXPECT_EQ(attempts, (std::vector<QString>{"Connecting to recorder 1", "Connecting to recorder 2",
                                              "Connecting to recorder 3", "Connecting to recorder 3 Fault"}));
    // Each attempt tries the rate in use, then the other one.
    EXPECT_EQ(openedBauds, (std::vector<int32_t>{4800, 2400, 2400, 4800, 4800, 2400}));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].first, "Communication Fault!");
    EXPECT_EQ(Boxes()[0].second, CommFaultText(rceEchoTimeout));
    EXPECT_EQ(window.StatusTexts(), (std::vector<std::pair<int, QString>>{{2, "PowOn"}}));
    EXPECT_EQ(CurrentRecorder().ConnectionTimeText, "earlier");
}

TEST_F(ConnectTest, SilentModel0RecorderAlsoTries38400WhileAnotherAttemptFollows) {
    UseModels({MoorlinMiniNr}, MoorlinMiniNr);
    Form2.ComBaudRate = 19200;
    recsim::PresetOptions options;
    options.model = 0;
    MakeRecorder(Preset::Silent, options);

    EXPECT_FALSE(Connect());

    // Attempt 1: 19200, the other rate 9600, then 38400; attempt 2 starts at 38400, which is
    // not the model's rate, so the other one is 19200; attempt 3 has no 38400 after it.
    EXPECT_EQ(openedBauds, (std::vector<int32_t>{19200, 9600, 38400, 38400, 19200, 38400, 38400, 19200}));
    EXPECT_EQ(window.lines, QStringList{"Connecting to recorder 3 Fault"});
    // Not a box recorder: the port is closed and panel 2 cleared.
    EXPECT_EQ(window.StatusTexts(), (std::vector<std::pair<int, QString>>{{2, ""}}));
    EXPECT_EQ(Form2.ComPort(), nullptr);
}

TEST_F(ConnectTest, CutRepliesEndTheConnectAndKeepTheEarlierFiles) {
    // A first connect leaves the recorder's files.
    MakeRecorder(Preset::Measuring);
    ASSERT_TRUE(Connect());
    const QStringList names{RecorderName() + ".RID", RecorderName() + ".RIT", RecorderName() + ".RCI",
                            RecorderName() + ".CAT"};
    std::vector<QByteArray> files;
    for (const QString& n : names)
        files.push_back(ReadFileBytes(DataFile(n)));
    const QString firstTime = CurrentRecorder().ConnectionTimeText;

    struct Case {
        const char* name;
        uint8_t command;
        int byte;
        QString faultLine;
    };
    const Case cases[] = {
        {"ID memory", cmdReadRid, 50, "Retrieving recorder RID.. Fault"},
        {"RAM", cmdReadRam, 100, "Retrieving RAM data.. Fault"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock->clock().Advance(60'000);
        presenter = RecordingPresenter::Install();
        window.lines.clear();
        window.events.clear();
        MakeRecorder(Preset::Measuring);
        Fault cut;
        cut.kind = FaultKind::Disconnect;
        cut.command = c.command;
        cut.byteIndex = c.byte;
        engine->AddFault(cut);
        const auto before = engine->State().rid;

        EXPECT_FALSE(Connect());

        EXPECT_EQ(window.lines.last(), c.faultLine);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].first, "Communication Fault!");
        EXPECT_EQ(window.StatusTexts().back(), (std::pair<int, QString>{2, "PowOn"}));
        EXPECT_EQ(CurrentRecorder().ConnectionTimeText, firstTime);
        EXPECT_EQ(engine->State().rid, before);
        for (qsizetype i = 0; i < names.size(); ++i)
            EXPECT_EQ(ReadFileBytes(DataFile(names[i])), files[static_cast<std::size_t>(i)])
                << qPrintable(names[i]);
    }
}

TEST_F(ConnectTest, DisconnectDuringTheSettingsWriteStillCompletesTheConnect) {
    MakeRecorder(Preset::Measuring);
    Fault cut;
    cut.kind = FaultKind::Disconnect;
    cut.command = cmdWriteSettingsKvo;
    cut.byteIndex = 30;
    engine->AddFault(cut);

    EXPECT_TRUE(Connect());

    EXPECT_EQ(window.lines.last(), "Updating settings to recorder   Fault");
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].first, "Communication Fault!");
    EXPECT_TRUE(Boxes()[1].second.endsWith("\rWriting settings to recorder failed"));
    EXPECT_TRUE(QFile::exists(DataFile(RecorderName() + ".RIT")));
}

TEST_F(ConnectTest, CancelDuringTheAttemptsEndsQuietlyWithResultThree) {
    MakeRecorder(Preset::Silent);
    window.onEvent = [](const RecordingF10Window::Event& e) {
        if (e.kind == Kind::ReplaceLastLine && e.text == "Connecting to recorder 2")
            Delay.Abort();
    };
    TConnectParams params;

    ConnectThreadProc(params);

    EXPECT_EQ(params.Success, 0);
    EXPECT_EQ(window.modalResult, 3);
    EXPECT_EQ(window.lines, QStringList{"Connecting to recorder 2"});
    EXPECT_EQ(Boxes().size(), 0u);
    EXPECT_FALSE(Delay.Aborted());
    // The recorder was never written to.
    EXPECT_EQ(engine->Occurrences(cmdWriteSettingsKvo), 0);
}

// --- Power-down ---------------------------------------------------------------------------------

TEST_F(ConnectTest, PowerDownLinesAndBox) {
    struct Case {
        PowerDown where;
        QString line;
    };
    const Case cases[] = {
        {PowerDown::Register57, "Testing for power-down.. fault"},
        {PowerDown::RamByte57, "Testing for power-down.. fault"},
        {PowerDown::Register39, "Testing for power-down.. fault <--RAM detec."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString() + " " + std::to_string(static_cast<int>(c.where)));
        ResetConnect();
        SetF10Window(&window);
        window.lines.clear();
        presenter = RecordingPresenter::Install();
        recsim::VariantOptions variant;
        variant.powerDown = c.where;
        MakeRecorder(Preset::Measuring, {}, variant);

        EXPECT_TRUE(Connect());

        EXPECT_TRUE(window.lines.contains(c.line));
        EXPECT_TRUE(CurrentRecorder().PowerDownRegistered);
        // The estimate then works from the ID memory.
        EXPECT_EQ(estimate.sources.back(), 1);
        ASSERT_EQ(Boxes().size(), 2u);
        EXPECT_EQ(Boxes()[0].first, "Power down fault");
        EXPECT_EQ(Boxes()[0].second,
                  "A power down was registered by the recorder\rThis can be caused by an expired "
                  "battery\ror a circuitry failure in the recorder\rConnection was OK and the "
                  "recorder is on-line\r");
        EXPECT_EQ(Boxes()[1].first, "Connection OK");
        // The count takes the data address the ID memory kept.
        EXPECT_EQ(CurrentRecorder().MemoryUsedBytes, recsim::kMeasuringBytes);
    }
}

TEST_F(ConnectTest, PendingValueCountsAsMeasurementsTakenOfATemperatureVariant) {
    // The -T variant (register 1 = 16 above firmware 10) measuring, nothing in memory yet,
    // one measurement still in RAM.
    recsim::PresetOptions options;
    options.memoryBytes = 0;
    recsim::VariantOptions variant;
    variant.pending = true;
    MakeRecorder(Preset::Measuring, options, variant);
    engine->State().rid[1] = 16;
    recsim::StoreRidCrc(engine->State().rid, 2, engine->State().firmware);

    EXPECT_TRUE(Connect());

    EXPECT_FALSE(CurrentRecorder().DataInRecorder);
    EXPECT_TRUE(CurrentRecorder().PendingValid1);
    EXPECT_EQ(CurrentRecorder().PendingValue1, 1234);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].second, "The recorder is on-line!\rThe recorder was in measurement mode\r"
                                 "Number of measurements taken: 1000");
}

// --- Files that cannot be written ----------------------------------------------------------------

// A recorder whose memory images cannot be saved is not connected: the first image step marks
// its fault, the box names the folder, the file when the folder stands, and the system's
// reason, nothing is written to the recorder (not even a version fix-up that is due), and it is
// left as a failed connect leaves it. The folder either cannot be created (it would lie below a
// file, or in a read-only folder, or a link to nothing or a FIFO is in its place) or cannot be
// written. A folder that cannot be created is the reason, not the image's "no such file" that
// follows from it, and nothing is made where a link in its place leads.
TEST_F(ConnectTest, DataFolderThatCannotTakeTheImagesEndsTheConnectBeforeTheRecorderIsChanged) {
    const char* blocked = "a folder below a file";
    const char* readOnlyRoot = "a folder in a read-only folder";
    const char* readOnly = "a read-only folder";
    const char* danglingLink = "a link to nothing in the folder's place";
    const char* fifo = "a FIFO in the folder's place";
    const QString notCreated = "The folder could not be created: ";
    const QString nowhere = dir.path() + "/nowhere";
    for (const char* c : {blocked, readOnlyRoot, readOnly, danglingLink, fifo}) {
        SCOPED_TRACE(c);
        TearDown();
        SetUp();
        window.lines.clear();
        window.events.clear();
        std::unique_ptr<TUnwritableFolder> unwritable;
        QString reason;    // the box's and the terminating log line's
        QString medReason; // the MED file's own
        QString boxFile;   // the file the box names before the reason, in a folder that stands
        if (c == blocked) {
            WriteFileBytes(dir.path() + "/blocked", QByteArray("x"));
            TypeDataDir = dir.path() + "/blocked";
            medReason = QString::fromLocal8Bit(std::strerror(ENOTDIR));
            reason = notCreated + medReason;
        } else if (c == readOnlyRoot) {
            ASSERT_TRUE(QDir().mkpath(TypeDataDir));
            unwritable = std::make_unique<TUnwritableFolder>(TypeDataDir, TUnwritableFolder::Kind::ReadOnly);
            SCOPED_TRACE(unwritable->How().toStdString());
            medReason = QString::fromLocal8Bit(std::strerror(ENOENT));
            reason = notCreated + unwritable->Reason();
            // A file-size limit lets the folder be made; the image's write fails then.
            if (unwritable->Errno() == EFBIG) {
                reason = medReason = unwritable->Reason();
                boxFile = "7" + RecorderName() + ".MED: ";
            }
        } else if (c == danglingLink || c == fifo) {
            ASSERT_TRUE(QDir().mkpath(TypeDataDir));
            // The folder and the log lines of an earlier case go.
            if (QFileInfo(DataFolder()).isSymLink() || !QFileInfo(DataFolder()).isDir())
                QFile::remove(DataFolder());
            ASSERT_TRUE(QDir(DataFolder()).removeRecursively());
            QFile::remove(EventLog::LogFileName());
            const QByteArray at = QFile::encodeName(DataFolder());
            if (c == danglingLink) {
                ASSERT_EQ(::symlink(QFile::encodeName(nowhere).constData(), at.constData()), 0);
                medReason = QString::fromLocal8Bit(std::strerror(ENOENT));
                reason = notCreated + "it is a symbolic link";
            } else {
                ASSERT_EQ(::mkfifo(at.constData(), 0600), 0);
                medReason = QString::fromLocal8Bit(std::strerror(ENOTDIR));
                reason = notCreated + "it is a FIFO (named pipe)";
            }
        } else {
            ASSERT_TRUE(QDir().mkpath(DataFolder()));
            unwritable = std::make_unique<TUnwritableFolder>(DataFolder(), TUnwritableFolder::Kind::ReadOnly);
            SCOPED_TRACE(unwritable->How().toStdString());
            reason = medReason = unwritable->Reason();
            boxFile = "7" + RecorderName() + ".MED: ";
        }
        MakeRecorder(Preset::Measuring);
        // The recorder's version differs from its ID memory's: a fix-up write would be due.
        engine->State().rid[9] = 13;
        recsim::StoreRidCrc(engine->State().rid, 2, 14);
        const recsim::RecorderState before = engine->State();
        CurrentRecorder().ConnectionTimeText = "earlier";

        EXPECT_FALSE(Connect());
        if (unwritable)
            unwritable->Release();

        EXPECT_EQ(window.lines.last().toStdString(), "Making the MED file.. Fault");
        EXPECT_FALSE(window.lines.contains("Retrieving RAM data.. OK"));
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].first, "File creation error");
        EXPECT_EQ(Boxes()[0].second.toStdString(),
                  ("The recorder's memory images could not be saved in\r" + DataFolder() + "\r" + boxFile +
                   reason + "\rCheck the path definition\rTerminating connection!")
                      .toStdString());
        EXPECT_EQ(presenter->Calls()[0].Flags & ~MB_SETFOREGROUND, MB_OK | MB_ICONERROR);
        // Nothing went to the recorder: no write command, its memories as they were.
        for (uint8_t cmd : {cmdWriteRid, cmdWriteVersion, cmdUpdateSettings, cmdWriteSettingsKvo})
            EXPECT_EQ(engine->Occurrences(cmd), 0) << int(cmd);
        EXPECT_EQ(engine->State().rid, before.rid);
        EXPECT_EQ(engine->State().ram, before.ram);
        EXPECT_EQ(engine->State().memory, before.memory);
        // Off-line as after any failed connect: the box keeps its power, the port is released.
        EXPECT_FALSE(CurrentRecorder().RecorderOnline);
        EXPECT_EQ(window.StatusTexts(), (std::vector<std::pair<int, QString>>{{2, "PowOn"}}));
        EXPECT_EQ(CurrentRecorder().ConnectionTimeText, "earlier");
        EXPECT_FALSE(QFileInfo::exists(nowhere));
        // Under a file-size limit the log could not take its lines either.
        if (unwritable && unwritable->Errno() == EFBIG)
            continue;
        const QStringList log = EventLogLines();
        EXPECT_EQ(
            log.filter("Making the MED file.. Fault " + DataFile("7" + RecorderName() + ".MED") + ": " + medReason)
                .size(),
            1);
        EXPECT_EQ(log.filter("Connection terminated: the memory images could not be saved in " + DataFolder() +
                             ": " + reason)
                      .size(),
                  1);
    }
}

// A recorder's folder kept elsewhere through a link is an ordinary set-up: the connect takes it
// as it is, and the recorder's files go where it leads.
TEST_F(ConnectTest, ARecorderFolderKeptElsewhereThroughALinkIsTakenAsItIs) {
    const QString elsewhere = dir.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(TypeDataDir));
    ASSERT_TRUE(QFile::link(elsewhere, DataFolder()));
    MakeRecorder(Preset::Idle);

    EXPECT_TRUE(Connect());

    QStringList lines = CompletedLines(false);
    lines.removeAll("Created recorder data-directory:");
    lines.removeAll(DataFolder());
    EXPECT_EQ(window.lines, lines);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].first, "Connection OK");
    EXPECT_TRUE(QFileInfo(DataFolder()).isSymLink());
    for (const char* ext : {".RID", ".RIT", ".CLK"})
        EXPECT_TRUE(QFileInfo(elsewhere + "/" + RecorderName() + ext).isFile()) << ext;
}

// An image whose sync fails is not saved: the connect ends as for any image that cannot be
// saved, the earlier file stays byte for byte with no temporary beside it, and the box names
// the file and the system's reason. Nothing went to the recorder.
TEST_F(ConnectTest, AnImageWhoseSyncFailsKeepsTheEarlierFileAndTheBoxNamesItWithTheReason) {
    struct SyncHookReset {
        ~SyncHookReset() { SetSyncFaultHook({}); }
    } reset;
    const QString reason = QString::fromLocal8Bit(std::strerror(EIO));
    for (const QString& name : {"7" + RecorderName() + ".MED", RecorderName() + ".RID"}) {
        SCOPED_TRACE(name.toStdString());
        TearDown();
        SetUp();
        window.lines.clear();
        ASSERT_TRUE(QDir().mkpath(DataFolder()));
        WriteFileBytes(DataFile(name), "the earlier image");
        SetSyncFaultHook(
            [name](const QString& Path) { return QFileInfo(Path).fileName() == name ? EIO : 0; });
        MakeRecorder(Preset::Measuring);
        const recsim::RecorderState before = engine->State();

        EXPECT_FALSE(Connect());

        EXPECT_EQ(window.lines.last(), "Making the " + name.right(3) + " file.. Fault");
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].first, "File creation error");
        EXPECT_EQ(Boxes()[0].second.toStdString(),
                  ("The recorder's memory images could not be saved in\r" + DataFolder() + "\r" + name +
                   ": " + reason + "\rCheck the path definition\rTerminating connection!")
                      .toStdString());
        EXPECT_EQ(ReadFileBytes(DataFile(name)), QByteArray("the earlier image"));
        EXPECT_TRUE(QDir(DataFolder()).entryList({"*.~tmp*"}, QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_EQ(
            EventLogLines()
                .filter("Making the " + name.right(3) + " file.. Fault " + DataFile(name) + ": " + reason)
                .size(),
            1);
        EXPECT_EQ(engine->State().rid, before.rid);
        EXPECT_FALSE(CurrentRecorder().RecorderOnline);
    }
}

// A connect killed while it saved the recorder's own files left their temporaries beside
// them; the next connect takes those away, and nothing else.
TEST_F(ConnectTest, NextConnectRemovesTheTemporariesAKilledConnectLeftOfTheRecordersFiles) {
    MakeRecorder(Preset::Idle);
    ASSERT_TRUE(QDir().mkpath(DataFolder()));
    const QStringList recorderFiles{".CLK", ".CCT", ".CCD", ".RID", ".RIT", ".RCI", ".CAT"};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Each save open and written, none committed, when the process ends.
        std::vector<std::unique_ptr<TAtomicFile>> saves;
        int left = 0;
        for (const QString& ext : recorderFiles) {
            auto& f = *saves.emplace_back(std::make_unique<TAtomicFile>(DataFile(RecorderName() + ext)));
            if (f.open() && f.file().write("half written") > 0)
                ++left;
        }
        _exit(left == recorderFiles.size() ? 42 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 42);
    const QStringList killed = QDir(DataFolder()).entryList({"*.~tmp*"}, QDir::Files);
    ASSERT_EQ(killed.size(), recorderFiles.size());

    // Not a temporary of a save, and a link named like one: they stay, as does the link's file.
    // A killed save's temporary of another file goes too, at the run's first save in the folder.
    const QString outside = dir.filePath("outside.txt");
    WriteFileBytes(outside, "not ours");
    ASSERT_TRUE(QFile::link(outside, DataFile(RecorderName() + ".RID.~tmpLinked")));
    WriteFileBytes(DataFile(RecorderName() + ".RID.~tmpShort"), "keep");
    WriteFileBytes(DataFile("notes.RID.~tmpABCDEF"), "killed");

    EXPECT_TRUE(Connect());

    for (const QString& name : killed)
        EXPECT_FALSE(QFileInfo::exists(DataFile(name))) << name.toStdString();
    for (const QString& ext : recorderFiles)
        EXPECT_TRUE(QFileInfo(DataFile(RecorderName() + ext)).isFile()) << ext.toStdString();
    EXPECT_TRUE(QFileInfo(DataFile(RecorderName() + ".RID.~tmpLinked")).isSymLink());
    EXPECT_EQ(ReadFileBytes(outside), QByteArray("not ours"));
    EXPECT_EQ(ReadFileBytes(DataFile(RecorderName() + ".RID.~tmpShort")), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo::exists(DataFile("notes.RID.~tmpABCDEF")));
    EXPECT_EQ(EventLogLines()
                  .filter("Connect: removed 7 temporary files of an interrupted run beside " +
                          DataFile(RecorderName()))
                  .size(),
              1);
}

// The images saved, the version fix-up reaches the recorder after them.
TEST_F(ConnectTest, VersionFixUpGoesToTheRecorderOnceTheImagesAreSaved) {
    MakeRecorder(Preset::Measuring);
    engine->State().rid[9] = 13;
    recsim::StoreRidCrc(engine->State().rid, 2, 14);

    EXPECT_TRUE(Connect());

    const auto rid = window.lines.indexOf("Making the RID file.. OK");
    ASSERT_GE(rid, 0);
    EXPECT_EQ(window.lines.value(rid + 1), "New Version to eeprom... OK");
    EXPECT_EQ(engine->State().rid[9], 14);
    EXPECT_EQ(engine->Occurrences(cmdWriteRid), 1);
    // The settings write after it still stopped the recorder.
    EXPECT_EQ(engine->State().rid[45], 3);
    EXPECT_TRUE(SimCrcValid());
    EXPECT_EQ(window.lines.last(), "Updating settings to recorder   OK");
}

TEST_F(ConnectTest, DamagedEarlierClockFileCountsAsNone) {
    MakeRecorder(Preset::Idle);
    QDir().mkpath(DataFolder());
    WriteFileBytes(DataFile(RecorderName() + ".CLK"), QByteArray("damaged"));

    EXPECT_TRUE(Connect());

    EXPECT_FALSE(CurrentRecorder().PrevRidClkRead);
    EXPECT_EQ(ReadFileBytes(DataFile(RecorderName() + ".CLK")).size(), ClkRecordSize);
    EXPECT_EQ(window.StatusTexts().back(), (std::pair<int, QString>{2, "On-line"}));
}

// --- The worker --------------------------------------------------------------------------------------

TEST_F(ConnectTest, AnExceptionEndsTheRunWithItsBoxAndResultThree) {
    ResetCurrentLogger(); // no model: the sequence cannot start
    TConnectParams params;

    ConnectThreadProc(params);

    EXPECT_EQ(window.modalResult, 3);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].first, "Unhandled error occured");
}

TEST_F(ConnectTest, WizardPortBranchUsesTheIdentityOfTheWakeUp) {
    MakeRecorder(Preset::Idle);
    CurrentRecorder().WizardPortChosen = true;

    EXPECT_TRUE(Connect());

    EXPECT_EQ(window.lines.first(), "Connecting to recorder  OK");
    // One identity read: the wake-up's.
    EXPECT_EQ(engine->Occurrences(cmdReadEpId), 1);
    EXPECT_FALSE(VornComCable);
}


// The recorders of the other sensors as the simulator plays them: the logic CTD, the sonic and
// Yelka recorders (box family) and the Moorlin LC (cable, Moorlin layout) connect and take
// their settings.
TEST_F(ConnectTest, OtherSensorModelsConnect) {
    for (const TLoggerType model : {KvoLogicCTDNr, KvoSonicNr, KvoYelkaNr, MoorlinLCnr}) {
        SCOPED_TRACE(static_cast<int>(model));
        ResetConnect();
        SetF10Window(&window);
        window.lines.clear();
        presenter = RecordingPresenter::Install();
        UseModels({model}, model);
        Form2.ComBaudRate = static_cast<int32_t>(LoggerTypeTable[model].Baud);
        recsim::PresetOptions options;
        options.model = static_cast<int>(model);
        options.firmware = LoggerMaxKnownFirmware[model];
        MakeRecorder(Preset::Idle, options);
        EXPECT_TRUE(Connect()) << window.lines.join(u'|').toStdString();
        EXPECT_EQ(CurrentLogger->GetLoggerType(), model);
        EXPECT_EQ(CurrentLogger->Firmware, LoggerMaxKnownFirmware[model]);
    }
}

} // namespace
