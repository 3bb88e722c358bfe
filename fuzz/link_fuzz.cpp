// The connect sequence and the block download against the simulated recorder, over a link that
// changes the recorder's replies as the input says: bytes flipped, dropped, inserted, or the
// line cut from some byte on. Time is virtual, so pauses and timeouts cost nothing.
//
// Input: flags (what runs, preset, firmware, what lies at the download's ".part" name: nothing,
// a file an earlier attempt left, a link to a file outside, or (one more byte) a hard link to
// it, a FIFO, a folder or a link to a FIFO), the byte count to download, then the changes: each
// a distance in recorder bytes from the previous one, an action and a value.
// Checks, after a step that succeeded:
//   - connect: the ID image the program keeps is the recorder's, unless the program saw the
//     CRC fail twice and went on with two equal reads, or the image it got carries a valid
//     CRC of its own (the check cannot see the change);
//   - download: the raw data file holds exactly the recorder's memory, except in blocks whose
//     changed data came with a number byte and a check (firmware below 16: the position-free
//     check byte, where equal changes cancel; 16 on: CRC-16) that agree with it: the link
//     really delivered such a block, and no check can tell.
// Always: the file outside the folder keeps its bytes, and a download over anything but a
// regular file at the ".part" name fails before it writes (and does not wait on a FIFO).
#include "FuzzSupport.h"
#include "core/RecorderBase.h"

#include "conversion/ConversionSettings.h"
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/GlobalVariables.h"
#include "recorder/IdDecoding.h"
#include "link/Com4.h"
#include "link/DataStats.h"
#include "link/Delay.h"
#include "link/RawDataFile.h"
#include "recorder/CalibRanges.h"
#include "recorder/ClockFiles.h"
#include "operations/Connect.h"
#include "recorder/ImageLoad.h"
#include "recorder/MemoryImages.h"
#include "operations/RecorderReport.h"
#include "operations/SettingsTools.h"
#include "platform/AppPaths.h"
#include "support/AllModels.h"
#include "support/FakeShell.h"
#include "support/FixedEstimateServices.h"
#include "support/ProgramState.h"
#include "support/RecordingF10Window.h"
#include "support/RecordingPresenter.h"
#include "support/SimLink.h"
#include "support/VirtualClock.h"

#include "recsim/Blocks.h"
#include "recsim/Checks.h"
#include "recsim/Engine.h"
#include "recsim/ModelFacts.h"
#include "recsim/Presets.h"
#include "recorder/Recorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <span>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Action : uint8_t { Flip, Drop, Insert, Cut };

struct Change {
    Action What;
    uint8_t Value;
};

// A SimLink whose recorder bytes pass through the changes; it keeps every byte it hands to
// the program, in order.
class ChangingLink final : public ILink {
public:
    ChangingLink(recsim::Engine& Engine, const std::map<int64_t, Change>& Changes, std::vector<uint8_t>& Delivered)
        : inner_(Engine), changes_(Changes), delivered_(Delivered) {
        inner_.OnError = [this](TLinkError e) {
            if (OnError)
                OnError(e);
        };
    }
    bool Open(uint32_t Baud) override { return inner_.Open(Baud); }
    void Close() override { inner_.Close(); }
    bool IsOpen() const override { return inner_.IsOpen(); }
    bool SetBaud(uint32_t Baud) override { return inner_.SetBaud(Baud); }
    bool SetDtr(bool On) override { return inner_.SetDtr(On); }
    bool SetRts(bool On) override { return inner_.SetRts(On); }
    void Purge() override {
        inner_.Purge();
        pending_.clear();
    }
    bool Write(std::span<const uint8_t> Data) override { return inner_.Write(Data); }
    void Abort() override { inner_.Abort(); }
    QString ErrorText() const override { return inner_.ErrorText(); }

