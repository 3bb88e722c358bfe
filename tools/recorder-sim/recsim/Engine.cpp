/*
 * Simulates the recorder's end of the serial line on a millisecond clock that the caller supplies.
 * Received bytes drive a phase machine: an idle command byte is looked up as a CommandForm, and
 * that form decides which acknowledges, data bytes, echoes or blocks follow. Replies are queued
 * with the time they are due and wait until the caller takes them. Line changes and received bytes
 * first go through Advance, which brings the measuring schedule, streams and timeouts up to date,
 * so that an event is judged against the state of its own moment. The register images, the memory
 * and the clock live in state_ and are shared by the command handlers and the schedule, while
 * configured faults are matched by command, occurrence and byte position as bytes go in and out.
 */
#include "recsim/Engine.h"

#include "recsim/Checks.h"
#include "recsim/Live.h"
#include "recsim/Mes.h"
#include "recsim/Stream.h"
#include "recsim/Memory.h"
#include "recsim/Satellite.h"
#include "recsim/TxTest.h"

#include <algorithm>
#include <stdexcept>

namespace recsim {

namespace {

// Days since 2000-01-01 for a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int y, int m, int d) {
    // January and February are counted as the end of the previous year, which puts the leap day
    // last. For 2000-01-01, y becomes 1999, era 4, yoe 399, doy 306 and doe 146037, and the result
    // is day 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves the origin from 0000-03-01 to 1970-01-01, and 10957 more days move it to
    // 2000-01-01. CivilFromDays adds the same two numbers back, so they must change together.
    return era * 146097 + doe - 719468 - 10957;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468 + 10957;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The three corrections take out the leap days gathered so far in the 400-year era; without
    // them the last days of a year could be counted into the next one.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
    // next civil year.
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Rounds toward minus infinity, where plain division rounds toward zero. Second -1 thus falls on
// day -1 with 86399 seconds left, that is 23:59:59 on 1999-12-31.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t SecondsOf(const ClockValue& c) {
    return DaysFromCivil(c.year, c.month, c.day) * 86400 + c.hour * 3600 + c.minute * 60 + c.second;
}

ClockValue ClockOfSeconds(int64_t secs) {
    const int64_t days = FloorDiv(secs, 86400);
    int64_t rest = secs - days * 86400;
    ClockValue out;
    CivilFromDays(days, out.year, out.month, out.day);
    out.hour = static_cast<int>(rest / 3600);
    rest %= 3600;
    out.minute = static_cast<int>(rest / 60);
    out.second = static_cast<int>(rest % 60);
    return out;
}

// The reference time of registers 18-23 (day, month, year - 2000, second, minute, hour) as the
// start command decodes it; values no clock has are held at the nearest one.
ClockValue ReferenceOf(const std::vector<uint8_t>& r) {
    // The caller must make sure that r reaches register 23. The values are plain binary, not BCD:
    // an erased register of 0xFF becomes day 31, month 12 or second 59. Day 31 in a shorter month
    // passes, and SecondsOf counts it on into the next month.
    ClockValue ref;
    ref.day = std::clamp<int>(r[18], 1, 31);
    ref.month = std::clamp<int>(r[19], 1, 12);
    ref.year = 2000 + r[20];
    ref.second = std::min<int>(r[21], 59);
    ref.minute = std::min<int>(r[22], 59);
    ref.hour = std::min<int>(r[23], 23);
    return ref;
}

bool IsFastCableModel(int m) { return m == 25 || m == 31 || m == 32; }

} // namespace

Engine::Engine(RecorderState state, EngineOptions options)
    : state_(std::move(state)), options_(std::move(options)), facts_(FindModel(state_.model)) {
    // The rest of the class uses facts_ without a null test, so an unknown model must not get past
    // the constructor.
    if (!facts_)
        throw std::invalid_argument("recorder model not simulated: " + std::to_string(state_.model));
    // Index equals register number and element 0 is unused, hence one element more than the
    // model's length. A shorter image is filled up with zeros, a longer one is cut.
    state_.rid.resize(static_cast<std::size_t>(facts_->ridLength) + 1u);
    state_.ram.resize(static_cast<std::size_t>(facts_->ramLength) + 1u);
    baud_ = facts_->baud;
}

bool Engine::Powered() const {
    // Models outside the box family do not depend on RTS for their power; for the box family RTS
    // is the supply unless the options override it.
    if (options_.alwaysPowered || !facts_->boxFamily)
        return true;
    return rts_;
}

bool Engine::BaudAnswered() const {
    if (options_.anyBaud)
        return true;
    // A list in the options replaces the model's own rate instead of adding to it, so the list
    // must name that rate too if it is still to be answered.
    if (options_.bauds.empty())
        return baud_ == facts_->baud;
    return std::find(options_.bauds.begin(), options_.bauds.end(), baud_) != options_.bauds.end();
}

int Engine::Occurrences(uint8_t command) const {
    // Counts the commands that were accepted; a byte without a form is not counted. The wake byte
    // is kept under command 0.
    const auto it = occurrences_.find(command);
    return it == occurrences_.end() ? 0 : it->second;
}

// An empty form is stored as an override too: it makes the command go unanswered rather than
// bringing the built-in form back. On model 33 HandleIdle takes kMesStart before it looks up a
// form, so an override has no effect there.
void Engine::SetCommandForm(uint8_t command, std::optional<CommandForm> form) { formOverrides_[command] = form; }

