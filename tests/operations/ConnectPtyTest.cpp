// One connect through the real serial link to recorder-sim on a pseudo-terminal, on the real
// clock, against the same connect in process: the same files.
#include "ConnectFixture.h"
#include "core/EditionNames.h"
#include "core/GlobalVariables.h"
#include "platform/DateTime.h"

#include "support/SimProcess.h"

namespace {

const TDateTime Pinned = EncodeDateTime(2024, 3, 15, 10, 0, 0, 0);

class ConnectPtyTest : public ConnectFixture {
protected:
    // The files of the recorder's folder that do not hold the recorder's clock, with the
    // folder's path taken out.
    static std::vector<QByteArray> Files(const QString& folder) {
        std::vector<QByteArray> out;
        for (const char* name : {"M1234.RID", "M1234.RIT", "M1234.RCI", "M1234.CAT", "0M1234.MID",
                                 "0M1234.MED", "0M1234.MRD", "x0M1234.MED", "x0M1234.MRD"}) {
            QByteArray bytes = ReadFileBytes(folder + "/" + name);
            bytes.replace(folder.toUtf8(), "<DATA>");
            out.push_back(bytes);
        }
        return out;
    }
};

TEST_F(ConnectPtyTest, MeasuringRecorderGivesTheSameFilesAsInProcess) {
    // The measuring preset as recorder-sim makes it: serial 1234, firmware 14, sequence 0.
    SetNowFunction([] { return Pinned; });
    recsim::PresetOptions options;
    options.serial = Serial;
    engine = std::make_unique<recsim::Engine>(recsim::MakeRecorder(recsim::Preset::Measuring, options),
                                              recsim::MakeOptions(recsim::Preset::Measuring));
    TypeDataDir = dir.path() + "/inproc";
    ASSERT_TRUE(Connect());
    const auto inProcess = Files(TypeDataDir + "/M1234");
    EXPECT_EQ(engine->State().rid[45], 3);

    // The same recorder on a pseudo-terminal, through the serial link, on the real clock; its
    // calibration date pinned to the in-process one (the program's own follows the wall clock).
    SimProcess sim({"--preset", "measuring", "--serial", "1234", "--calibration-date", "09.10.23"});
    const std::string path = sim.Path();
    ASSERT_FALSE(path.empty());
    ResetAll();
    SetF10Window(&window);
    window.lines.clear();
    presenter = RecordingPresenter::Install();
    EditionIndex = 2;
    ApplyEditionModelOverrides(2);
    UseModels({KvoBrivoNr}, KvoBrivoNr);
    AppPaths::setRoot(dir.path());
    clock.reset();
    SetNowFunction([] { return Pinned; });
    Form2.ComPortNumber = QString::fromStdString(path);
    Form2.ComBaudRate = 4800;
    TypeDataDir = dir.path() + "/pty";

    ASSERT_TRUE(Connect());
    CloseComPort();

    EXPECT_EQ(window.lines.last(), "Updating settings to recorder   OK");
    const auto overPty = Files(TypeDataDir + "/M1234");
    for (std::size_t i = 0; i < inProcess.size(); ++i) {
        EXPECT_NE(inProcess[i], "<missing>") << i;
        EXPECT_EQ(overPty[i], inProcess[i]) << i;
    }
}

} // namespace
