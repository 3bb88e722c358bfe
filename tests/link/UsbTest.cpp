// The USB link: library binding, device search, the opened device and its framing, and the
// command layer over the simulator's USB box, all on virtual time.
#include "core/ConnectionOptions.h"
#include "core/GlobalVariablesReset.h"
#include "core/LoggerType.h"
#include "link/Com4.h"
#include "link/DataStats.h"
#include "link/Delay.h"
#include "link/LibusbxPro.h"
#include "link/UsbDevice.h"
#include "link/UsbLink.h"

#include "UsbBox.h"
#include "core/Checksums.h"
#include "core/CurrentLogger.h"
#include "platform/AppError.h"
#include "recsim/Presets.h"
#include "support/AbortedRead.h"
#include "support/AllModels.h"
#include "support/FakeShell.h"
#include "support/FakeUsbBackend.h"
#include "support/VirtualClock.h"
#include "recorder/Recorder.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <span>
#include <vector>

#include <functional>
#include <optional>

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture for the tests that run on virtual time: it holds the clock and one fake libusb backend,
// to which each test adds its own FakeUsbDevice. The same device record serves both as input
// (queued data, error codes, limits) and as evidence (counts of opens, claims, transfers and bytes
// sent).
class UsbTest : public ::testing::Test {
protected:
    // Delay and the libusb backend are process-wide, so both are set afresh here; an abort left
    // over from another test would end reads before their first transfer. The fake has to be
    // installed before a test calls LibusbxPro().
    void SetUp() override {
        Delay.ResetForTests();
        SetLibusbxProBackend(fake);
    }
    void TearDown() override {
        SetLibusbxProBackend(nullptr);
        Delay.ResetForTests();
    }
    // Builds the device straight from the fake's handle, without the search or Form2. The result
    // is shared because UsbLink takes a shared device; releasing the last reference gives up the
    // interface and closes the handle.
    std::shared_ptr<TUsbDevice> Open(FakeUsbDevice& d) {
        return std::make_shared<TUsbDevice>(fake->Handle(d), LibusbxPro());
    }
    // Counting bytes make a lost, doubled or shifted byte show up in a comparison. Values wrap
    // after 255, so Ramp(256) is 0 to 255 once and Ramp(5, 1) is 1 to 5.
    static Bytes Ramp(std::size_t n, uint8_t first = 0) {
        Bytes b(n);
        for (std::size_t i = 0; i < n; ++i)
            b[i] = static_cast<uint8_t>(first + i);
        return b;
    }
    // Queues Data on the packet IN endpoint as the box sends it: 64-byte packets.
    void QueueBlock(FakeUsbDevice& d, const Bytes& data, int64_t atMs = 0) {
        // The last packet may be short: 200 bytes go out as 64 + 64 + 64 + 8. Empty data queues
        // nothing, which the block read test uses for its silent case.
        for (std::size_t pos = 0; pos < data.size(); pos += 64)
            fake->QueueIn(d, FakeUsbBackend::PacketIn,
                          Bytes(data.begin() + static_cast<std::ptrdiff_t>(pos),
                                data.begin() + static_cast<std::ptrdiff_t>(std::min(pos + 64, data.size()))),
                          atMs);
    }

    // A member, so virtual time is already in force when SetUp runs and stays so until after
    // TearDown.
    VirtualClockScope clock;
    std::shared_ptr<FakeUsbBackend> fake = std::make_shared<FakeUsbBackend>();
};