std::optional<CommandForm> Engine::CommandFormFor(uint8_t command) const {
    // The order of the tests is the precedence: overrides, satellite commands, the model's own
    // confirm and write commands, then the fixed numbers in the switch. A model whose write
    // command is 18 therefore gets the settings write and not the erase or status meant by 18
    // further down.
    if (const auto it = formOverrides_.find(command); it != formOverrides_.end())
        return it->second;
    const int m = state_.model;
    const int fw = state_.firmware;
    const bool legacy0 = m == 0 && state_.serial <= 549;
    const bool type2Legacy = m == 2 && state_.serial < 1000 && fw < 8;
    const bool wordInterval = fw >= facts_->wordIntervalMinFirmware;
    auto acked = [&](uint32_t length) {
        return CommandForm{legacy0 ? Form::ReadNoAck : Form::ReadAcked, length};
    };
    auto status = [&] { return CommandForm{(legacy0 || type2Legacy) ? Form::Status : Form::AckedStatus}; };
    // In mode 2 the recorder echoes a byte and, once the PC has acknowledged the echo, sends it a
    // second time; in mode 1 the echo is the single copy. With lastAbort, kAbort in place of the
    // acknowledge of the last byte also counts as acceptance.
    auto writeAcked = [&](uint32_t length, int mode, bool lastAbort = false) {
        CommandForm f{Form::WriteAcked, length};
        f.copies = mode == 2 ? 2 : 1;
        f.lastAckIsAbort = lastAbort;
        return f;
    };
    // Here the bytes are sent back and stored at once, with no acknowledge per byte. The ack flag
    // only says whether the PC must acknowledge the command echo before the first data byte.
    auto writeEchoed = [&](uint32_t length, int copies, bool ack) {
        CommandForm f{Form::WriteEchoed, length};
        f.copies = copies;
        f.ackFirst = ack;
        return f;
    };
    // Older firmware of these two models has a shorter ID memory. Commands 6 and 8 both take their
    // length from here, so reading and writing stay equally long.
    uint32_t ridLength = facts_->ridLength;
    if (m == 6 && fw < 8)
        ridLength = 475;
    else if (m == 23 && fw < 7)
        ridLength = 200;

    // The satellite recorder's chip commands; its on-line and set-up commands (1, 35, 42, 43)
    // are those below.
    if (m == 32)
        if (auto f = SatelliteCommandForm(command, state_.satellite))
            return f;
    if (command == facts_->confirmCmd)
        return acked(2);
    if (command == facts_->writeCmd) {
        if (legacy0)
            return std::nullopt; // the old recorders take settings with command 8
        if (type2Legacy)
            return writeEchoed(facts_->settingsLength, 2, true);
        // Model 23's older, shorter ID memory takes its first 117 settings bytes in mode 2.
        if (m == 23 && fw < 7)
            return writeAcked(117, 2);
        if (wordInterval)
            return writeAcked(facts_->settingsLength, 1, command == 18 && IsFastCableModel(m));
        return writeAcked(facts_->settingsLength, 2, command == 18 && IsFastCableModel(m));
    }
    if (m == 33 && IsTxModeCommand(command))
        return acked(1);
    switch (command) {
    case 1: {
        // The on-line poll: as many bytes as the model's channels give. The acoustic
        // receiver instead answers "U" and streams its MES packets.
        if (m == 34)
            return acked(1);
        if (m == 35)
            return acked(2);
        if (m == 8 || m == 32 || m == 33)
            return acked(8);
        if (m == 25) { // the Moorlin CTD measures first
            CommandForm f = acked(10);
            f.replyDelayMs = kMoorlinCtdDataDelayMs;
            return f;
        }
        return acked(6);
    }
    case 2: {
        // Without the acknowledge on the legacy model-0 recorder; temperature only on model 0
        // and the temperature-only variant (register 1 = 16), three words on the CTD and the
        // Moorlin GT and ES.
        const bool tVariant = state_.rid.size() > 1 && state_.rid[1] == 16;
        if (m == 34) // "U", then the single-byte stream
            return acked(1);
        if (m == 0 || tVariant)
            return acked(2);
        if (m == 6 || m == 1 || m == 30)
            return acked(6);
        return acked(4);
    }
    case 5: return acked(facts_->ramLength);
    case 6: return acked(ridLength);
    case 7:
        if (legacy0) // the whole memory at once, no blocks
            return CommandForm{Form::ReadNoAck,
                               std::max<uint32_t>(facts_->memoryBytes, static_cast<uint32_t>(state_.memory.size()))};
        return CommandForm{Form::Download};
    case 8:
        if (legacy0)
            return writeEchoed(ridLength, 2, false);
        if (type2Legacy)
            return writeEchoed(ridLength, 2, true);
        // Like the settings write: mode 1 from the word-interval firmware on, except model 23's
        // older, shorter ID memory.
        if (wordInterval && !(m == 23 && fw < 7))
            return writeAcked(ridLength, 1);
        return writeAcked(ridLength, 2);
    case 9:
    case 13:
    case 28: return status();
    case 10: return CommandForm{(facts_->ackedIdRead && !legacy0) ? Form::ReadAcked : Form::ReadNoAck, 4};
    case 12: return CommandForm{Form::ReadNoAck, 1};
    case 33:
    case 34:
        // Whole-chip erase: the PC sends no data byte; progress follows the acknowledge.
        if (m == 25 || m == 31 || (m == 32 && command == 33))
            return writeAcked(0, 1);
        return std::nullopt;
    // One number with three uses: on model 15 it is a page erase whose byte is the page number, on
    // word-interval firmware it writes register 45, and on older firmware it writes the two CRC
    // bytes and then register 45. StoreWritten splits the bytes the same way.
    case 14:
        if (m == 15)
            return writeAcked(1, 2);
        if (wordInterval)
            return writeAcked(1, 1);
        return writeAcked(3, 2);
    case 18:
        if (m == 15)
            return writeAcked(1, 2);
        if (m == 25 || m == 31) // block erase of chip 1: the echo comes when the block is erased
            return writeAcked(1, 1, true);
        return CommandForm{Form::AckedStatus};
    case 20:
        if (m == 25 || m == 31) // block erase of chip 2
            return writeAcked(1, 1, true);
        return writeAcked(m == 34 ? 7u : 5u, 1, IsFastCableModel(m));
    case 22: return writeEchoed(6, 1, !legacy0);
    case 23: return acked(6);
    case 24: return writeEchoed(2, 1, !legacy0);
    case 25: return acked(2);
    case 26: return writeEchoed(1, 1, !legacy0);
    case 27: return acked(1);
    case 35:
    case 39:
    case 42: return acked(1);
    case 40: return acked(m == 34 ? 6 : 10);
    case 41:
        if (m == 25 || m == 31)
            return CommandForm{Form::AckedStatus};
        return writeAcked(2, 1);
    case 43: return acked(8);
    case 86: return CommandForm{Form::AckedStatus};
    case 95:
        if (m == 32)
            return writeAcked(103680, 1);
        return std::nullopt;
    default: return std::nullopt;
    }
}

ClockValue Engine::ClockAt(int64_t nowMs) const {
    // The clock does not tick; it is worked out from the last set value plus the whole seconds
    // since clockSetMs. If it was set at 5000 ms, then 7999 ms reads two seconds later and 4999 ms
    // one second earlier.
    return ClockOfSeconds(SecondsOf(state_.clock) + FloorDiv(nowMs - state_.clockSetMs, 1000));
}

void Engine::SetClock(int64_t nowMs, const ClockValue& value) {
    ClockValue v = value;
    // A register write can make a date no calendar has; keep the clock a real date.
    v.month = std::clamp(v.month, 1, 12);
    v.day = std::clamp(v.day, 1, 31);
    v.hour = std::clamp(v.hour, 0, 23);
    v.minute = std::clamp(v.minute, 0, 59);
    v.second = std::clamp(v.second, 0, 59);
    state_.clock = v;
    // The new value starts a fresh second at nowMs, so whatever fraction of a second had run
    // before is dropped.
    state_.clockSetMs = nowMs;
}

// A firmware below level A (and model 22 below 7) is set in the 12-hour code whatever its
// control register says; below level A it also reports in that code unless Control2 bit 0x20
// asks for 24 hours. That is how the PC writes and reads the clock.
bool Engine::TakesTwelveHourCode() const {
    return state_.firmware < facts_->firmwareMinA || (state_.model == 22 && state_.firmware < 7);
}
bool Engine::ReadsTwelveHourCode() const {
    return state_.firmware < facts_->firmwareMinA && (state_.control2 & 0x20) == 0;
}

void Engine::SyncIdentityRegisters() {
    auto& rid = state_.rid;
    if (rid.size() > 9) {
        rid[2] = state_.idCode;
        rid[4] = static_cast<uint8_t>(state_.serial & 0xFF);
        rid[5] = static_cast<uint8_t>(state_.serial >> 8);
        rid[9] = state_.firmware;
    }
    // Registers 2, 4, 5 and 9 lie in the CRC's first range, so the CRC has to be stored after
    // them.
    StoreRidCrc(rid, state_.model, state_.firmware);
}