    std::size_t Read(std::span<uint8_t> Data, int TotalTimeoutMs, int InterByteTimeoutMs) override {
        // Pull until enough changed bytes are there or the recorder has nothing more in time.
        while (pending_.size() < Data.size()) {
            std::vector<uint8_t> chunk(Data.size() - pending_.size());
            const std::size_t got = inner_.Read(chunk, TotalTimeoutMs, InterByteTimeoutMs);
            for (std::size_t i = 0; i < got; ++i)
                pass(chunk[i]);
            if (got < chunk.size())
                break;
        }
        const std::size_t n = std::min(Data.size(), pending_.size());
        for (std::size_t i = 0; i < n; ++i) {
            Data[i] = pending_.front();
            delivered_.push_back(pending_.front());
            pending_.pop_front();
        }
        return n;
    }

private:
    void pass(uint8_t b) {
        const int64_t at = position_++;
        if (cut_)
            return;
        const auto c = changes_.find(at);
        if (c == changes_.end()) {
            pending_.push_back(b);
            return;
        }
        switch (c->second.What) {
        case Action::Flip:
            pending_.push_back(static_cast<uint8_t>(b ^ (c->second.Value | 1)));
            break;
        case Action::Drop:
            break;
        case Action::Insert:
            pending_.push_back(c->second.Value);
            pending_.push_back(b);
            break;
        case Action::Cut:
            cut_ = true;
            break;
        }
    }

    SimLink inner_;
    const std::map<int64_t, Change>& changes_;
    std::vector<uint8_t>& delivered_;
    std::deque<uint8_t> pending_;
    int64_t position_ = 0;
    bool cut_ = false;
};

void resetAll() {
    ResetConnectState();
}

// The decimal lines of a raw data file as bytes; nullopt for a line that is no byte.
std::optional<std::vector<uint8_t>> rawFileBytes(const QString& Path) {
    const std::vector<uint8_t> text = ReadFuzzFile(Path);
    std::vector<uint8_t> bytes;
    int value = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const uint8_t c = text[i];
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value * 10) + (c - '0');
            if (value > 255)
                return std::nullopt;
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' && value >= 0) {
            bytes.push_back(static_cast<uint8_t>(value));
            value = -1;
            ++i;
        } else {
            return std::nullopt;
        }
    }
    if (value >= 0)
        return std::nullopt;
    return bytes;
}

// Whether the link delivered these data bytes of block Info (their first Written bytes are
// what the file holds) followed by the block's number and a check that agrees with them.
bool deliveredWithAgreeingCheck(const std::vector<uint8_t>& Delivered, const recsim::BlockLayout& Layout,
                                const recsim::BlockInfo& Info, std::span<const uint8_t> Written) {
    const std::size_t len = static_cast<std::size_t>(Info.length);
    const std::size_t whole = len + static_cast<std::size_t>(Layout.TrailerLength());
    for (std::size_t p = 0; p + whole <= Delivered.size(); ++p) {
        if (!std::equal(Written.begin(), Written.end(), Delivered.begin() + static_cast<std::ptrdiff_t>(p)))
            continue;
        const std::span<const uint8_t> data(Delivered.data() + p, len);
        if (Delivered[p + len] != Info.number)
            continue;
        if (Layout.crc) {
            const uint16_t crc = recsim::BlockCrc16(data);
            if (Delivered[p + len + 1] == (crc >> 8) && Delivered[p + len + 2] == (crc & 0xFF))
                return true;
        } else if (Delivered[p + len + 1] == recsim::BlockCheckByte(data)) {
            return true;
        }
    }
    return false;
}

