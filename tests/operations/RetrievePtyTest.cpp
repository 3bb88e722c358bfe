// One connect and retrieval through the real serial link to recorder-sim on a pseudo-terminal,
// on the real clock: a small memory arrives whole, is converted, and the recorder is marked.
#include "RetrieveFixture.h"

#include "support/SimProcess.h"
#include "recorder/Recorder.h"

namespace {

class RetrievePtyTest : public RetrieveFixture {};

TEST_F(RetrievePtyTest, SmallMemoryIsRetrievedAndTheRecorderMarked) {
    SimProcess sim({"--preset", "measuring", "--serial", "1234", "--memory", "300"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    clock.reset();
    // The real serial link instead of the in-process one.
    ResetCom4ForTests();
    SizeIoBuffer(KvoBrivoNr);
    Form2.ComPortNumber = QString::fromStdString(path);
    Form2.ComBaudRate = 4800;
    ASSERT_TRUE(Connect());
    ASSERT_EQ(CurrentRecorder().MemoryUsedBytes, 300);

    const TRetrieveParams p = Retrieve();
    CloseComPort();

    EXPECT_EQ(p.ModalResult, 1);
    EXPECT_EQ(p.BytesRetrieved, 300);
    EXPECT_EQ(rd.lines.last(), "Updating settings to recorder   OK") << rd.lines.join('\n').toStdString();
    EXPECT_EQ(DadBytes(SeqFile("DAD")).size(), 300u);
    EXPECT_TRUE(QFileInfo::exists(SeqFile("DAT")));
    EXPECT_TRUE(QFileInfo::exists(SeqFile("MIT")));
    EXPECT_TRUE(QFileInfo::exists(SeqFile("CIT")));

    // The recorder says retrieved when connected again.
    presenter = RecordingPresenter::Install();
    ASSERT_TRUE(Connect());
    CloseComPort();
    EXPECT_TRUE(CurrentRecorder().DataAlreadyRetrieved);
}

} // namespace