void Engine::SetRts(int64_t nowMs, bool on) {
    // Timeouts and scheduled records up to this moment are settled under the old line level before
    // the new one takes effect.
    Advance(nowMs);
    const bool was = rts_;
    rts_ = on;
    if (facts_->boxFamily && !options_.alwaysPowered) {
        if (!on) {
            // With the power gone, the exchange under way and a running silence are dropped, and
            // after power returns a wake byte is needed again.
            state_.awake = false; // the box lost power and the recorder with it
            ToIdle();
            silenced_ = false;
        }
    } else if (facts_->powerCycle) {
        // These models react to a full cycle, low and then high: the falling edge is remembered
        // and the next rising edge wakes the recorder. A first switch-on with no fall before it
        // does nothing here.
        if (was && !on)
            rtsLowSeen_ = true;
        if (!was && on && rtsLowSeen_) {
            rtsLowSeen_ = false;
            state_.awake = true;
            ToIdle();
            silenced_ = false;
        }
    }
}

void Engine::SetDtr(int64_t nowMs, bool on) {
    Advance(nowMs);
    dtr_ = on;
}

void Engine::SetBaud(int64_t nowMs, uint32_t baud) {
    Advance(nowMs);
    baud_ = baud;
}

void Engine::Advance(int64_t nowMs) {
    // The schedule runs first in whatever phase the line is, so measuring goes on during
    // downloads, streams and silences.
    RunSchedule(nowMs);
    if (phase_ == Phase::Stream) {
        RunStream(nowMs);
        return; // a stream runs until the PC ends it
    }
    // The quiet limit of a program store applies between blocks only, with no part of a block held
    // and no answer awaited. In the other cases the general inactivity limit below ends it.
    if (phase_ == Phase::ProgramStore && state_.satellite.storeBlock.empty() && !state_.satellite.storeAwaitsAnswer &&
        nowMs - std::max(lastActivityMs_, lastOutMs_) > kProgramStoreQuietMs) {
        ToIdle();
        return;
    }
    const int limit = phase_ == Phase::DownloadStream ? options_.downloadTimeoutMs : options_.innerTimeoutMs;
    // An end time of 0 means that the silence has no end of its own; it then lasts until the
    // inactivity limit below or a line event clears it.
    if (silenced_ && silenceEndsMs_ > 0 && nowMs >= silenceEndsMs_) {
        ToIdle();
        silenced_ = false;
        silenceEndsMs_ = 0;
    }
    // Quiet time counts from the later of the last byte received and the last byte due to go out.
    // As lastOutMs_ can lie in the future, a slow reply or an erase under way does not run into
    // the timeout.
    if (phase_ != Phase::Idle && nowMs - std::max(lastActivityMs_, lastOutMs_) > limit) {
        ToIdle();
        silenced_ = false;
        download_.active = false;
    }
}

std::vector<OutByte> Engine::TakeOutput() {
    // Takes the whole queue, including bytes whose time has not come yet, so the caller has to
    // hold each one back until the time it carries.
    std::vector<OutByte> out(out_.begin(), out_.end());
    out_.clear();
    return out;
}

std::vector<OutPacket> Engine::TakePackets() {
    std::vector<OutPacket> out;
    out.swap(packets_);
    return out;
}

const Fault* Engine::FindFault(FaultKind kind, int point) const {
    for (const Fault& f : faults_) {
        // Faults with a block number belong to downloads and streams and are left to the other two
        // searches. Occurrence 0 stands for any occurrence, and the first match in the list wins.
        if (f.kind != kind || f.command != command_ || f.block != 0)
            continue;
        if (f.occurrence != 0 && f.occurrence != occurrence_)
            continue;
        // These four kinds strike the exchange as a whole, so the byte position is not compared;
        // ShortReply uses byteIndex for the number of bytes to keep, and EraseStall uses it for
        // the progress bytes of a chip erase.
        if (kind != FaultKind::Status3 && kind != FaultKind::ShortReply && kind != FaultKind::EraseFail &&
            kind != FaultKind::EraseStall && f.byteIndex != point)
            continue;
        return &f;
    }
    return nullptr;
}

const Fault* Engine::FindBlockFault(FaultKind kind, int point) const {
    for (const Fault& f : faults_) {
        if (f.kind != kind || f.command != command_ || f.block != download_.block)
            continue;
        if (f.occurrence != 0 && f.occurrence != occurrence_)
            continue;
        // With times set, the fault hits the first sendings of the block: times 2 spoils attempts
        // 1 and 2 and lets the third through. Otherwise attempt picks one sending, and 0 means
        // whichever sending it is.
        if (f.times > 0 ? download_.attempt > f.times : (f.attempt != 0 && f.attempt != download_.attempt))
            continue;
        if (kind != FaultKind::CorruptCheck && kind != FaultKind::WrongNumber && f.byteIndex != point)
            continue;
        return &f;
    }
    return nullptr;
}

int64_t Engine::OutTime(int64_t now) {
    // Output times never go backwards, which keeps the queue in sending order. With now 100, a
    // latency of 5 and a last byte due at 120, the new byte is also due at 120.
    lastOutMs_ = std::max(now + options_.replyLatencyMs + extraDelayMs_, lastOutMs_);
    return lastOutMs_;
}

void Engine::RawEmit(int64_t now, uint8_t byte) { out_.push_back({OutTime(now), byte}); }

// The byte passes the faults in a fixed order: first those that stop output, then the missing
// copy, then those that change its value, and last the delay. A sole copy is both echo and data,
// so WrongEcho and GarbleOut can both strike it. RawEmit skips these tests.
void Engine::Emit(int64_t now, uint8_t byte, int point, Role role) {
    if (silenced_ || disconnected_)
        return;
    if (FindFault(FaultKind::Disconnect, point)) {
        disconnected_ = true;
        silenced_ = true;
        return;
    }
    if (const Fault* f = FindFault(FaultKind::Silence, point)) {
        silenced_ = true;
        // The time is measured from the byte that was suppressed; a delay of 0 sets no end.
        silenceEndsMs_ = f->delayMs > 0 ? now + f->delayMs : 0;
        return;
    }
    if (role == Role::SecondCopy && FindFault(FaultKind::MissingSecondCopy, point))
        return;
    if (role == Role::Echo || role == Role::SoleCopy)
        if (const Fault* f = FindFault(FaultKind::WrongEcho, point))
            byte ^= f->xorMask;
    if (role == Role::Data || role == Role::SecondCopy || role == Role::SoleCopy)
        if (const Fault* f = FindFault(FaultKind::GarbleOut, point))
            byte ^= f->xorMask;
    if (const Fault* f = FindFault(FaultKind::Delay, point))
        extraDelayMs_ += f->delayMs;
    RawEmit(now, byte);
}

void Engine::Receive(int64_t nowMs, std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes)
        Receive(nowMs, b);
}

