// "Select USB device" against the fake library, offscreen.
#include "core/ConnectionOptions.h"
#include "link/ui/ListUsbDevices.h"

#include "link/Delay.h"
#include "platform/AppError.h"
#include "support/FakeUsbBackend.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

class ListUsbDevicesTest : public ::testing::Test {
protected:
    void SetUp() override { SetLibusbxProBackend(fake); }
    void TearDown() override { SetLibusbxProBackend(nullptr); }

    static QStringList Labels(const TListUsbDevicesForm& form) {
        QStringList labels;
        for (int i = 0; i < form.ListBox1->count(); ++i)
            labels << form.ListBox1->item(i)->text();
        return labels;
    }

    std::shared_ptr<FakeUsbBackend> fake = std::make_shared<FakeUsbBackend>();
};

TEST_F(ListUsbDevicesTest, ListsRecorderBoxesByReleaseNumber) {
    fake->AddDevice(0x0102); // 258
    fake->AddDevice(7);
    fake->AddDevice(12345);
    fake->AddDevice(5, 0x04D8, 0x0001); // another product of the maker
    TListUsbDevicesForm form;
    form.RefreshList();
    EXPECT_EQ(Labels(form), (QStringList{"D0258", "D0007", "D12345"}));
    EXPECT_EQ(form.ListBox1->currentRow(), 0);
    EXPECT_TRUE(form.OKAction->isEnabled());
    EXPECT_TRUE(form.OkBtn->isEnabled());
    EXPECT_EQ(form.windowTitle(), "Select USB device");
}

TEST_F(ListUsbDevicesTest, NoDeviceLeavesOkDisabled) {
    TListUsbDevicesForm form;
    form.RefreshList();
    EXPECT_EQ(form.ListBox1->count(), 0);
    EXPECT_FALSE(form.OKAction->isEnabled());
    EXPECT_FALSE(form.OkBtn->isEnabled());
    form.OKAction->trigger();
    EXPECT_EQ(form.result(), 0); // not closed with OK
}

TEST_F(ListUsbDevicesTest, LibraryNotLoadedIsReportedWhenSelecting) {
    auto broken = std::make_shared<FakeUsbBackend>();
    broken->initError = LIBUSB_ERROR_OTHER;
    SetLibusbxProBackend(broken);
    try {
        TListUsbDevicesForm::SelectDevice(RecorderUsbVendorId, RecorderUsbProductId);
        ADD_FAILURE() << "no throw";
    } catch (const AppError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("USB library not loaded\rCode #15"));
    }
}

TEST_F(ListUsbDevicesTest, RescanDropsARemovedDeviceAndKeepsTheSelection) {
    FakeUsbDevice& a = fake->AddDevice(1);
    FakeUsbDevice& b = fake->AddDevice(2);
    FakeUsbDevice& c = fake->AddDevice(3);
    TListUsbDevicesForm form;
    QStringList before, after;
    int selectedAfter = -1;
    QTimer::singleShot(0, &form, [&] {
        before = Labels(form);
        form.ListBox1->setCurrentRow(2); // the user picks D0003
        fake->RemoveDevice(a);
    });
    // Once a rescan tick has seen the removal, Enter takes the selected device. Polled, not a
    // fixed delay: on a loaded machine showing the dialog can take longer than any margin.
    std::function<void()> afterRescan = [&] {
        if (Labels(form).size() == 3) {
            QTimer::singleShot(50, &form, afterRescan);
            return;
        }
        after = Labels(form);
        selectedAfter = form.ListBox1->currentRow();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(form.ListBox1, &enter);
    };
    QTimer::singleShot(TListUsbDevicesForm::RescanIntervalMs, &form, afterRescan);
    // Safety net: a dialog still open here would hang the test.
    QTimer::singleShot(10000, &form, [&] { form.done(mrCancel); });

    const std::shared_ptr<ICommunicationDevice> device = form.Execute(RecorderUsbVendorId, RecorderUsbProductId);
    EXPECT_EQ(before, (QStringList{"D0001", "D0002", "D0003"}));
    EXPECT_EQ(after, (QStringList{"D0002", "D0003"}));
    EXPECT_EQ(selectedAfter, 1);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(c.opens, 1);
    EXPECT_EQ(c.claims, 1);
    EXPECT_FALSE(form.RescanTimer->isActive()); // rescans only while shown

    // Everything unplugged: the list empties and OK goes off.
    fake->RemoveDevice(b);
    fake->RemoveDevice(c);
    form.DeviceChange();
    EXPECT_EQ(form.ListBox1->count(), 0);
    EXPECT_FALSE(form.OKAction->isEnabled());
}

} // namespace
