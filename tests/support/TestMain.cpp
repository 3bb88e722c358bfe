// One QApplication for every test program, so widget tests and queued calls work offscreen.
#include <QApplication>
#include <QFile>
#include <gtest/gtest.h>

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

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A test that sets no root of its own writes into the user's data folder, as the program
    // does: keep that beside the test program, not in the profile of whoever runs the tests.
    qputenv("XDG_DATA_HOME", QFile::encodeName(QCoreApplication::applicationDirPath() + "/data-home"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