void Engine::Receive(int64_t now, uint8_t byte) {
    if (disconnected_)
        return;
    Advance(now);
    // A byte the recorder cannot hear returns before lastActivityMs_ is updated, so bytes at a
    // wrong baud rate do not keep a waiting exchange alive.
    if (!Powered() || options_.silent || !BaudAnswered())
        return;
    lastActivityMs_ = now;
    // Asleep, the recorder takes nothing but the wake byte. Awake and idle, 0x00 is still echoed
    // and any other byte is tried as a command.
    if (!state_.awake || phase_ == Phase::Idle) {
        if (byte == 0x00) {
            // The wake byte: a one-byte exchange of its own.
            if (state_.model == 33)
                TxEndTrain(state_);
            command_ = 0;
            occurrence_ = ++occurrences_[0];
            extraDelayMs_ = 0;
            Emit(now, 0x00, 0, Role::Echo);
            // If a fault swallowed the echo, the recorder stays asleep. The silence is lifted at
            // once all the same, so the PC's next wake byte counts as a new occurrence and can
            // succeed.
            if (!silenced_)
                state_.awake = true;
            silenced_ = false;
            return;
        }
        if (state_.awake)
            HandleIdle(now, byte);
        return;
    }
    switch (phase_) {
    case Phase::Idle:
        break;
    // Bytes are dropped here, but they have already renewed lastActivityMs_, so without a timed
    // silence the line must stay quiet for the inner timeout before the recorder listens again.
    case Phase::Deaf:
        break;
    case Phase::Stream:
        // 0x00 ends the stream (and is echoed, as the wake byte); a mode command starts the
        // other stream; everything else is lost in the stream.
        if (byte == 0x00) {
            ToIdle();
            RawEmit(now, 0x00);
        } else if (byte == 1 || byte == 2) {
            ToIdle();
            HandleIdle(now, byte);
        }
        break;
    case Phase::AwaitAck:
        // Anything but the acknowledge of the command echo cancels the command; that byte is used
        // up and not tried as a new command.
        if (byte != kAck) {
            ToIdle();
            break;
        }
        switch (form_.form) {
        case Form::ProgramStore:
            StartProgramStore();
            phase_ = Phase::ProgramStore;
            break;
        case Form::ReadAcked:
            SendData(now);
            break;
        case Form::AckedStatus:
            SendStatus(now);
            break;
        case Form::WriteEchoed:
        case Form::WriteAcked:
            phase_ = Phase::AwaitByte;
            if (form_.length == 0)
                ToIdle();
            // A chip erase is already back to idle when it starts, because its progress bytes are
            // queued with future times. Its faults are looked up by command_, which is read after
            // ToIdle here.
            if (EraseUnitOf(command_) == EraseUnit::Chip)
                StartChipErase(now);
            break;
        case Form::Download:
            // Packs go out through the block machinery, with acknowledge and resend handled alike.
            // The layout stays at its default because SendBlock takes the bytes of a pack from
            // MesPack.
            if (command_ == kMesStart && state_.model == 33) {
                download_ = DownloadState{};
                download_.active = true;
                download_.mes = true;
                download_.block = 1;
                download_.attempt = 1;
                phase_ = Phase::DownloadStream;
                SendBlock(now);
            } else {
                StartDownload(now);
            }
            break;
        default:
            ToIdle();
        }
        break;
    case Phase::AwaitByte: {
        const int point = static_cast<int>(index_) + 1;
        uint8_t value = byte;
        if (const Fault* f = FindFault(FaultKind::GarbleIn, point))
            value ^= f->xorMask;
        // The two write forms differ in when a byte takes effect: here it is stored before its
        // echo, while in the branch below it waits in pending_ until the PC has accepted the echo.
        if (form_.form == Form::WriteEchoed) {
            StoreWritten(index_ + 1, value, now);
            ++index_;
            if (form_.copies >= 2) {
                Emit(now, value, point, Role::Echo);
                Emit(now, value, point, Role::SecondCopy);
            } else {
                Emit(now, value, point, Role::SoleCopy);
            }
            if (index_ >= form_.length)
                FinishExchange(now);
        } else {
            pending_ = value;
            if (EraseUnitOf(command_) == EraseUnit::Block) {
                // The recorder erases the block first and echoes its number when done.
                if (FindFault(FaultKind::EraseStall, point)) {
                    silenced_ = true;
                    phase_ = Phase::Deaf;
                    break;
                }
                // Moving lastOutMs_ forward makes OutTime hold the echo back until the erase time
                // is over, and it also keeps the inactivity limit from running meanwhile.
                lastOutMs_ = std::max(lastOutMs_, now + options_.eraseBlockMs);
                const int chip = command_ == 18 ? 0 : 1;
                // A failed erase shows as a wrong block number in the echo, while the memory and
                // the erase counters stay as they were.
                if (const Fault* f = FindFault(FaultKind::EraseFail, point)) {
                    Emit(now, static_cast<uint8_t>(value ^ f->xorMask), point, Role::SoleCopy);
                } else {
                    ++state_.flash.blockErases[static_cast<std::size_t>(chip)][value];
                    // Block numbers restart at 0 on the second chip, which begins at half of the
                    // model's memory.
                    const int64_t chipBase = chip == 0 ? 0 : static_cast<int64_t>(facts_->memoryBytes) / 2;
                    EraseBytes(chipBase + static_cast<int64_t>(value) * kFlashBlockBytes, kFlashBlockBytes);
                    Emit(now, value, point, Role::SoleCopy);
                }
                phase_ = Phase::AwaitByteAck;
                break;
            }
            Emit(now, value, point, form_.copies >= 2 ? Role::Echo : Role::SoleCopy);
            phase_ = Phase::AwaitByteAck;
        }
        break;
    }
    case Phase::AwaitByteAck: {
        const bool last = index_ + 1 >= form_.length;
        // kAbort is taken as an acknowledge for the last byte only; earlier in the write it stops
        // the exchange like any other wrong byte.
        const bool accepted = byte == kAck || (byte == kAbort && last && form_.lastAckIsAbort);
        if (!accepted) {
            ToIdle(); // 0xCC or a stray byte: the write stops here, the byte is not stored
            break;
        }
        ++index_;
        StoreWritten(index_, pending_, now);
        const EraseUnit unit = EraseUnitOf(command_);
        // Page and sector numbers are erased after this acknowledge, and the second copy reports
        // the end of the erase. On a stall the break skips FinishExchange, and the test after the
        // switch makes the recorder deaf.
        if (unit == EraseUnit::Page || unit == EraseUnit::Sector) {
            EraseAfterAck(now);
            if (silenced_)
                break;
        } else if (form_.copies >= 2) {
            Emit(now, pending_, static_cast<int>(index_), Role::SecondCopy);
        }
        if (index_ >= form_.length)
            FinishExchange(now);
        else
            phase_ = Phase::AwaitByte;
        break;
    }
    case Phase::ProgramStore:
        ReceiveStoreByte(now, byte);
        break;
    case Phase::DownloadStream:
        // An acknowledge moves on to the next block with its attempt count back at 1; a resend
        // request keeps the block and raises the count, which the block faults compare.
        if (byte == kAck) {
            ++download_.block;
            download_.attempt = 1;
            SendBlock(now);
        } else if (byte == kResend) {
            ++download_.attempt;
            SendBlock(now);
        } else {
            // 0xCC after the last block or to give up; any other byte ends it as well.
            download_.active = false;
            ToIdle();
        }
        break;
    }
    // A silence that began while this byte was handled overrides whatever phase was chosen above,
    // idle included.
    if (silenced_)
        phase_ = Phase::Deaf;
}