QByteArray readFile(const QString& Path) {
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Puts at Part what Kind says (the AtPart order), beside a file outside the download's folder.
void plantAtPart(int Kind, const QString& Part, const QString& Outside, const QByteArray& OutsideBytes) {
    QDir().mkpath(Outside);
    const QString victim = Outside + QStringLiteral("/victim.txt");
    const QString pipe = Outside + QStringLiteral("/pipe");
    QFile v(victim);
    if (v.open(QIODevice::WriteOnly | QIODevice::Truncate))
        v.write(OutsideBytes);
    v.close();
    ::mkfifo(QFile::encodeName(pipe).constData(), 0600);
    const QByteArray at = QFile::encodeName(Part);
    switch (Kind) {
    case 1: {
        QFile left(Part);
        if (left.open(QIODevice::WriteOnly))
            left.write("7\r\n8\r\n");
        break;
    }
    case 2: ::symlink(QFile::encodeName(victim).constData(), at.constData()); break;
    case 3: ::link(QFile::encodeName(victim).constData(), at.constData()); break;
    case 4: ::mkfifo(at.constData(), 0600); break;
    case 5: QDir().mkpath(Part); break;
    case 6: ::symlink(QFile::encodeName(pipe).constData(), at.constData()); break;
    default: break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzInit();
    ClearFuzzDir();
    resetAll();
    FuzzInput in(Data, Size);
    const uint8_t flags = in.Byte();
    const int steps = flags & 3; // 0 connect, 1 download, 2 and 3 connect then download
    // A download needs measurements in the memory.
    const recsim::Preset preset = (flags & 4) || steps != 0 ? recsim::Preset::Measuring : recsim::Preset::Idle;
    const uint8_t firmware = static_cast<uint8_t>(12 + ((flags >> 3) & 7) % 5); // 12..16
    enum class AtPart { Nothing, Leftover, SymLink, HardLink, Fifo, Folder, LinkToFifo };
    AtPart atPart = static_cast<AtPart>(flags >> 6);
    if (atPart == AtPart::HardLink)
        atPart = static_cast<AtPart>(3 + in.Byte() % 4);
    const uint32_t memoryBytes = 200 + in.Word() % 3000;
    std::map<int64_t, Change> changes;
    int64_t at = 0;
    while (in.Left() >= 3 && changes.size() < 64) {
        at += in.Word();
        const uint8_t a = in.Byte();
        changes[at] = Change{static_cast<Action>(a & 3), static_cast<uint8_t>(a >> 2)};
    }

    VirtualClockScope clock;
    FakeShell shell;
    FixedEstimateServices estimate;
    RecordingF10Window window;
    auto presenter = RecordingPresenter::Install();
    SetF10Window(&window);
    EditionIndex = 2;
    ApplyEditionModelOverrides(2);
    CreateCurrentLogger({KvoBrivoNr});
    CurrentLogger->SetLoggerType(KvoBrivoNr);
    CurrentLogger->Firmware = LoggerFirmwareWithoutRecorder(KvoBrivoNr);
    ResizeMemoryImages(KvoBrivoNr);
    SizeIoBuffer(KvoBrivoNr);
    AppPaths::setRoot(FuzzDir());
    TypeDataDir = FuzzDir() + QStringLiteral("/Kvo");
    shell.rbdDir = FuzzDir() + QStringLiteral("/RBD");

    recsim::PresetOptions options;
    options.firmware = firmware;
    options.serial = 1234;
    options.memoryBytes = memoryBytes;
    std::unique_ptr<recsim::Engine> engine =
        std::make_unique<recsim::Engine>(recsim::MakeRecorder(preset, options), recsim::MakeOptions(preset));
    std::vector<uint8_t> delivered;
    Form2.SetSerialLinkFactory([&](const QString&) -> std::unique_ptr<ILink> {
        return std::make_unique<ChangingLink>(*engine, changes, delivered);
    });
    Form2.ComPortNumber = QStringLiteral("ttyS0");
    Form2.ComBaudRate = 4800;

    bool portReady = false;
    if (steps != 1) {
        TConnectParams params;
        RunConnectSequence(params);
        if (FuzzVerbose())
            std::fprintf(stderr, "connect: %s\n", params.Success == 1 ? "succeeded" : "failed");
        if (params.Success == 1) {
            const std::vector<uint8_t>& rid = engine->State().rid;
            const std::size_t n = std::min(rid.size(), CurrentRecorder().RidImage.size());
            const bool same = std::equal(rid.begin() + 1, rid.begin() + static_cast<std::ptrdiff_t>(n), CurrentRecorder().RidImage.begin() + 1);
            const uint16_t crc = recsim::RidCrc(CurrentRecorder().RidImage, 2, CurrentLogger->Firmware);
            const bool ownCrc = CurrentRecorder().RidImage.size() > 31 && CurrentRecorder().RidImage[30] == (crc & 0xFF) && CurrentRecorder().RidImage[31] == (crc >> 8);
            FUZZ_CHECK(same || CurrentRecorder().CrcFailButReadsEqual || ownCrc, "connect succeeded with an ID image the recorder does not hold");
            portReady = true;
        }
    } else {
        CurrentLogger->Firmware = firmware;
        CurrentLogger->SetSerialNumber(1234);
        if (OpenComPort(KvoBrivoNr)) {
            engine->State().awake = true;
            portReady = true;
        }
    }

    if (steps != 0 && portReady) {
        const std::vector<uint8_t> memory = engine->State().memory;
        const int32_t count = static_cast<int32_t>(std::min<std::size_t>(memory.size(), memoryBytes));
        const QString dad = FuzzDir() + QStringLiteral("/12T1234.DAD");
        const QString outside = FuzzDir() + QStringLiteral("/outside");
        const QByteArray outsideBytes = "the user's own file\n";
        plantAtPart(static_cast<int>(atPart), TRawDataFile::PartFileName(dad), outside, outsideBytes);
        TIgnoreDataStats stats;
        delivered.clear();
        const bool downloaded = RetrieveBlocksToFile(count, dad, KvoBrivoNr, stats);
        FUZZ_CHECK(readFile(outside + QStringLiteral("/victim.txt")) == outsideBytes,
                   "the download wrote to a file outside its folder");
        const bool regularAtPart = atPart == AtPart::Nothing || atPart == AtPart::Leftover || atPart == AtPart::HardLink;
        FUZZ_CHECK(regularAtPart || (!downloaded && !QFileInfo::exists(dad)),
                   "the download went on over something that is no regular file at its .part name");
        if (FuzzVerbose())
            std::fprintf(stderr, "download of %d bytes: %s\n", count, downloaded ? "succeeded" : "failed");
        if (downloaded) {
            const auto file = rawFileBytes(dad);
            FUZZ_CHECK(file.has_value(), "the raw data file has a line that is no byte");
            FUZZ_CHECK(file->size() == static_cast<std::size_t>(count),
                       std::to_string(file->size()) + " bytes in the file, " + std::to_string(count) + " asked");
            const recsim::BlockLayout layout = recsim::LayoutFor(*recsim::FindModel(2), engine->State().firmware);
            for (int i = 1;; ++i) {
                const recsim::BlockInfo b = layout.Block(i);
                if (b.offset >= count)
                    break;
                const std::size_t from = static_cast<std::size_t>(b.offset);
                const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(b.length), static_cast<std::size_t>(count) - from);
                const std::span<const uint8_t> written(file->data() + from, n);
                if (std::equal(written.begin(), written.end(), memory.begin() + static_cast<std::ptrdiff_t>(from)))
                    continue;
                FUZZ_CHECK(deliveredWithAgreeingCheck(delivered, layout, b, written),
                           "block " + std::to_string(i) + " accepted with data its check does not confirm");
            }
        }
    }

    CloseComPort();
    Form2.SetSerialLinkFactory({});
    ResetCom4ForTests(); // the link goes before the engine it talks to
    UnregisterF10Window(&window);
    ResetMessagePresenter();
    resetAll();
    return 0;
}

std::vector<FuzzSeed> MakeFuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    // flags, memory word, then changes (distance word, action | value << 2).
    seeds.push_back({"connect-idle-fw14-clean", {0x10, 0, 0}});
    seeds.push_back({"connect-measuring-fw16-flip", {0x24, 0, 0, 40, 0, 0x0C}});
    seeds.push_back({"download-fw12-clean", {0x01, 0x20, 0x03}});
    seeds.push_back({"download-fw16-clean", {0x21, 0x20, 0x03}});
    // A flipped data byte, a dropped one, an inserted one, then the line cut.
    seeds.push_back({"download-fw12-flip-drop-insert", {0x01, 0x00, 0x02, 10, 0, 0x20, 200, 0, 0x01, 150, 0, 0x2A}});
    seeds.push_back({"download-fw16-cut", {0x21, 0x00, 0x02, 0x40, 0x01, 0x03}});
    seeds.push_back({"connect-then-download-fw15", {0x1E, 0x00, 0x04, 0x30, 0x00, 0x04}});
    // What lies at the .part name: a leftover, a link outside, then (a byte more) a hard link, a
    // FIFO, a folder, a link to a FIFO.
    seeds.push_back({"download-fw12-part-leftover", {0x41, 0x20, 0x03}});
    seeds.push_back({"download-fw12-part-symlink", {0x81, 0x20, 0x03}});
    seeds.push_back({"download-fw16-part-hardlink", {0xE1, 0x00, 0x20, 0x03}});
    seeds.push_back({"download-fw12-part-fifo", {0xC1, 0x01, 0x20, 0x03}});
    seeds.push_back({"download-fw12-part-folder", {0xC1, 0x02, 0x20, 0x03}});
    seeds.push_back({"connect-then-download-fw15-part-link-to-fifo", {0xDE, 0x03, 0x00, 0x04}});
    return seeds;
}
