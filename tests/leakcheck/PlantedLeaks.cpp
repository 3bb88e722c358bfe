// Tests that leak on purpose. The ctest LeakCheck.PlantedLeaksFailTheRun runs them under the
// suite's own leak-checking settings (the test main's defaults, the environment of
// scripts/test.sh with its suppressions) and expects the run to fail with each planted block
// named: proof that those settings still catch a leak of the program's own code, on the paths
// its code runs on (a test body, a queued call of the event loop, a widget's handler of a click
// that comes through the window system).
#include "support/EventLoop.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>

namespace {

struct TPlanted {
    char Bytes[48];
};

// A pointer left behind in a dead stack slot would keep a block reachable; the blocks are
// planted deeper than the test body and this wipes the stack below it afterwards.
[[gnu::noinline]] void ScrubStack() {
    volatile char wipe[256 * 1024];
    std::memset(const_cast<char*>(wipe), 0, sizeof wipe);
}

[[gnu::noinline]] void PlantLeakInTestBody() {
    auto* p = new TPlanted;
    std::memset(p->Bytes, 1, sizeof p->Bytes);
}

[[gnu::noinline]] void PlantLeakInQueuedCall() {
    auto* p = new TPlanted;
    std::memset(p->Bytes, 2, sizeof p->Bytes);
}

[[gnu::noinline]] void PlantLeakInClickHandler() {
    auto* p = new TPlanted;
    std::memset(p->Bytes, 3, sizeof p->Bytes);
}

} // namespace

TEST(PlantedLeak, InATestBody) {
    PlantLeakInTestBody();
    ScrubStack();
}

TEST(PlantedLeak, InAQueuedCallOfTheEventLoop) {
    bool ran = false;
    QTimer::singleShot(0, [&ran] {
        PlantLeakInQueuedCall();
        ran = true;
    });
    ASSERT_TRUE(SpinUntil([&] { return ran; }, 30000));
    ScrubStack();
}

TEST(PlantedLeak, InAClickHandlerThroughTheWindowSystem) {
    bool clicked = false;
    {
        QPushButton button(QStringLiteral("Leak"));
        QObject::connect(&button, &QPushButton::clicked, [&clicked] {
            PlantLeakInClickHandler();
            clicked = true;
        });
        button.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button, 30000));
        // Through the window, as a real click comes: the platform's event, then the widgets.
        QTest::mouseClick(button.windowHandle(), Qt::LeftButton, {}, button.rect().center());
    }
    ASSERT_TRUE(clicked);
    ScrubStack();
}