void Engine::HandleIdle(int64_t now, uint8_t byte) {
    if (byte == kMesStart && state_.model == 33) {
        StartMesTransfer(now);
        return;
    }
    const std::optional<CommandForm> form = CommandFormFor(byte);
    if (!form)
        return; // unknown: no answer
    // Command and occurrence must be set before the echo goes out, because Emit finds its faults
    // by them. The delay and silence left from the last exchange are cleared here for the same
    // reason.
    command_ = byte;
    occurrence_ = ++occurrences_[byte];
    form_ = *form;
    index_ = 0;
    extraDelayMs_ = 0;
    silenced_ = false;
    phase_ = Phase::Idle;
    Emit(now, byte, 0, Role::Echo);
    // Status and ReadNoAck answer right behind the echo and finish within this call; the other
    // forms wait for the PC.
    switch (form_.form) {
    case Form::Status:
        SendStatus(now);
        break;
    case Form::ReadNoAck:
        SendData(now);
        break;
    case Form::WriteEchoed:
        phase_ = form_.ackFirst ? Phase::AwaitAck : Phase::AwaitByte;
        if (!form_.ackFirst && form_.length == 0)
            ToIdle();
        break;
    default:
        phase_ = Phase::AwaitAck;
        break;
    }
    if (silenced_)
        phase_ = Phase::Deaf;
}

void Engine::SendStatus(int64_t now) {
    // The effect takes place even when a Status3 fault makes the answer kResend, so the PC can be
    // told of a failure while the state has changed.
    ApplyStatusEffect(now);
    const uint8_t status = FindFault(FaultKind::Status3, 1) ? kResend : kAck;
    Emit(now, status, 1, Role::Data);
    ToIdle();
}

void Engine::SendData(int64_t now) {
    // ReadReply is called once per answer because some commands change state in it, such as 39
    // writing register 9. A shortened or silenced reply still has that effect.
    const std::vector<uint8_t> reply = ReadReply(now);
    std::size_t count = reply.size();
    if (const Fault* f = FindFault(FaultKind::ShortReply, 0))
        count = std::min(count, static_cast<std::size_t>(std::max(0, f->byteIndex)));
    const int64_t at = now + form_.replyDelayMs;
    for (std::size_t i = 0; i < count && !silenced_; ++i)
        Emit(at, reply[i], static_cast<int>(i) + 1, Role::Data);
    ToIdle();
    // The receiver answers its mode command with "U" and then streams what it receives.
    if (state_.model == 34 && (command_ == 1 || command_ == 2) && count == reply.size() && !silenced_) {
        phase_ = Phase::Stream;
        streamSize_ = command_ == 1 ? 6 : 2;
        streamPeriodMs_ = std::max(1, StreamPeriodMs(state_, options_.streamPeriodMs));
        streamNextMs_ = at + streamPeriodMs_;
        streamPacket_ = 0;
    }
}

void Engine::RunStream(int64_t now) {
    const int period = streamPeriodMs_;
    // Catches up on the packets due since the last call. With a period of 1000, the next packet
    // due at 5000 and now 7200, packets go out for 5000, 6000 and 7000, and 8000 is next.
    while (streamNextMs_ <= now) {
        ++streamPacket_;
        std::vector<uint8_t> wire;
        if (streamSize_ == 6) {
            const auto p = StreamMesPacket(options_.streamPattern, options_.streamId, streamPacket_, streamNextMs_);
            wire.assign(p.begin(), p.end());
        } else {
            wire.assign(kStreamSingleByte.begin(), kStreamSingleByte.end());
        }
        int64_t at = streamNextMs_;
        const int size = static_cast<int>(wire.size());
        // A point is the number of packet bytes before it, so the loop runs one past the last byte
        // to let a delay or a stray byte strike after the packet.
        for (int point = 0; point <= size; ++point) {
            if (const Fault* f = FindStreamFault(FaultKind::Delay, point))
                at += f->delayMs;
            if (const Fault* f = FindStreamFault(FaultKind::StrayByte, point))
                RawEmit(at, f->xorMask);
            if (point == size || FindStreamFault(FaultKind::ShortBlock, point))
                break;
            if (FindStreamFault(FaultKind::DropByte, point))
                continue;
            uint8_t b = wire[static_cast<std::size_t>(point)];
            if (const Fault* f = FindStreamFault(FaultKind::GarbleOut, point))
                b ^= f->xorMask;
            RawEmit(at, b);
        }
        // The next packet keeps to the regular period even if a fault delayed this one; OutTime
        // still prevents it from overtaking.
        streamNextMs_ += period;
    }
}

const Fault* Engine::FindStreamFault(FaultKind kind, int point) const {
    for (const Fault& f : faults_) {
        if (f.kind != kind || f.command != command_ || f.block == 0)
            continue;
        if (f.occurrence != 0 && f.occurrence != occurrence_)
            continue;
        // For streams the block field is a packet number and times is a run length: block 5 with
        // times 3 strikes packets 5 to 7, and times 0 strikes packet 5 alone.
        const int64_t first = f.block, last = f.block + std::max(1, f.times) - 1;
        if (streamPacket_ < first || streamPacket_ > last || f.byteIndex != point)
            continue;
        return &f;
    }
    return nullptr;
}

std::vector<uint8_t> Engine::ReadReply(int64_t now) {
    const uint32_t n = form_.length;
    std::vector<uint8_t> out;
    out.reserve(n);
    auto fromImage = [&](const std::vector<uint8_t>& image) {
        // Register 0 is not sent: the first reply byte is register 1. Registers past the end of
        // the image read as 0.
        for (uint32_t i = 1; i <= n; ++i)
            out.push_back(i < image.size() ? image[i] : 0);
    };
    // Replies tied to a model, and the model's own confirm command, are tried before the shared
    // numbers, so they win where numbers coincide.
    if (state_.model == 32 && command_ == '[') {
        out = SatelliteLoadAnswer(state_.satellite);
    } else if (state_.model == 32 && IsSatelliteAnswer(command_)) {
        out = SatelliteAnswer(state_.satellite, command_, now);
    } else if (command_ == facts_->confirmCmd) {
        out = {state_.confirmCode, state_.firmware};
    } else if (state_.model == 33 && IsTxModeCommand(command_)) {
        TxApplyMode(state_, command_);
        out = {kAck};
    } else {
        switch (command_) {
        case 10:
            out = {state_.idCode, state_.firmware, static_cast<uint8_t>(state_.serial & 0xFF),
                   static_cast<uint8_t>(state_.serial >> 8)};
            break;
        case 12: out = {2}; break;
        case 6: fromImage(state_.rid); break;
        case 5: fromImage(state_.ram); break;
        case 23: {
            const ClockValue c = ClockAt(now);
            // Conversion to the hour code comes before BCD: 15 becomes 23 and is sent as 0x23. The
            // year goes out as its last two digits.
            const int hour = ReadsTwelveHourCode() ? Hour24To12Code(c.hour) : c.hour;
            out = {ToBcd(c.day), ToBcd(c.month), ToBcd(c.year), ToBcd(c.second), ToBcd(c.minute), ToBcd(hour)};
            break;
        }
        case 25: out = {state_.control1, state_.control2}; break;
        case 35:
        case 42: out = {kAck}; break;
        case 1:
        case 2:
            if (state_.model == 34) {
                out = {kAck};
                break;
            }
            [[fallthrough]];
        case 40:
        case 43:
            // A live recorder computes its values for the moment the reply leaves, after the
            // measuring delay; otherwise a prepared reply is used if there is one.
            if (state_.live) {
                out = LiveAnswer(state_, command_, n, now + form_.replyDelayMs);
                break;
            }
            if (const auto it = state_.replies.find(command_); it != state_.replies.end())
                out = it->second;
            break;
        case 27: out = {state_.trim}; break;
        case 7: // the legacy dump: the memory, then the erased rest
            out = state_.memory;
            out.resize(n, 0xFF);
            break;
        case 39:
            // The recorder writes its own version into the ID memory.
            if (state_.rid.size() > 9) {
                state_.rid[9] = state_.firmware;
                StoreRidCrc(state_.rid, state_.model, state_.firmware);
            }
            out = {state_.firmware};
            break;
        default:
            if (const auto it = state_.replies.find(command_); it != state_.replies.end())
                out = it->second;
            break;
        }
    }
    // Each answer is brought to the length its form promises, cut or filled with zeros, so a
    // command without a prepared reply still answers with zeros.
    out.resize(n, 0);
    // The first four bytes, two words with the low byte first, are handed to TxTransmit, and the
    // packet it returns overwrites the reply from the fifth byte on. With n at least 10 there are
    // six bytes or more for it.
    if (state_.model == 33 && command_ == 40 && n >= 10)
        if (const auto packet = TxTransmit(state_, static_cast<uint16_t>(out[0] | out[1] << 8),
                                           static_cast<uint16_t>(out[2] | out[3] << 8)))
            std::copy(packet->begin(), packet->end(), out.begin() + 4);
    return out;
}