// Each case breaks one later step of opening than the case before, from the missing device to the
// interface claim, so the steps before the fault have succeeded and must be undone. The error text
// tells which step refused.
TEST_F(UsbTest, OpeningFailuresCarryTheirTextsAndUndoWhatWasDone) {
    using Setup = std::function<void(FakeUsbDevice&)>;
    struct Case {
        const char* name;
        Setup setup;
        QString text;
        // Passes a null handle instead of the device, as when the search has found nothing.
        bool noDevice = false;
    };
    const Case cases[] = {
        {"no device", [](FakeUsbDevice&) {}, "USB device not found", true},
        {"open", [](FakeUsbDevice& d) { d.openError = LIBUSB_ERROR_ACCESS; }, "Unable to open USB device: -3"},
        {"configuration", [](FakeUsbDevice& d) { d.configurationError = LIBUSB_ERROR_IO; },
         "Unable to get USB configuration ID"},
        {"descriptor", [](FakeUsbDevice& d) { d.configDescriptorError = LIBUSB_ERROR_IO; },
         "Unable to get USB configuration descriptor"},
        // Unconfigured (value 0): there is no descriptor at index -1 to ask for.
        {"unconfigured", [](FakeUsbDevice& d) { d.configuration = 0; }, "Unable to get USB configuration descriptor"},
        {"no interface", [](FakeUsbDevice& d) { d.interfaces = 0; }, "No USB interface available"},
        {"only packet endpoints",
         [](FakeUsbDevice& d) {
             // Both endpoints have 64-byte packets, so the packet pair is there but no small pair
             // is left to find.
             d.endpoints = {FakeUsbBackend::Endpoint(0x82, 64), FakeUsbBackend::Endpoint(0x02, 64)};
         },
         "Unable to find endpoints"},
        {"small endpoints not bulk",
         [](FakeUsbDevice& d) {
             // The size fits the small pair, but transfer type 3 is interrupt; an endpoint has to
             // be bulk as well as small to be taken.
             d.endpoints = {FakeUsbBackend::Endpoint(0x81, 8, 3), FakeUsbBackend::Endpoint(0x01, 8, 3)};
         },
         "Unable to find endpoints"},
        {"claim", [](FakeUsbDevice& d) { d.claimError = LIBUSB_ERROR_BUSY; }, "Unable to claim USB interface"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case, so neither the injected error nor the counters carry over to
        // the next one.
        FakeUsbDevice& d = fake->AddDevice(100);
        c.setup(d);
        try {
            OpenUsbDevice(c.noDevice ? nullptr : fake->Handle(d));
            // Reached when opening did not throw; without it a case that wrongly succeeds would
            // pass unnoticed.
            ADD_FAILURE() << "opened";
        } catch (const AppError& e) {
            EXPECT_EQ(e.text(), c.text);
        }
        // A handle that was opened is closed; an interface never claimed is not released.
        EXPECT_EQ(d.closes, d.opens);
        // Holds for the claim case too: the claim was tried but failed, so there is nothing to
        // release.
        EXPECT_EQ(d.releases, 0);
        // A configuration descriptor that was fetched must be freed on the error paths as well,
        // for example when no endpoints are found in it.
        EXPECT_EQ(fake->openConfigDescriptors(), 0);
    }
}

TEST_F(UsbTest, OpensDetachingTheKernelDriverAndReleasesOnDestruction) {
    FakeUsbDevice& d = fake->AddDevice(100);
    // A number other than 0 shows that the interface number is taken from the descriptor and not
    // assumed.
    d.interfaceNumber = 2;
    d.kernelDriverActive = true;
    // A 1-byte small IN endpoint, an interrupt endpoint that must be ignored, packet pair last.
    d.endpoints = {FakeUsbBackend::Endpoint(0x83, 8, 3), FakeUsbBackend::Endpoint(0x81, 1),
                   FakeUsbBackend::Endpoint(0x01, 8), FakeUsbBackend::Endpoint(0x82, 64),
                   FakeUsbBackend::Endpoint(0x02, 64)};
    {
        // The endpoints are told apart by packet size and type, not by position: sizes 1 and 8
        // give the small pair, size 64 the packet pair. The interrupt endpoint 0x83 stands first
        // in the list, so taking the first IN endpoint would fail here.
        auto dev = Open(d);
        EXPECT_EQ(dev->InterfaceNumber(), 2);
        EXPECT_EQ(dev->SmallInEndpoint(), 0x81);
        EXPECT_EQ(dev->SmallOutEndpoint(), 0x01);
        EXPECT_EQ(dev->PacketInEndpoint(), 0x82);
        EXPECT_EQ(dev->PacketOutEndpoint(), 0x02);
        EXPECT_EQ(d.detaches, 1);
        EXPECT_EQ(d.claims, 1);
        EXPECT_EQ(fake->openConfigDescriptors(), 0);
    }
    // The inner scope has ended and with it the last reference, so the destructor has released the
    // interface and closed the handle, once each.
    EXPECT_EQ(d.releases, 1);
    EXPECT_EQ(d.closes, 1);
}

// The count of empty transfers starts again after each byte. First case: byte 1 at once, 30 empty
// transfers up to 3000 ms, byte 2 at 3050, then 31 empty ones to 6150 ms, 63 transfers in all.
// Second case: 31 empty transfers end the read at 3100 ms, 50 ms before byte 2 is due.
TEST_F(UsbTest, ByteWiseReadEndsAfter31EmptyTransfersInARow) {
    // Byte 2 comes after 30 empty 100 ms transfers (still read) or after 31 (too late).
    struct Case {
        // Milliseconds after the start at which byte 2 becomes available; endsAt is measured from
        // the same start.
        int64_t secondAt;
        int expected;
        int transfers;
        int64_t endsAt;
    };
    // Transfer k >= 2 waits from (k - 2) * 100 to (k - 1) * 100 ms.
    for (const Case c : {Case{3050, 2, 1 + 30 + 1 + 31, 3050 + 3100}, Case{3150, 1, 1 + 31, 3100}}) {
        SCOPED_TRACE(c.secondAt);
        // Each case gets its own backend, since in the second case byte 2 is never read and would
        // otherwise stay queued.
        auto backend = std::make_shared<FakeUsbBackend>();
        SetLibusbxProBackend(backend);
        FakeUsbDevice& d = backend->AddDevice(100);
        const int64_t t0 = clock.NowMs();
        backend->QueueIn(d, FakeUsbBackend::SmallIn, {0x41}, t0);
        backend->QueueIn(d, FakeUsbBackend::SmallIn, {0x42}, t0 + c.secondAt);
        TUsbDevice dev(backend->Handle(d), LibusbxPro());
        Bytes buf(5, 0);
        // The second argument is the highest index, not a count: High 4 asks for 5 bytes. Fewer
        // ever come, so the read has to end by its empty transfers.
        EXPECT_EQ(dev.Read(buf, 4), c.expected);
        EXPECT_EQ(buf[0], 0x41);
        EXPECT_EQ(d.inTransfers[FakeUsbBackend::SmallIn], c.transfers);
        EXPECT_EQ(clock.NowMs() - t0, c.endsAt);
    }
}

// High 258 asks for 259 bytes, the size of a download block, and selects the packet endpoint. The
// box sends no trailer there, so Read adds its 3 bytes to the count itself. A caller that compares
// the result with 259 sees a full block, while silence must stay 0 and not pass for a block of 3
// bytes.
TEST_F(UsbTest, BlockReadCountsTheTrailerOnlyWhenSomethingCame) {
    // 256 + 3 = 259, 200 + 3 = 203, nothing stays 0 (not 3).
    for (const auto& [sent, expected] : {std::pair{256, 259}, std::pair{200, 203}, std::pair{0, 0}}) {
        SCOPED_TRACE(sent);
        FakeUsbDevice& d = fake->AddDevice(100);
        auto dev = Open(d);
        QueueBlock(d, Ramp(static_cast<std::size_t>(sent)));
        Bytes buf(259, 0xEE);
        const int64_t t0 = clock.NowMs();
        EXPECT_EQ(dev->Read(buf, 258), expected);
        EXPECT_EQ(Bytes(buf.begin(), buf.begin() + sent), Ramp(static_cast<std::size_t>(sent)));
        // The whole block is fetched by a single transfer on the packet endpoint, however many
        // 64-byte packets it is made of.
        EXPECT_EQ(d.inTransfers[FakeUsbBackend::PacketIn], 1);
        EXPECT_EQ(d.inTransfers[FakeUsbBackend::SmallIn], 0);
        if (sent == 0) {
            // The one packet transfer waits 400 ms, against 100 ms for a transfer of the byte-wise
            // read.
            EXPECT_EQ(clock.NowMs() - t0, 400);
        }
    }
}

TEST_F(UsbTest, ReadsStayInsideTheCallersBuffer) {
    FakeUsbDevice& d = fake->AddDevice(100);
    auto dev = Open(d);
    for (uint8_t b : Ramp(8))
        fake->QueueIn(d, FakeUsbBackend::SmallIn, {b});
    Bytes small(4, 0);
    EXPECT_EQ(dev->Read(small, 10), 4); // High beyond the buffer is cut to it
    EXPECT_EQ(small, Ramp(4));
    // An empty buffer gives 0 although four of the eight queued bytes are still waiting.
    EXPECT_EQ(dev->Read(std::span<uint8_t>(), 3), 0);

    // A packet one byte longer than the caller's Count: asking for Count + 1 bytes of a
    // Count-byte buffer would write past its end.
    Bytes ten(10, 0);
    fake->QueueIn(d, FakeUsbBackend::PacketIn, Ramp(11));
    EXPECT_EQ(dev->ReadPacket(ten, 10), 0); // overflow, nothing written
    // One byte more than Count, so here there is room beyond the 64 bytes asked for; a full packet
    // then comes through whole.
    Bytes room(65, 0);
    QueueBlock(d, Ramp(64));
    EXPECT_EQ(dev->ReadPacket(room, 64), 64);
}

// Write takes the highest index and then the count: High 4 with Count 5 sends the whole buffer.
// The result is the number of bytes that went out, so a caller detects a partial write by
// comparing it with the count.
TEST_F(UsbTest, WritesReportWhatWentOutAlsoOnATimeOut) {
    FakeUsbDevice& d = fake->AddDevice(100);
    auto dev = Open(d);
    const Bytes data = Ramp(5, 1);
    EXPECT_EQ(dev->Write(data, 4, 5), 5);
    EXPECT_EQ(dev->Write(data, 4, 9), 5); // Count bounded by High + 1
    EXPECT_EQ(dev->WritePacket(data, 4, 3), 3);
    // From here the fake accepts two bytes of a write. The third Write sends 1 and 2, waits out
    // its 100 ms and returns 2 instead of raising an error.
    d.outLimit = 2;
    const int64_t t0 = clock.NowMs();
    EXPECT_EQ(dev->Write(data, 4, 5), 2);
    EXPECT_EQ(clock.NowMs() - t0, 100);
    // The small endpoint saw 5 + 5 + 2 bytes: the Count of 9 added nothing beyond the buffer's
    // five.
    EXPECT_EQ(d.out[FakeUsbBackend::SmallOut], (Bytes{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2}));
    EXPECT_EQ(d.out[FakeUsbBackend::PacketOut], (Bytes{1, 2, 3}));
}

// A device that always has 8 more bytes ready at the current time. A drain that waits for silence
// would never end on it, so a limit on the bytes has to stop it.
class EndlessPeer final : public IFakeUsbPeer {
public:
    void Out(int64_t, uint8_t, std::span<const uint8_t>) override {}
    std::optional<Bytes> In(int64_t, uint8_t) override { return Bytes(8, 0x55); }
    std::optional<int64_t> NextInMs(int64_t now, uint8_t) override { return now; }
    bool Gone() const override { return false; }
};

TEST_F(UsbTest, PurgeCountsWhatItDropsAndStopsOnAnEndlessStream) {
    FakeUsbDevice& d = fake->AddDevice(100);
    auto dev = Open(d);
    for (int i = 0; i < 3; ++i)
        fake->QueueIn(d, FakeUsbBackend::SmallIn, {static_cast<uint8_t>(i)});
    QueueBlock(d, Ramp(200));
    // Purge empties both IN endpoints and returns the sum, here 3 single bytes and a 200-byte
    // block.
    EXPECT_EQ(dev->Purge(), 3 + 200);
    Bytes buf(1);
    EXPECT_EQ(dev->ReadPacket(buf, 1), 0);

    EndlessPeer endless;
    d.peer = &endless;
    const int dropped = dev->Purge();
    EXPECT_GE(dropped, TUsbDevice::MaxDrainBytes);
    // Each of the two IN endpoints may reach the limit, and the transfer that crosses it may bring
    // some bytes more; 512 per endpoint is allowed for that.
    EXPECT_LE(dropped, 2 * (TUsbDevice::MaxDrainBytes + 512));
}

// Aborts the wait once time reaches AtMs, as the Cancel button would.
class AbortingPeer final : public IFakeUsbPeer {
public:
    explicit AbortingPeer(int64_t AtMs) : at_(AtMs) {}
    void Out(int64_t, uint8_t, std::span<const uint8_t>) override {}
    // Raises the abort from inside a running transfer, once, and delivers no data, so the read
    // under test can end by the abort or by its empty transfers but not by a byte.
    std::optional<Bytes> In(int64_t now, uint8_t) override {
        if (now >= at_ && !Delay.Aborted())
            Delay.Abort();
        return std::nullopt;
    }
    // Announces the abort time as the next event while it lies ahead; afterwards nothing more is
    // due and the transfer runs to its time-out.
    std::optional<int64_t> NextInMs(int64_t now, uint8_t) override {
        return now < at_ ? std::optional<int64_t>(at_) : std::nullopt;
    }
    bool Gone() const override { return false; }

private:
    int64_t at_;
};

TEST_F(UsbTest, AbortedDelayAndVanishedDeviceEndReadsAtOnce) {
    FakeUsbDevice& d = fake->AddDevice(100);
    auto dev = Open(d);
    // A byte is waiting, so the 0 from the first read below is due to the abort and not to an
    // empty endpoint.
    fake->QueueIn(d, FakeUsbBackend::SmallIn, {1});
    Bytes buf(259);
    Delay.Abort();
    EXPECT_EQ(dev->Read(buf, 3), 0);
    EXPECT_EQ(dev->Read(buf, 258), 0);
    // The abort is checked before the first transfer, on the byte-wise path (High 3) and on the
    // block path (High 258) alike.
    EXPECT_EQ(d.inTransfers[FakeUsbBackend::SmallIn] + d.inTransfers[FakeUsbBackend::PacketIn], 0);
    // The abort stays set until it is cleared; without this the next read would end before its
    // first transfer.
    Delay.ResetForTests();

    // An abort during the third transfer ends the read when that transfer ends.
    Bytes none(5);
    const int64_t start = clock.NowMs();
    // 250 ms falls into the third transfer, which runs from 200 to 300 ms. A transfer under way is
    // not cut short, so the read ends at 300 ms, long before its 31 empty transfers.
    AbortingPeer aborting(start + 250);
    d.peer = &aborting;
    EXPECT_EQ(dev->Read(none, 4), 0);
    EXPECT_EQ(d.inTransfers[FakeUsbBackend::SmallIn], 3);
    EXPECT_EQ(clock.NowMs() - start, 300);
    d.peer = nullptr;
    Delay.ResetForTests();

    const int64_t t0 = clock.NowMs();
    fake->RemoveDevice(d);
    EXPECT_EQ(dev->Read(buf, 3), 0);
    EXPECT_EQ(dev->Write(buf, 0, 1), 0);
    // With the device gone, reads and writes return 0 without waiting out a time-out, whereas
    // Reset throws.
    EXPECT_EQ(clock.NowMs(), t0);
    EXPECT_THROW(dev->Reset(), AppError);
}

TEST_F(UsbTest, ResetFailureRaisesItsText) {
    FakeUsbDevice& d = fake->AddDevice(100);
    auto dev = Open(d);
    dev->Reset();
    EXPECT_EQ(d.resets, 1);
    d.resetError = LIBUSB_ERROR_IO;
    try {
        dev->Reset();
        ADD_FAILURE() << "no throw";
    } catch (const AppError& e) {
        EXPECT_EQ(e.text(), "Unable to reset USB device");
    }
    d.resetError = 0;
    dev->Reset(); // the lock was let go
    // The counter went from 1 to 2 over three calls: the refused reset is not counted.
    EXPECT_EQ(d.resets, 2);
}

// Of five devices two are kept. One has other IDs, one fails when its descriptor is read and one
// has been removed; these are passed over without an error and without keeping a reference.
TEST_F(UsbTest, FindDevicesKeepsMatchingReadableDevicesAndBalancesReferences) {
    FakeUsbDevice& a = fake->AddDevice(1);
    FakeUsbDevice& other = fake->AddDevice(2, 0x04D8, 0x0001);
    FakeUsbDevice& unreadable = fake->AddDevice(3);
    unreadable.descriptorError = LIBUSB_ERROR_IO;
    FakeUsbDevice& gone = fake->AddDevice(4);
    fake->RemoveDevice(gone);
    FakeUsbDevice& b = fake->AddDevice(5);
    {
        TNotifyList list = LibusbxPro()->FindDevices(RecorderUsbVendorId, RecorderUsbProductId);
        ASSERT_EQ(list.Count(), 2);
        EXPECT_EQ(list.Items(0), fake->Handle(a));
        EXPECT_EQ(list.Items(1), fake->Handle(b));
        EXPECT_EQ(a.refs, 1);
        EXPECT_EQ(other.refs, 0);
        // The list holds one reference for each entry. Deleting an entry gives its reference back
        // at once, and the end of the scope gives back the rest.
        list.Delete(0);
        EXPECT_EQ(a.refs, 0);
    }
    for (FakeUsbDevice* d : {&a, &other, &unreadable, &gone, &b})
        EXPECT_EQ(d->refs, 0);
}

// A failed start does not throw when the library object is made; Loaded() turns false and each
// later call throws instead. The number in the text differs by function, so a message shows which
// call was refused.
TEST_F(UsbTest, LibraryThatFailsToStartRefusesEveryCallWithItsCode) {
    auto broken = std::make_shared<FakeUsbBackend>();
    broken->initError = LIBUSB_ERROR_OTHER;
    SetLibusbxProBackend(broken);
    auto library = LibusbxPro();
    EXPECT_FALSE(library->Loaded());
    const QString cr = QStringLiteral("\r");
    struct Case {
        std::function<void()> call;
        QString text;
    };
    libusb_device** list = nullptr;
    const Case cases[] = {
        {[&] { library->FindDevices(RecorderUsbVendorId, RecorderUsbProductId); }, "USB library not loaded" + cr + "Code #15"},
        {[&] { library->GetDeviceList(&list); }, "USB library not loaded" + cr + "Code #11"},
        {[&] { library->BulkTransfer(nullptr, 0x81, nullptr, 0, nullptr, 100); }, "USB library not loaded" + cr + "Code #1"},
        {[&] { library->UnrefDevice(nullptr); }, "USB library not loaded" + cr + "Code #23"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no throw for " << c.text.toStdString();
        } catch (const AppError& e) {
            EXPECT_EQ(e.text(), c.text);
        }
    }
    // The test's own reference has to go before the backend is exchanged, so that the broken
    // library is finished when its exits are counted.
    library.reset();
    SetLibusbxProBackend(fake);
    EXPECT_EQ(broken->exits, 0); // never started, never stopped
    // The counterpart with a working backend: one start, and one stop by the time the backend is
    // taken away.
    LibusbxPro();
    SetLibusbxProBackend(nullptr);
    EXPECT_EQ(fake->inits, 1);
    EXPECT_EQ(fake->exits, 1);
}

// ILink counts bytes while TUsbDevice takes a highest index, so UsbLink passes size - 1: 2 bytes
// become High 1, and 259 become High 258, which selects the packet endpoint. Passing the size
// unchanged would miss the block read.
TEST_F(UsbTest, UsbLinkReadsNBytesAsHighNMinusOne) {
    FakeUsbDevice& d = fake->AddDevice(100);
    UsbLink link(Open(d));
    EXPECT_TRUE(link.IsOpen());
    // The link is open, yet both calls report false: control lines cannot be switched over this
    // link.
    EXPECT_FALSE(link.SetDtr(true));
    EXPECT_FALSE(link.SetRts(true));
    EXPECT_TRUE(link.Write(Bytes{7, 8}));
    EXPECT_EQ(d.out[FakeUsbBackend::SmallOut], (Bytes{7, 8}));

    fake->QueueIn(d, FakeUsbBackend::SmallIn, {9});
    fake->QueueIn(d, FakeUsbBackend::SmallIn, {10});
    Bytes two(2);
    EXPECT_EQ(link.Read(two, 600000, 4000), 2u);
    EXPECT_EQ(two, (Bytes{9, 10}));
    // 259 bytes are one download block on the packet endpoint.
    QueueBlock(d, Ramp(256));
    Bytes block(259);
    EXPECT_EQ(link.Read(block, 600000, 4000), 259u);
    EXPECT_EQ(d.inTransfers[FakeUsbBackend::PacketIn], 1);

    // One of two bytes goes out; the link turns such a partial write into false.
    d.outLimit = 1;
    EXPECT_FALSE(link.Write(Bytes{1, 2}));
    link.Close();
    EXPECT_EQ(link.Read(two, 100, 100), 0u);
}

// The command layer over UsbLink and the simulator's USB box.
class UsbBoxTest : public UsbTest {
protected:
    // The order matters: the base installs the fake backend, CurrentLogger must exist before its
    // type is set, and the box is built on the engine before it is attached to the device. The two
    // Form2 hooks then lead SelectUsbDevice to this fake device and wrap it in a UsbLink.
    void SetUp() override {
        UsbTest::SetUp();
        ResetCom4ForTests();
        ResetGlobalVariables();
        CreateCurrentLogger(AllModels());
        CurrentLogger->SetLoggerType(KvoBrivoNr);
        SizeIoBuffer(KvoBrivoNr);
        engine.emplace(recsim::MakeRecorder(recsim::Preset::Idle));
        box.emplace(*engine, clock.NowMs());
        device = &fake->AddDevice(0x0102);
        fake->AttachUsbBox(*device, *box);
        Form2.SetUsbLinkFactory([](std::shared_ptr<ICommunicationDevice> d) -> std::unique_ptr<ILink> {
            return std::make_unique<UsbLink>(std::move(d));
        });
        Form2.SetUsbDeviceChooser([this] { return OpenUsbDevice(fake->Handle(*device)); });
    }
    // The reverse of SetUp: the Com4 state goes first, while the backend its link works on is
    // still installed, and the base removes that backend last.
    void TearDown() override {
        ResetCom4ForTests();
        ResetCurrentLogger();
        ResetGlobalVariables();
        UsbTest::TearDown();
    }

    FakeShell shell;
    std::optional<recsim::Engine> engine;
    // Declared after the engine it is built on, so it is destroyed before it.
    std::optional<recsim::UsbBox> box;
    FakeUsbDevice* device = nullptr;
};

TEST_F(UsbBoxTest, CommandLayerWakesAndReadsIdentityAndIdMemory) {
    ASSERT_TRUE(Form2.SelectUsbDevice());
    ASSERT_TRUE(OpenComPort(KvoBrivoNr));
    ASSERT_TRUE(ReconnectRecorder(KvoBrivoNr));
    EXPECT_TRUE(CurrentRecorder().RecorderOnline);

    ASSERT_TRUE(ReadAcked(cmdReadEpId, 4));
    // Identity 61, firmware 14, serial 1234 = 0x04D2 low byte first.
    EXPECT_EQ(Bytes(Form2.IoBuffer.begin() + 1, Form2.IoBuffer.begin() + 5), (Bytes{61, 14, 0xD2, 0x04}));

    const uint16_t ridLength = LoggerTypeTable[KvoBrivoNr].RidLength;
    ASSERT_TRUE(ReadAcked(cmdReadRid, ridLength));
    // Copied with index 0 included to keep the numbering from 1 that CalcRidCrc and the CRC at 30
    // (low byte) and 31 (high byte) use. The comparison with the engine's memory leaves index 0
    // out.
    const Bytes rid(Form2.IoBuffer.begin(), Form2.IoBuffer.begin() + ridLength + 1);
    EXPECT_EQ(Bytes(rid.begin() + 1, rid.end()), Bytes(engine->State().rid.begin() + 1, engine->State().rid.end()));
    const auto crc = CalcRidCrc(rid, KvoBrivoNr);
    ASSERT_TRUE(crc.has_value());
    EXPECT_EQ(*crc, rid[30] | (rid[31] << 8));
}

// SetUp has already attached an engine that answers, so engine and box are rebuilt with the silent
// option and attached again.
TEST_F(UsbBoxTest, SilentRecorderGivesEchoTimeoutAfterThreeSecondsPerByte) {
    engine.reset();
    box.reset();
    recsim::EngineOptions silent;
    silent.silent = true;
    engine.emplace(recsim::MakeRecorder(recsim::Preset::Idle), silent);
    box.emplace(*engine, clock.NowMs());
    fake->AttachUsbBox(*device, *box);
    ASSERT_TRUE(Form2.SelectUsbDevice());
    // The engine is marked awake by hand, as the test skips the wake-up; the missing echo then
    // comes from the silence alone.
    engine->State().awake = true;
    const int64_t t0 = clock.NowMs();
    EXPECT_FALSE(ReadAcked(cmdReadEpId, 4));
    EXPECT_EQ(Form2.LastComError, rceEchoTimeout);
    // The purge's two 10 ms drains, then 31 empty 100 ms transfers for the echo.
    EXPECT_EQ(clock.NowMs() - t0, 2 * 10 + 31 * 100);
}

// The Cancel button over USB: real threads on the system clock, a device that never answers.
class UsbAbortTest : public ::testing::Test {
protected:
    // Not derived from UsbTest, whose virtual clock would be in force here too; this test needs
    // waits that really take time while another thread aborts them.
    void SetUp() override {
        ResetCom4ForTests();
        SetLibusbxProBackend(fake);
    }
    void TearDown() override {
        ResetCom4ForTests();
        SetLibusbxProBackend(nullptr);
    }
    FakeShell shell;
    std::shared_ptr<FakeUsbBackend> fake = std::make_shared<FakeUsbBackend>();
};

TEST_F(UsbAbortTest, AbortFromTheTestThreadEndsAReadOnASilentDevice) {
    FakeUsbDevice& silent = fake->AddDevice(0x0102);
    Form2.SetUsbDeviceChooser([&] { return OpenUsbDevice(fake->Handle(silent)); });
    ASSERT_TRUE(Form2.SelectUsbDevice());
    Form2.Timings.ReadTimeoutMs = 60000; // long, though USB reads go by their own 100 ms transfers
    const auto result = AbortedIdentityRead();
    ASSERT_TRUE(result) << "the read still blocked 30 s after the abort";
    // The read fails with the cancel code and not with an echo time-out, which is how the caller
    // tells the user's abort from a dead recorder.
    EXPECT_EQ(*result, std::make_pair(false, rceCancelled));
    // The command byte went out once and nothing followed, since the echo it waits for never came.
    EXPECT_EQ(silent.out[FakeUsbBackend::SmallOut], Bytes{cmdReadEpId});
    // The echo read stopped at the abort instead of running out its 31 empty transfers.
    EXPECT_LT(silent.inTransfers[FakeUsbBackend::SmallIn], 31);
}

} // namespace

