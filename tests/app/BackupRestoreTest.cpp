// "Recorder Backup" against the simulated recorder: the file checks with their boxes (nothing
// sent), and a backup file written back and read back equal.
#include "app/BackupRestore.h"

#include "RecordingShellView.h"
#include "operations/ConnectFixture.h"
#include "operations/DefSeqNr.h"
#include "operations/NewRBD.h"
#include "recorder/Recorder.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace {

using recsim::Preset;

// Holds a connected, idle simulated recorder and the count of bytes sent so far, so a test can
// tell whether a restore reached the link. The two counters record how often the restore called
// back.
class BackupRestoreTest : public ConnectFixture {
protected:
    void SetUp() override {
        ConnectFixture::SetUp();
        ResetNewRBD();
        // Answers the sequence number dialog with 300 and accepts. The number comes back as two
        // registers, low byte first: 300 = 1 * 256 + 44, hence 44 in register 43 and 1 in register
        // 44.
        SetDefSeqNrDialog([](TDefSeqNrValues& v) {
            v.SeqNr = 300;
            return true;
        });
        MakeRecorder(Preset::Idle);
        ASSERT_TRUE(Connect());
        // Installed after connecting, so boxes shown on the way do not count.
        presenter = RecordingPresenter::Install();
        // Taken last, so that traffic from connecting is not mistaken for a restore.
        sentBefore = link->SentBytes().size();
    }
    void TearDown() override {
        ResetDefSeqNrDialog();
        ResetNewRBD();
        ConnectFixture::TearDown();
    }
    // The recorder's own ID memory as its backup file, with other temperature constants.
    QString BackupFile(const QString& name, int length = 319) {
        // A copy: the recorder keeps its own values, and registers 140 to 149 of the file become
        // 200 to 209.
        std::vector<uint8_t> rid = engine->State().rid;
        for (int r = 140; r < 150; ++r)
            rid[static_cast<std::size_t>(r)] = static_cast<uint8_t>(200 + r - 140);
        const QString path = dir.filePath(name);
        // Skips element 0, so the file's first byte is register 1 and 319 bytes reach register
        // 319. A smaller length gives a truncated file.
        WriteFileBytes(path, QByteArray(reinterpret_cast<const char*>(rid.data()) + 1, length));
        return path;
    }
    bool Restore(const QString& path) {
        return RestoreBackupFromFile(
            view, path, [this] { ++saves; }, [this] { ++restores; });
    }

    RecordingShellView view;
    std::size_t sentBefore = 0;
    int saves = 0;
    int restores = 0;
};

TEST_F(BackupRestoreTest, RefusedFilesSendNothing) {
    struct Case {
        QString file;
        int length;
        QString caption, text;
    };
    // Each row spoils one thing about the accepted M1234.RBD with 319 bytes: first letter,
    // extension or length.
    const Case cases[] = {
        {"X1234.RBD", 319, "RBD File Error",
         "The selected file is not the right recorder type!\rPlease try again"},
        {"M1234.RBN", 319, "RBD file error", "The selected file has wrong extention!\rPlease try again"},
        {"M1234.TXT", 319, "RBD file error", "The selected file has wrong extention!\rPlease try again"},
        {"M1234.RBD", 100, "RBD file error", "Unable to load file\rPlease try again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // A new presenter per case keeps the box count at one.
        presenter = RecordingPresenter::Install();
        EXPECT_FALSE(Restore(BackupFile(c.file, c.length)));
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], std::make_pair(c.caption, c.text));
        EXPECT_EQ(link->SentBytes().size(), sentBefore);
        EXPECT_EQ(saves, 0);
    }
    // Cancel at the question: nothing sent either.
    presenter = RecordingPresenter::Install();
    presenter->Script({IDCANCEL});
    EXPECT_FALSE(Restore(BackupFile("M1234.RBD")));
    EXPECT_EQ(Boxes()[0].first, "RBD File Loaded");
    EXPECT_EQ(link->SentBytes().size(), sentBefore);
}

TEST_F(BackupRestoreTest, BackupFileEndsInTheRecorder) {
    // Cleared first, so that the restore can be seen to set it.
    CurrentRecorder().NoDataToRetrieve = false;
    ASSERT_TRUE(Restore(BackupFile("M1234.RBD")));

    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0],
              std::make_pair(QStringLiteral("RBD File Loaded"),
                             QStringLiteral("Ready to restore backup file to recorder?\r\rRecorder name: "
                                            "M1234.RBD")));
    EXPECT_EQ(boxes[1].first, "Backup operation");
    EXPECT_EQ(CurrentLogger->RecorderName, "M1234");
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(restores, 1);
    EXPECT_TRUE(CurrentRecorder().NoDataToRetrieve);
    const auto& rid = engine->State().rid;
    for (std::size_t r = 1; r <= 319; ++r)
        ASSERT_EQ(rid[r], CurrentRecorder().SettingsImage[r]) << "register " << r;
    // Value planted by BackupFile; it shows that the file's content arrived, which the comparison
    // of the two images alone would not.
    EXPECT_EQ(rid[140], 200);
    EXPECT_EQ(rid[43], 44);
    EXPECT_EQ(rid[44], 1);
    EXPECT_TRUE(SimCrcValid());
}

} // namespace