void Engine::StoreWritten(uint32_t index, uint8_t value, int64_t now) {
    // The fault changes what is stored and not what is echoed, so the PC sees a correct exchange
    // and finds the difference only when it reads back.
    if (const Fault* f = FindFault(FaultKind::StoreOther, static_cast<int>(index)))
        value = static_cast<uint8_t>(value ^ f->xorMask);
    // index counts from 1, like the registers. A byte that the satellite part takes for itself
    // goes no further.
    if (state_.model == 32 && StoreSatelliteWritten(state_.satellite, command_, index, value))
        return;
    auto& rid = state_.rid;
    auto put = [&](std::size_t reg) {
        if (reg < rid.size())
            rid[reg] = value;
    };
    if (command_ == 8) {
        StopSchedule();
        put(index);
        return;
    }
    // Settings bytes start at register 16, so index 1 goes to 15 + 1. A one-byte form is not a
    // settings block and falls through to the cases below.
    if (command_ == facts_->writeCmd && form_.length > 1) {
        StopSchedule();
        // The heart-rate layout (models 26, 29 and model 23 from firmware 7) takes registers
        // 16..132 and then 201..231; the older model 23 stops after the first piece.
        const int m = state_.model;
        const bool heartRate = m == 26 || m == 29 || (m == 23 && state_.firmware >= 7);
        if (heartRate && index > 117) {
            // Index 117 is the last byte of the first piece and lands in register 132; index 118
            // goes to register 201.
            put(201u + (index - 118u));
            return;
        }
        // The satellite recorder's settings block begins one register earlier.
        put((m == 32 ? 14u : 15u) + index);
        return;
    }
    if (command_ == 14 && state_.model != 15) {
        StopSchedule();
        if (form_.length == 1)
            put(45);
        else if (index == 1)
            put(facts_->crcPos);
        else if (index == 2)
            put(facts_->crcPos + 1u);
        else if (index == 3)
            put(45);
        return;
    }
    if (command_ == 22) {
        // Each byte changes one field of the running clock at once, so a write broken off halfway
        // leaves the fields already received in force.
        ClockValue c = ClockAt(now);
        const int v = FromBcd(value);
        switch (index) {
        case 1: c.day = v; break;
        case 2: c.month = v; break;
        case 3: c.year = 2000 + v; break;
        case 4: c.second = v; break;
        case 5: c.minute = v; break;
        // BCD is undone first and the hour code second: 0x23 gives 23 and then 15 o'clock.
        case 6: c.hour = TakesTwelveHourCode() ? Hour12CodeTo24(v) : v; break;
        default: break;
        }
        SetClock(now, c);
        return;
    }
    if (command_ == 24) {
        (index == 1 ? state_.control1 : state_.control2) = value;
        return;
    }
    if (command_ == 26) {
        state_.trim = value;
        return;
    }
    // What no case above takes is kept by command for the caller to inspect. The buffer outlasts
    // the exchange, so a later, incomplete write leaves the older bytes behind its own.
    auto& got = state_.received[command_];
    if (got.size() < form_.length)
        got.resize(form_.length, 0);
    if (index >= 1 && index <= got.size())
        got[index - 1] = value;
}

void Engine::ApplyStatusEffect(int64_t) {
    switch (command_) {
    case 13:
        std::fill(state_.ram.begin(), state_.ram.end(), 0);
        break;
    case 28:
    case 86:
        // The recorder enters the state its register 45 holds: 0 measuring, 1..3 asleep.
        state_.runState = state_.rid.size() > 45 ? state_.rid[45] : 0;
        if (state_.runState == 0)
            StartMeasuring();
        else
            state_.awake = false;
        break;
    default:
        break;
    }
}

void Engine::FinishExchange(int64_t) {
    // Runs for completed writes only; a write that was stopped goes straight to idle and does not
    // trigger it.
    if (state_.model == 33)
        TxAfterWrite(state_, command_);
    ToIdle();
}

bool Engine::TwoFlashChips() const {
    const auto& rid = state_.rid;
    return rid.size() > 55 && rid[11] == 2 && (rid[55] & 0x80) != 0;
}

Engine::EraseUnit Engine::EraseUnitOf(uint8_t command) const {
    // The same command numbers mean other things on other models, so the model is always part of
    // the test. The unit also fixes the sequence: blocks are erased before the echo, pages and
    // sectors after its acknowledge, and chips without a data byte.
    const int m = state_.model;
    if (m == 15 && command == 14)
        return EraseUnit::Page;
    if (m == 15 && command == 18)
        return EraseUnit::Sector;
    if ((m == 25 || m == 31) && (command == 18 || command == 20))
        return EraseUnit::Block;
    if (((m == 25 || m == 31) && (command == 33 || command == 34)) || (m == 32 && command == 33))
        return EraseUnit::Chip;
    return EraseUnit::None;
}

void Engine::EraseBytes(int64_t from, int64_t count) {
    auto& mem = state_.memory;
    const int64_t size = static_cast<int64_t>(mem.size());
    // The range is clipped to the memory held, and erasing does not make it grow; a unit that lies
    // wholly beyond the end changes nothing.
    const int64_t end = std::min(size, from + count);
    for (int64_t i = std::max<int64_t>(0, from); i < end; ++i)
        mem[static_cast<std::size_t>(i)] = 0xFF;
}

