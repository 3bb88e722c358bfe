// The program's fixed local names inside a test program: ctest runs the cases of one program as
// processes side by side, and a name they shared would have one remove the other's server. Each
// name lies in the process's own temporary folder (support/OwnFolders.h), where the program's own
// server and its own look-up both find it.
#include "app/LocalMessageServer.h"
#include "core/GroupUtils.h"
#include "core/OpenVt.h"
#include "live/CompareTool.h"
#include "support/OwnFolders.h"

#include <QDir>
#include <gtest/gtest.h>

#include <unistd.h>

TEST(LocalNamesTest, EveryFixedNameIsTheTestProcesssOwn) {
    const QString own = OwnFolders::Temp();
    ASSERT_FALSE(own.isEmpty());
    EXPECT_EQ(QDir::tempPath(), own);
    EXPECT_NE(own, OwnFolders::SharedTemp());

    const QString uid = QString::number(::getuid());
    const struct {
        QString name;
        QString production;
    } names[] = {
        {SiblingServerName(2), "TPantrellMainForm-" + uid},
        {SiblingServerName(4), "TUlqMainForm-" + uid},
        {CompareToolServerName(), "TVriskCompareMainForm"},
        {QString::fromLatin1(VestrelServerName), "Vestrel"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.production.toStdString());
        // The name itself stays the program's.
        EXPECT_EQ(n.name, n.production);
        TLocalMessageServer server;
        ASSERT_TRUE(server.Listen(n.name));
        EXPECT_EQ(server.FullName(), own + '/' + n.name);
        EXPECT_TRUE(ISiblingLauncher().FindWindow(n.name));
        if (n.name == CompareToolServerName()) {
            EXPECT_TRUE(TCompareTool().Present());
        }
    }
}
