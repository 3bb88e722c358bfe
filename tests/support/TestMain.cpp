// One QApplication for every test program, so widget tests and queued calls work offscreen, and
// folders of the process's own for whatever the program names outside itself (OwnFolders.h).
#include "platform/AtomicFile.h"
#include "support/OwnFolders.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__)
// The leak checker's own record of dynamically loaded thread-local storage guesses a block's
// bounds from the 16 bytes before it whenever the block lies 16 bytes past a page boundary;
// with this C library that memory is no header, and a library loaded at run time (the JPEG
// codec behind Qt's image plugin) now and then gets such a block: the checker then scans a
// made-up range and crashes at exit. The blocks are ordinary heap blocks held by the thread's
// vector of blocks, so leak checking still sees everything they point to without that record.
// Options in ASAN_OPTIONS come after these and win.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif

namespace {

// A test that points TMPDIR or the user's folders elsewhere and leaves them so would have the tests
// after it share that place with other test processes. Each test starts as a run of its own: the
// folders an earlier test's files swept are swept again, so no test depends on the ones before it.
class OwnFoldersGuard : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ForgetSweptFolders(); }
    void OnTestEnd(const ::testing::TestInfo&) override {
        const QStringList changed = OwnFolders::PutBack();
        if (!changed.isEmpty())
            ADD_FAILURE() << "The test left " << changed.join(QStringLiteral(", ")).toStdString()
                          << " changed; each must be put back to the test program's own folder";
    }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A test that sets no root of its own writes into the user's folders, as the program does:
    // folders of this process's own, neither the profile of whoever runs the tests nor a place
    // that the other cases of this program, running beside it, share. Before the application,
    // which asks for the runtime folder.
    QString error;
    if (!OwnFolders::Make(&error)) {
        std::fprintf(stderr, "No folders of the test program's own: %s\n", qPrintable(error));
        return 1;
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new OwnFoldersGuard);
    const int result = RUN_ALL_TESTS();
    OwnFolders::Remove();
    return result;
}