// Page or sector erase of model 15: acknowledged, the unit erased, then the second copy.
void Engine::EraseAfterAck(int64_t now) {
    // index_ has already been raised, so it is the position of the number byte counted from 1, as
    // the faults count.
    const int point = static_cast<int>(index_);
    const bool page = EraseUnitOf(command_) == EraseUnit::Page;
    if (FindFault(FaultKind::EraseStall, point)) {
        silenced_ = true;
        return;
    }
    // The second copy is held back until the erase time is over, which is how the PC notices the
    // end of the erase.
    lastOutMs_ = std::max(lastOutMs_, now + (page ? options_.erasePageMs : options_.eraseSectorMs));
    if (const Fault* f = FindFault(FaultKind::EraseFail, point)) {
        Emit(now, static_cast<uint8_t>(pending_ ^ f->xorMask), point, Role::SecondCopy);
        return;
    }
    const int unit = pending_;
    if (page) {
        ++state_.flash.pageErases[static_cast<std::size_t>(unit)];
        EraseBytes(static_cast<int64_t>(unit) * kFlashPageBytes, kFlashPageBytes);
    } else {
        // Sectors have 8 pages from firmware 14 on and 16 below it: sector 3 begins at page 24 or
        // at page 48.
        const int pagesPerSector = state_.firmware >= 14 ? 8 : 16;
        if (unit < static_cast<int>(state_.flash.sectorErases.size()))
            ++state_.flash.sectorErases[static_cast<std::size_t>(unit)];
        EraseBytes(static_cast<int64_t>(unit) * pagesPerSector * kFlashPageBytes,
                   static_cast<int64_t>(pagesPerSector) * kFlashPageBytes);
    }
    Emit(now, pending_, point, Role::SecondCopy);
}

// Whole chip: byte 1 each simulated second, then "U" (erased) or "3" (EraseFail).
void Engine::StartChipErase(int64_t now) {
    const int chip = command_ == 34 ? 1 : 0;
    const Fault* stall = FindFault(FaultKind::EraseStall, 0);
    const Fault* failed = FindFault(FaultKind::EraseFail, 0);
    const int seconds = std::max(0, options_.eraseChipS);
    // A stalled erase still sends the progress bytes up to the fault's byteIndex, but not more
    // than the erase has seconds. Then no final answer follows.
    const int progress = stall ? std::min(seconds, std::max(0, stall->byteIndex)) : seconds;
    for (int k = 1; k <= progress; ++k)
        RawEmit(now + k * 1000LL, 1);
    const int64_t end = now + seconds * 1000LL;
    if (stall) {
        // Nothing is sent at the end, but later output is still held back until the erase would
        // have been over.
        lastOutMs_ = std::max(lastOutMs_, end);
        return;
    }
    if (failed) {
        RawEmit(end, kResend);
        return;
    }
    ++state_.flash.chipErases[static_cast<std::size_t>(chip)];
    // With two chips each covers half of the memory; with one chip command 33 erases the model's
    // whole memory. The bytes change at once, although the answer comes later.
    const int64_t half = static_cast<int64_t>(facts_->memoryBytes) / (TwoFlashChips() ? 2 : 1);
    EraseBytes(chip == 0 ? 0 : half, half);
    RawEmit(end, kAck);
}

// Decodes the schedule from the recorder's own registers: the reference time 18-23, the delay
// 61-65, the interval records 66-114 and the order 115-128; the memory starts empty.
void Engine::StartMeasuring() {
    const auto& r = state_.rid;
    MeasuringSchedule s;
    // The new schedule starts from fresh values and takes over only the seed, on which the
    // generated data depend.
    s.seed = state_.schedule.seed;
    // Registers up to 128 are read below. A shorter image leaves a schedule that is neither active
    // nor started.
    if (r.size() <= 128) {
        state_.schedule = s;
        return;
    }
    const ClockValue ref = ReferenceOf(r);
    const bool levelA = state_.firmware >= facts_->firmwareMinA;
    int64_t delay = 0;
    // From level A on the word holds minutes plus one: 61 means 60 minutes, that is 3600 seconds,
    // and both 0 and 1 mean no minutes. Older firmware keeps hours, minutes and seconds apart.
    if (levelA) // total minutes plus one, then seconds
        delay = std::max(0, r[62] + r[63] * 256 - 1) * 60LL + r[65];
    else
        delay = (r[62] + r[63] * 256) * 3600LL + r[64] * 60LL + r[65];
    s.startSecs = SecondsOf(ref) + delay;
    for (int k = 1; k <= 7; ++k) {
        // A record takes seven registers: type 1 has 66..72 and type 7 has 108..114. Index 0 of
        // the arrays stays unused, so a value from the order can serve as the index directly.
        const std::size_t b = 66 + 7 * static_cast<std::size_t>(k - 1);
        uint32_t period = 0;
        // A first byte of 0 marks the record as unused. Its period stays 0, and RunSchedule passes
        // over types with that period.
        if (r[b] != 0) {
            if (levelA)
                period = (r[b + 1] + r[b + 2] * 256u) * 60u + r[b + 4];
            else
                period = r[b + 1] * 3600u + r[b + 3] * 60u + r[b + 4];
        }
        s.periodSecs[static_cast<std::size_t>(k)] = period;
        s.counts[static_cast<std::size_t>(k)] = r[b + 5] + r[b + 6] * 256u;
    }
    for (std::size_t i = 0; i < 14; ++i)
        s.order[i] = r[115 + i];
    s.nextSecs = s.startSecs;
    s.active = true;
    s.started = true;
    state_.schedule = s;
    state_.memory.clear();
    SetRunStatus(kRunStatusInitiated);
}

// A recorder given new settings (the whole ID memory, the settings block, or the update of its
// CRC and state register a connect writes) no longer runs the sequence it was started with: its
// memory, run status and data address stay as they were, or as written, until a start command
// decodes the new settings.
void Engine::StopSchedule() {
    MeasuringSchedule& s = state_.schedule;
    s.active = false;
    // Stopped is set only if a sequence had been started, which lets AgeSequence tell a halted
    // sequence from none at all.
    s.stopped = s.started;
}

AgeResult Engine::AgeSequence(int64_t nowMs, int64_t seconds) {
    MeasuringSchedule& s = state_.schedule;
    if (!s.started)
        return AgeResult::NoSequence;
    if (s.stopped)
        return AgeResult::Stopped;
    // A sequence starts on a whole minute (the reference's seconds and the delay's make one, and
    // the PC reads any other sum as the minute it rounds to): it ages by whole minutes, so the
    // start the PC decodes is the one the recorder keeps.
    const int64_t moved = -FloorDiv(-seconds, 60) * 60;
    // The registers keep the year as year - 2000 in one byte.
    const int64_t reference = SecondsOf(ReferenceOf(state_.rid)) - moved;
    // The registers cannot hold a date before 2000, so the request is refused before anything has
    // been changed.
    if (reference < 0)
        return AgeResult::BeforeCalendar;
    const ClockValue ref = ClockOfSeconds(reference);
    auto& r = state_.rid;
    // The order is the one ReferenceOf reads. These registers lie outside the CRC ranges, so the
    // stored CRC remains valid.
    r[18] = static_cast<uint8_t>(ref.day);
    r[19] = static_cast<uint8_t>(ref.month);
    r[20] = static_cast<uint8_t>(ref.year - 2000);
    r[21] = static_cast<uint8_t>(ref.second);
    r[22] = static_cast<uint8_t>(ref.minute);
    r[23] = static_cast<uint8_t>(ref.hour);
    // Start and next measurement move by the same amount, which keeps the rhythm; RunSchedule then
    // takes the measurements that have become overdue.
    s.startSecs -= moved;
    s.nextSecs -= moved;
    RunSchedule(nowMs);
    return AgeResult::Aged;
}