namespace {

// A memory download through the box: 256-byte CRC blocks come as packets without trailer,
// the others byte by byte; nothing is checked, the file must still be the memory.
TEST_F(UsbBoxTest, DownloadThroughTheBox) {
    for (const uint8_t firmware : {uint8_t{14}, uint8_t{16}}) {
        SCOPED_TRACE(testing::Message() << "firmware " << int(firmware));
        // Each firmware starts from a fresh fixture. The calls stay paired with the framework's
        // own: its SetUp is undone here, and its TearDown undoes the last SetUp of the loop.
        TearDown();
        SetUp();
        box.reset();
        recsim::PresetOptions preset;
        preset.firmware = firmware;
        // Not a multiple of 256: 3 * 256 = 768 leaves 232 bytes, so the memory does not divide
        // evenly into 256-byte blocks.
        preset.memoryBytes = 1000;
        engine.emplace(recsim::MakeRecorder(recsim::Preset::Measuring, preset));
        box.emplace(*engine, clock.NowMs());
        fake->AttachUsbBox(*device, *box);
        // The identity is not read in this test, so the logger is told the firmware directly; it
        // has to agree with the engine's preset.
        CurrentLogger->Firmware = firmware;
        ASSERT_TRUE(Form2.SelectUsbDevice());
        ASSERT_TRUE(OpenComPort(KvoBrivoNr));
        engine->State().awake = true;

        QTemporaryDir dir;
        const QString dad = dir.filePath("x.DAD");
        TIgnoreDataStats none;
        ASSERT_TRUE(RetrieveBlocksToFile(1000, dad, KvoBrivoNr, none)) << int(Form2.LastComError);
        QFile f(dad);
        // Opened without the Text flag, so the line ends are compared as the bytes \r\n on every
        // platform.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray expected;
        for (const uint8_t b : engine->State().memory)
            expected += QByteArray::number(b) + "\r\n";
        // The file holds one decimal number per line, so a memory byte 255 becomes "255\r\n".
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both contents in full.
        EXPECT_TRUE(f.readAll() == expected);
        EXPECT_EQ(Form2.Download.BytesReceived, 1000);
    }
}

} // namespace