ClockValue Engine::SequenceStart() const {
    return ClockOfSeconds(state_.schedule.startSecs);
}

void Engine::SetRunStatus(uint8_t status) {
    if (state_.rid.size() > kRunStatusRegister)
        state_.rid[kRunStatusRegister] = status;
}

// Appends the records whose time has come on the recorder's clock, up to a full memory.
void Engine::RunSchedule(int64_t now) {
    MeasuringSchedule& s = state_.schedule;
    if (!s.active)
        return;
    const int64_t clock = SecondsOf(ClockAt(now));
    // A record takes three bytes, so this is the number of records that fit.
    const uint64_t capacity = facts_->memoryBytes / 3;
    const uint64_t before = s.taken;
    while (s.active && s.nextSecs <= clock && s.taken < capacity) {
        // Find the step that still has measurements; a whole order without one ends the run.
        int tried = 0;
        while (tried < 14) {
            const uint8_t type = s.order[static_cast<std::size_t>(s.step)];
            // A step is usable if its type is 1..7, has a period and has measurements left. Moving
            // on resets the step's count, so an order of types 1 and 2 with counts 2 and 1 gives
            // 1, 1, 2 and then 1, 1, 2 again.
            const bool usable = type >= 1 && type <= 7 && s.periodSecs[type] > 0 && s.doneInStep < s.counts[type];
            if (usable)
                break;
            s.step = (s.step + 1) % 14;
            s.doneInStep = 0;
            ++tried;
        }
        if (tried == 14) {
            s.active = false;
            break;
        }
        const uint8_t type = s.order[static_cast<std::size_t>(s.step)];
        ++s.taken;
        ++s.doneInStep;
        // The wait for the next record is the period of the step just measured, also where the
        // next record belongs to another step.
        s.nextSecs += s.periodSecs[type];
    }
    // Once its start time has passed the recorder reports whether it measures, and a full memory.
    if (clock >= s.startSecs)
        SetRunStatus(s.taken == 0 ? kRunStatusNoMeasurement
                     : s.taken >= capacity ? kRunStatusMemoryFull
                                           : kRunStatusMeasuring);
    // Without a new record the memory and the data address are left alone, which spares generating
    // them on each call.
    if (s.taken == before)
        return;
    const uint32_t bytes = static_cast<uint32_t>(s.taken * 3);
    // The memory is generated anew for the total count, not extended, so it depends on the
    // unchanged seed that the earlier records stay as they were.
    state_.memory = GenerateMeasurements(*facts_, state_.firmware, bytes, s.seed).bytes;
    if (const auto address = DataAddressFor(*facts_, state_.firmware, bytes)) {
        // The address goes into both register images, because the PC can read either. Registers
        // 48..50 are outside the CRC ranges, so no new CRC is needed.
        for (std::size_t i = 0; i < 3; ++i) {
            if (48 + i < state_.rid.size())
                state_.rid[48 + i] = (*address)[i];
            if (48 + i < state_.ram.size())
                state_.ram[48 + i] = (*address)[i];
        }
    }
}

// The MES transfer: echo of 0x2A, then after "U" the packs, served as download blocks (so the
// block faults strike them too).
void Engine::StartMesTransfer(int64_t now) {
    // Sets up the exchange as HandleIdle does for other commands, since kMesStart on model 33 does
    // not go through the form lookup. The transfer itself begins when the PC acknowledges the
    // echo.
    command_ = kMesStart;
    occurrence_ = ++occurrences_[kMesStart];
    form_ = CommandForm{Form::Download};
    index_ = 0;
    extraDelayMs_ = 0;
    silenced_ = false;
    phase_ = Phase::AwaitAck;
    Emit(now, kMesStart, 0, Role::Echo);
    if (silenced_)
        phase_ = Phase::Deaf;
}

void Engine::StartDownload(int64_t now) {
    // A fresh state drops whatever an earlier download left. Blocks and attempts count from 1,
    // which the block faults rely on.
    download_ = DownloadState{};
    download_.active = true;
    download_.layout = LayoutFor(*facts_, state_.firmware);
    download_.block = 1;
    download_.attempt = 1;
    phase_ = Phase::DownloadStream;
    SendBlock(now);
}

void Engine::SendBlock(int64_t now) {
    if (disconnected_)
        return;
    if (download_.mes && download_.block > MesPacksFor(MesCountOf(state_)))
        return; // past the last pack: the PC ends with 0xCC
    ++download_.sendings;
    const BlockLayout& layout = download_.layout;
    std::vector<uint8_t> wire = download_.mes ? MesPack(state_.mesStore, download_.block - 1)
                                              : BlockBytes(layout, download_.block, DownloadSource());
    // The data end where the trailer begins. WrongNumber changes the first trailer byte and
    // CorruptCheck the last byte of the block.
    const int dataLength = static_cast<int>(wire.size()) - (download_.mes ? 3 : layout.TrailerLength());
    if (const Fault* f = FindBlockFault(FaultKind::WrongNumber, 0))
        wire[static_cast<std::size_t>(dataLength)] ^= f->xorMask;
    if (const Fault* f = FindBlockFault(FaultKind::CorruptCheck, 0))
        wire.back() ^= f->xorMask;

    // What goes out, and when, point by point; a point is the count of wire bytes before it.
    int64_t at = now;
    std::vector<std::pair<int64_t, uint8_t>> sent;
    const int size = static_cast<int>(wire.size());
    // The box passes a 256-byte CRC block on as its data alone.
    const bool packet = usbBox_ && layout.crc && dataLength == 256 && !download_.mes;
    // In packet form the trailer is left out, so a changed number or check byte does not reach the
    // PC that way.
    const int last = packet ? dataLength : size;
    for (int point = 0; point <= last; ++point) {
        if (FindBlockFault(FaultKind::Disconnect, point)) {
            disconnected_ = true;
            break;
        }
        if (const Fault* f = FindBlockFault(FaultKind::Delay, point))
            at += f->delayMs;
        if (const Fault* f = FindBlockFault(FaultKind::StrayByte, point))
            sent.emplace_back(at, f->xorMask);
        // The end test comes after the delay and stray-byte faults, so these can still strike
        // behind the last byte.
        if (point == last || FindBlockFault(FaultKind::ShortBlock, point))
            break;
        if (FindBlockFault(FaultKind::DropByte, point))
            continue;
        uint8_t b = wire[static_cast<std::size_t>(point)];
        if (const Fault* f = FindBlockFault(FaultKind::GarbleOut, point))
            b ^= f->xorMask;
        sent.emplace_back(at, b);
    }
    if (!packet) {
        for (const auto& [t, b] : sent)
            RawEmit(t, b);
        return;
    }
    // If the faults removed all bytes, no packet is queued, so the PC sees silence and not an
    // empty packet.
    if (sent.empty())
        return;
    OutPacket p{0, {}};
    for (const auto& [t, b] : sent) {
        p.atMs = OutTime(t); // the packet is ready when its last byte would have come
        p.data.push_back(b);
    }
    packets_.push_back(std::move(p));
}

} // namespace recsim
