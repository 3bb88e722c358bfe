// recorder-sim: serves one simulated recorder on a pseudo-terminal.
// Prints the slave path as its first line, then answers whatever the program sends there until
// SIGTERM or end of standard input.
#include <array>
#include "recsim/Engine.h"
#include "recsim/Mes.h"
#include "recsim/Stream.h"
#include "recsim/Presets.h"
#include "recsim/Satellite.h"
#include "recsim/Variants.h"

#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <poll.h>
#include <signal.h>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Written by the signal handler and read by the main loop, hence volatile and sig_atomic_t. The
// handler does nothing else; the state file is written later, in main, once the loop has ended. A
// signal that lands just before poll is noticed when poll times out, after at most 200 ms.
volatile sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

// Taken from the steady clock, so a change of the system time moves no reply or timeout. Its
// origin is arbitrary: only differences mean something, and main subtracts startUs.
int64_t NowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// The line speeds a serial program sets, as numbers and as termios codes.
constexpr std::pair<uint32_t, speed_t> Speeds[] = {
    {300, B300},     {600, B600},     {1200, B1200},   {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400}};

// Gives 0 for a speed code missing from the table. The main loop hands that 0 to the engine as it
// is, so a program that sets an unlisted speed is reported with no real rate.
uint32_t BaudOf(speed_t code) {
    for (const auto& [baud, c] : Speeds)
        if (c == code)
            return baud;
    return 0;
}

// Compares the text itself, so only the plain decimal spelling matches: "9600" does, "09600" and
// "0x2580" do not. That lets main read the same text again with ParseNumber and get the table's
// number.
std::optional<speed_t> SpeedOf(const std::string& text) {
    for (const auto& [baud, c] : Speeds)
        if (text == std::to_string(baud))
            return c;
    return std::nullopt;
}

// The caller picks the stream: --help writes to standard output and exits with 0, a bad argument
// writes to standard error and exits with 2. Standard output otherwise carries the slave path and
// the answers to +SECONDS, which scripts read.
void Usage(std::FILE* out) {
    std::fputs("usage: recorder-sim --preset idle|measuring|wrong-model|silent [--model N] [--serial N]\n"
               "                    [--firmware N] [--memory BYTES] [--seed N]\n"
               "                    [--calibrated [--t-pairs N | --t-variant | --gps-program NAME]]\n"
               "                    [--fault KIND:CMD[:OCCURRENCE[:BYTE[:MS]]][@BLOCK[/ATTEMPT]]]...\n"
               "                    [--pending] [--id-code N] [--confirm-code N] [--corrupt-id equal|differ]\n"
               "                    [--power-down reg57|ram57|reg39] [--model3-repair]\n"
               "                    [--two-chips] [--flash-blocks N] [--erase-page-ms MS]\n"
               "                    [--erase-sector-ms MS] [--erase-block-ms MS] [--erase-chip-s S]\n"
               "                    [--pace] [--trace FILE] [--state-file FILE] [--only-baud N] [--live]\n"
               "                    [--mes-records N] [--calibration-date DD.MM.YY|none]\n"
               "                    [--stream-pattern|--rx-pattern mo|01|85|mat] [--stream-id N]\n"
               "                    [--inner-timeout-ms MS] [--download-timeout-ms MS]\n"
               "--state-file FILE: the recorder's ID memory, RAM and measurement memory in FILE, written\n"
               "                  before the path is printed and again when the simulator ends\n"
               "--memory, --seed: measuring preset only; memory generated from seeded counts\n"
               "                  (default 3000 bytes, seed 1), laid into the memory banks with\n"
               "                  their bank-end bytes, and the data address for it\n"
               "--calibrated:     measuring model 1, 2, 6, 7, 8, 10 to 14, 17 to 23, 25, 26, 29 to 32 or 35\n"
               "                  (the measuring preset when no --preset is given);\n"
               "                  the memory holds known values coded through the calibration and sequence\n"
               "                  written into the ID memory (model 2 firmware 12: old map; 13: interval flags with\n"
               "                  temperature-only pairs; 16: new map; model 6: salinities; the\n"
               "                  others: temperature, pressure and their angles, heading, field or\n"
               "                  inner temperature; model 7: GPS acquisitions of known positions\n"
               "                  between the temperature and pressure triples; model 22: temperature and\n"
               "                  light; model 32: words; model 35: loads; 10, 25: salinities; 13, 21:\n"
               "                  sound recordings; 23, 26, 29: heart rates and ECG bursts)\n"
               "--t-pairs N:      with --calibrated, firmware 13 or later: channel byte N of the\n"
               "                  interval (0: pairs only, 1: full records only; default 3 below\n"
               "                  firmware 16, else 1); models 23, 26, 29: the burst interval's N\n"
               "                  (default 3, 0: heart records only)\n"
               "--t-variant:      with --calibrated, firmware 11 or later: the temperature-only\n"
               "                  variant, two temperatures in every record\n"
               "--gps-program NAME: with --calibrated model 7: the recorder's program, secondary\n"
               "                  (default), primary, swap, sixty or stdi (docs/simulator.md)\n"
               "--calibration-date DD.MM.YY: the calibration date in ID registers 12-14 (default\n"
               "                  84 days before today; none: zeros, no date)\n"
               "--live:           on-line polls (commands 1, 2, 40, 43) measure slowly changing\n"
               "                  values at the moment asked, coded through the model's calibration\n"
               "--mes-records N:  model 33: N stored MES packets of the test pattern, sent in packs\n"
               "                  after 0x2A (pack faults: @PACK from 1, e.g. corrupt-check:0x2A@3*2)\n"
               "--stream-pattern: model 34: the MES packets it streams after command 1: mo (default),\n"
               "                  01, 85 (fixed), mat (rising measurement IDs of record --stream-id N,\n"
               "                  1..15, default 1); packet faults: @PACKET from 1, *M for M packets,\n"
               "                  e.g. short-block:1@5 (a gap), garble-out:1:1:2@7, short-block:1:1:3@9\n"
               "--inner-timeout-ms MS, --download-timeout-ms MS: how long the recorder waits for\n"
               "                  the PC inside an exchange (default 3000) and for its answer to a\n"
               "                  downloaded block (default 10000) before it gives up (tests on a\n"
               "                  loaded machine wait longer)\n"
               "--chip-lines MS:L[,MS:L]...: model 32: the chip raises interrupt line(s) L (1, 2, 3)\n"
               "                  MS ms after each power-on (\"/\"), e.g. 4000:1 for its start\n"
               "fault kinds: silence wrong-echo status3 garble-out garble-in short-reply missing-copy\n"
               "             delay disconnect erase-fail erase-stall (erase commands; erase-stall\n"
               "             of a whole chip: BYTE progress bytes, then nothing)\n"
               "download block faults (with @BLOCK, the PC's block count from 1; ATTEMPT 1 = first\n"
               "sending (default), 2 = after the first resend request, 0 = every one; BYTE = wire\n"
               "bytes of the block before the fault point):\n"
               "             short-block (BYTE 0: empty block), drop-byte, stray-byte, corrupt-check,\n"
               "             wrong-number; and garble-out, delay (a stall of MS), disconnect\n"
               "@BLOCK*M: the first M sendings of the block\n"
               "examples: --fault corrupt-check:7@5  --fault short-block:7:1:100@2/0\n"
               "          --fault delay:7:1:40:4500@3  --fault disconnect:7@60  --fault silence:7\n"
               "standard input: its end ends the simulator; a line +SECONDS lets the started sequence\n"
               "                age (its start and measurements move back, in whole minutes; the clock\n"
               "                stays) and prints\n"
               "                \"start DD.MM.YYYY HH:MM:SS, N measurements\" (without a started\n"
               "                sequence, or once new settings stopped it, \"not aged: ...\")\n",
               out);
}

// "DD.MM.YY" (a real date, years 2000..2099), or "none": day 0, registers 12-14 left 0.
std::optional<recsim::ClockValue> ParseCalibrationDate(const std::string& text) {
    if (text == "none")
        return recsim::ClockValue{2000, 0, 0};
    int d = 0, m = 0, y = 0;
    char end = 0;
    // The trailing %c catches text left over after a two-digit year. "01.02.24" converts three
    // fields and passes; "1.2.2024" is also 8 characters long, but its year stops at 20 and %c
    // takes the next digit, so four fields convert and it is refused.
    if (text.size() != 8 || std::sscanf(text.c_str(), "%2d.%2d.%2d%c", &d, &m, &y, &end) != 3)
        return std::nullopt;
    // The calendar type knows month lengths and leap years, which the field widths cannot check:
    // 29.02.24 passes, 29.02.23 does not.
    const std::chrono::year_month_day date{std::chrono::year{2000 + y}, std::chrono::month{unsigned(m)},
                                           std::chrono::day{unsigned(d)}};
    if (!date.ok())
        return std::nullopt;
    return recsim::ClockValue{2000 + y, m, d};
}

// Reads a whole number with both bounds included. Base 0 lets strtol choose the base by prefix, so
// commands can be given as 0x2A (42); a leading zero means octal, so "010" is 8. Main calls it
// once as a test and again for the value, which works because it depends on its arguments alone.
std::optional<long> ParseNumber(const std::string& text, long min, long max) {
    // An empty text must be caught here: strtol would return 0 with end at the terminator, and it
    // would pass as a valid 0.
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success. Without this reset, an error
    // left by an earlier call would refuse a good number.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 0);
    // The check of *end refuses trailing text: "12x" stops at the x. ParseFault leans on this to
    // refuse mixed forms such as "5*2/1".
    if (errno != 0 || *end != '\0' || v < min || v > max)
        return std::nullopt;
    return v;
}

// Takes the text apart from the back: first the part after '@', then the fields between colons,
// then the check that kind and block fit together. "delay:7:1:40:4500@3" becomes command 7,
// occurrence 1, byte 40, 4500 ms, block 3, attempt 1. One malformed part refuses the whole fault.
std::optional<recsim::Fault> ParseFault(std::string spec) {
    // Optional download block: "@BLOCK" or "@BLOCK/ATTEMPT".
    int block = 0;
    int attempt = 1;
    // 0 means that the *M form was not used; the code below tests it to tell the two block forms
    // apart, which is why M must be at least 1.
    int times = 0;
    if (const std::size_t at = spec.find('@'); at != std::string::npos) {
        const std::string where = spec.substr(at + 1);
        // Cuts the block part off, so that the split at colons below sees only the kind and its
        // numbers.
        spec.resize(at);
        // "@BLOCK*M": the first M sendings of the block.
        if (const std::size_t star = where.find('*'); star != std::string::npos) {
            // In this form M must be the rest of the text, so "5*2/1" fails: an attempt cannot be
            // combined with a count. The attempt keeps its default of 1.
            const auto b = ParseNumber(where.substr(0, star), 1, 10000000);
            const auto m = ParseNumber(where.substr(star + 1), 1, 1000000);
            if (!b || !m)
                return std::nullopt;
            block = static_cast<int>(*b);
            times = static_cast<int>(*m);
        }
        const std::size_t slash = where.find('/');
        // After the star form the block is already known and is only passed through. Otherwise the
        // text up to the slash is parsed; without a slash, the npos length makes substr take all
        // of it.
        const auto b = times > 0 ? std::optional<long>(block) : ParseNumber(where.substr(0, slash), 1, 10000000);
        if (!b)
            return std::nullopt;
        block = static_cast<int>(*b);
        // Attempt 0 is allowed here, unlike block 0: it stands for every sending of the block.
        if (times == 0 && slash != std::string::npos) {
            const auto a = ParseNumber(where.substr(slash + 1), 0, 1000000);
            if (!a)
                return std::nullopt;
            attempt = static_cast<int>(*a);
        }
    }
    // Splits at colons and keeps empty fields, so "delay:7:" has three parts and the empty third
    // one is refused by ParseNumber instead of being taken as left out.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = spec.find(':', start);
        // At the last field colon is npos, and the huge length that results is cut by substr to
        // the end of the text.
        parts.push_back(spec.substr(start, colon - start));
        if (colon == std::string::npos)
            break;
        start = colon + 1;
    }
    // Kind and command are required; occurrence, byte and milliseconds may be left off from the
    // right only, as the fields are told apart by position.
    if (parts.size() < 2 || parts.size() > 5)
        return std::nullopt;
    using K = recsim::FaultKind;
    const std::pair<const char*, K> kinds[] = {
        {"silence", K::Silence},       {"wrong-echo", K::WrongEcho},       {"status3", K::Status3},
        {"garble-out", K::GarbleOut},  {"garble-in", K::GarbleIn},         {"short-reply", K::ShortReply},
        {"missing-copy", K::MissingSecondCopy}, {"delay", K::Delay},       {"disconnect", K::Disconnect},
        {"short-block", K::ShortBlock},  {"drop-byte", K::DropByte},        {"stray-byte", K::StrayByte},
        {"corrupt-check", K::CorruptCheck}, {"wrong-number", K::WrongNumber},
        {"erase-fail", K::EraseFail},  {"erase-stall", K::EraseStall}, {"store-other", K::StoreOther}};
    recsim::Fault f;
    bool known = false;
    for (const auto& [name, kind] : kinds)
        if (parts[0] == name) {
            f.kind = kind;
            known = true;
        }
    const auto cmd = ParseNumber(parts[1], 0, 255);
    if (!known || !cmd)
        return std::nullopt;
    // Block kinds need a block; the exchange kinds that make no sense inside one refuse it.
    const bool blockOnly = f.kind == K::ShortBlock || f.kind == K::DropByte || f.kind == K::StrayByte ||
                           f.kind == K::CorruptCheck || f.kind == K::WrongNumber;
    const bool blockToo = f.kind == K::GarbleOut || f.kind == K::Delay || f.kind == K::Disconnect;
    // So "corrupt-check:7" is refused for want of a block and "silence:7@3" for having one, while
    // "delay:7" and "delay:7@3" both pass. A new kind that works on blocks must be added to one of
    // the two lists above, or its @BLOCK is refused.
    if ((blockOnly && block == 0) || (block != 0 && !blockOnly && !blockToo))
        return std::nullopt;
    f.block = block;
    f.attempt = attempt;
    f.times = times;
    f.command = static_cast<uint8_t>(*cmd);
    // A field that is not given leaves the member as recsim::Fault initialises it; no default is
    // set here.
    if (parts.size() > 2) {
        const auto occ = ParseNumber(parts[2], 0, 1000000);
        if (!occ)
            return std::nullopt;
        f.occurrence = static_cast<int>(*occ);
    }
    if (parts.size() > 3) {
        const auto idx = ParseNumber(parts[3], 0, 10000000);
        if (!idx)
            return std::nullopt;
        f.byteIndex = static_cast<int>(*idx);
    }
    if (parts.size() > 4) {
        // The upper limit is one hour.
        const auto ms = ParseNumber(parts[4], 0, 3600000);
        if (!ms)
            return std::nullopt;
        f.delayMs = static_cast<int>(*ms);
    }
    return f;
}

// write may take fewer bytes than asked, so the loop moves on by what was taken. An interrupted or
// momentarily full write is tried again; another error returns false, with part of the data
// possibly written.
bool WriteAll(int fd, const uint8_t* data, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// The state a test compares before and after: one line each for the ID memory (registers from
// 1), the RAM (from 1) and the measurement memory, as a name and lower-case hex bytes. Written
// to a temporary name and renamed, so a reader never sees half a file.
bool WriteStateFile(const std::string& path, const recsim::RecorderState& s) {
    // The temporary file lies beside the target, in the same directory, because rename replaces a
    // file in one step only within one file system.
    const std::string part = path + ".part";
    {
        // The inner block ends the stream's life before the rename, so the file is complete and
        // closed when it gets its final name.
        std::ofstream out(part, std::ios::trunc);
        auto line = [&out](const char* name, const std::vector<uint8_t>& bytes, std::size_t from) {
            static const char digits[] = "0123456789abcdef";
            // From is the first index written: 1 skips the unused element 0 of the two register
            // arrays, so the first hex pair is register 1. Bytes are written high digit first
            // without separators: 0x2A gives "2a".
            out << name << ' ';
            for (std::size_t i = from; i < bytes.size(); ++i)
                out << digits[bytes[i] >> 4] << digits[bytes[i] & 15];
            out << '\n';
        };
        line("rid", s.rid, 1);
        line("ram", s.ram, 1);
        line("memory", s.memory, 0);
        // Flushing first brings a full disk to light in the test below. Left to the destructor,
        // the failure would go unseen and a cut-off file would be renamed over a good one.
        out.flush();
        if (!out)
            return false;
    }
    return std::rename(part.c_str(), path.c_str()) == 0;
}

// A line typed on standard input. "+SECONDS" lets the started sequence age by that much, so that
// a sequence started a few minutes ahead is seen measuring without waiting for it, while the
// recorder's clock stays with the PC's; the aged start and the measurements taken (or why
// nothing changed) are printed on standard output, which also tells a script that it is done.
void HandleInputLine(recsim::Engine& engine, int64_t nowMs, std::string line) {
    // Trailing white space includes the '\r' of a line ended by CR LF. The cast is needed because
    // isspace is undefined for negative char values.
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos)
        return;
    line.erase(0, first);
    // Accepts from 1 second up to 400 days (34,560,000 s). A line without '+' and one with a bad
    // number take the same way out below.
    const auto seconds = line[0] == '+' ? ParseNumber(line.substr(1), 1, 400L * 86400) : std::nullopt;
    if (!seconds) {
        // Goes to standard error, so standard output holds answers to valid +SECONDS lines only
        // and a script can count on one answer for one request.
        std::fprintf(stderr, "recorder-sim: unknown input '%s' (+SECONDS lets the started sequence age)\n",
                     line.c_str());
        return;
    }
    // Brings the engine up to the present before its sequence is moved, so the ageing acts on its
    // state as of now and not as of the last round of the main loop.
    engine.Advance(nowMs);
    // Every +SECONDS gets its one line of answer on standard output, a refusal too.
    switch (engine.AgeSequence(nowMs, *seconds)) {
    case recsim::AgeResult::NoSequence:
        std::puts("not aged: no sequence started yet");
        std::fflush(stdout);
        return;
    case recsim::AgeResult::Stopped:
        std::puts("not aged: new settings stopped the sequence; start a new one");
        std::fflush(stdout);
        return;
    case recsim::AgeResult::BeforeCalendar:
        std::puts("not aged: the sequence would start before 2000");
        std::fflush(stdout);
        return;
    case recsim::AgeResult::Aged:
        break;
    }
    // Read after the ageing, so the line shows the moved start. Only the Aged result gets here;
    // the other cases have printed their reason and returned.
    const recsim::ClockValue c = engine.SequenceStart();
    std::printf("start %02d.%02d.%04d %02d:%02d:%02d, %llu measurements\n", c.day, c.month, c.year, c.hour,
                c.minute, c.second, static_cast<unsigned long long>(engine.State().schedule.taken));
    // To a pipe, standard output is buffered in blocks; without the flush a script waiting for
    // this line would hang.
    std::fflush(stdout);
}

// A serial program holds its port exclusively (TIOCEXCL) and gives that up as it closes it. One
// that is killed cannot: the mode stays on the pseudo-terminal, which our own slave descriptor
// keeps in being, and every later open fails with "Device or resource busy". So each close of the
// slave is watched (inotify), and a mode left set once no other process holds the slave is
// cleared: the next program can open the port, as it could a real one after a crash. (Who holds it
// is read from /proc, of the processes we may look into; inotify's count of opens and closes
// would merge two opens in a row.)
class SlaveWatch {
public:
    // A failure here is no reason to stop: fd_ stays -1, a warning is printed and the simulator
    // runs without the watch. The slave descriptor is borrowed: main opens and closes it.
    SlaveWatch(const char* path, int slave) : path_(path), slave_(slave) {
        // Non-blocking mode is what ends the read loop in Handle: once the queue is empty, read
        // fails instead of waiting.
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // IN_CLOSE covers descriptors opened for writing as well as those opened for reading only.
        if (fd_ >= 0 && inotify_add_watch(fd_, path, IN_CLOSE) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
        if (fd_ < 0)
            std::fprintf(stderr, "recorder-sim: cannot watch %s (%s): a program killed while it holds the port "
                                 "leaves it busy\n",
                         path, std::strerror(errno));
    }
    ~SlaveWatch() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // Two copies would close the same inotify descriptor twice.
    SlaveWatch(const SlaveWatch&) = delete;
    SlaveWatch& operator=(const SlaveWatch&) = delete;

    // May be -1, when the watch could not be set up. Main passes it to poll all the same: poll
    // skips negative descriptors and reports no events for them, so Handle is not called then.
    int Fd() const { return fd_; }

    // After the watch's descriptor became readable: the slave was closed.
    void Handle() {
        // Aligned as inotify requires for its event records, though only their arrival counts here
        // and their contents are not looked at.
        alignas(inotify_event) char events[4096];
        bool closed = false;
        // Empties the queue, so that poll does not report the same closes again. Several closes in
        // a row lead to one check, which is enough because the check looks at the present state
        // and not at the events.
        while (::read(fd_, events, sizeof events) > 0)
            closed = true;
        // The mode is asked for first because that is one cheap call; the walk through /proc
        // follows only when the port is really left exclusive.
        int exclusive = 0;
        if (!closed || ::ioctl(slave_, TIOCGEXCL, &exclusive) != 0 || exclusive == 0)
            return; // closed as a program should
        if (HeldElsewhere())
            return; // its holder lives: the mode is its own
        // The mode belongs to the terminal and not to the descriptor that set it, so clearing it
        // through our own slave descriptor opens the port to others.
        if (::ioctl(slave_, TIOCNXCL) == 0)
            std::fprintf(stderr, "recorder-sim: %s was left in exclusive mode by a program that ended without "
                                 "closing it; cleared\n",
                         path_.c_str());
    }

private:
    // Whether another process has the slave open; true when that cannot be told.
    bool HeldElsewhere() const {
        DIR* proc = ::opendir("/proc");
        // Without /proc the answer is "held": the mode then stays set, rather than being taken
        // from a program that may still be running.
        if (!proc)
            return true;
        // The simulator has the slave open itself and must be left out, or the port would count as
        // held for good.
        const std::string self = std::to_string(::getpid());
        bool held = false;
        // Once a holder is found, the condition yields a null pointer in place of the next entry.
        // Both loops then end by their normal way and the directories are closed.
        while (const dirent* p = held ? nullptr : ::readdir(proc)) {
            // Process directories are the ones with numeric names; /proc also holds entries such
            // as "meminfo" and "self".
            if (!std::isdigit(static_cast<unsigned char>(p->d_name[0])) || self == p->d_name)
                continue;
            const std::string fdDir = std::string("/proc/") + p->d_name + "/fd/";
            DIR* fds = ::opendir(fdDir.c_str());
            if (!fds)
                continue; // gone, or not ours to look into
            while (const dirent* f = held ? nullptr : ::readdir(fds)) {
                char target[PATH_MAX];
                // readlink adds no terminator, so its result is the only length there is. For "."
                // and "..", which are not links, it returns -1 and the entry does not count.
                const ssize_t n = ::readlink((fdDir + f->d_name).c_str(), target, sizeof target);
                held = n > 0 && std::string(target, static_cast<std::size_t>(n)) == path_;
            }
            ::closedir(fds);
        }
        ::closedir(proc);
        return held;
    }

    std::string path_;
    // Borrowed from main, and not closed by the destructor.
    int slave_;
    int fd_ = -1;
};

} // namespace

// Options are read and checked first, then the recorder's state and the engine are built, then the
// pseudo-terminal is opened and its path printed, and last the loop runs. Exit codes: 2 for
// arguments that are wrong or do not fit together, 1 for a terminal or file that fails, 0
// otherwise.
int main(int argc, char** argv) {
    // Optional only because ParsePreset's result is stored here. An unknown name ends the program
    // at once, so after the argument loop it holds a value and may be dereferenced.
    std::optional<recsim::Preset> preset = recsim::Preset::Idle;
    // Tells the default idle preset from one asked for: --calibrated alone switches to measuring,
    // while --preset idle --calibrated is refused.
    bool presetGiven = false;
    recsim::PresetOptions presetOptions;
    bool live = false;
    // -1 means not given; 0 is a valid request for an empty store and still needs model 33.
    int mesRecords = -1;
    recsim::StreamPattern streamPattern = recsim::StreamPattern::MoMes;
    int streamId = 1;
    std::vector<recsim::Fault> faults;
    recsim::VariantOptions variant;
    bool pace = false;
    bool seedGiven = false;
    std::array<int, 4> eraseTimes{20, 400, 20, 3}; // page, sector, block ms; chip s
    std::string tracePath;
    std::string statePath;
    std::vector<recsim::SatelliteEvent> chipLines;
    uint32_t onlyBaud = 0; // 0: answer at any line speed
    std::optional<int> innerTimeoutMs;
    std::optional<int> downloadTimeoutMs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the following argument and moves i past it, so it may run only once per option.
        // The chain below ensures that by comparing the name before calling it. When the value is
        // missing or refused, the remaining comparisons fail too and the last branch reports the
        // option as bad.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        std::optional<std::string> v;
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return 0;
        } else if (arg == "--pace") {
            pace = true;
        } else if (arg == "--preset" && (v = value())) {
            presetGiven = true;
            preset = recsim::ParsePreset(*v);
            if (!preset) {
                std::fprintf(stderr, "recorder-sim: unknown preset '%s'\n", v->c_str());
                return 2;
            }
        } else if (arg == "--serial" && (v = value()) && ParseNumber(*v, 0, 65535)) {
            presetOptions.serial = static_cast<uint16_t>(*ParseNumber(*v, 0, 65535));
        } else if (arg == "--firmware" && (v = value()) && ParseNumber(*v, 0, 255)) {
            presetOptions.firmware = static_cast<uint8_t>(*ParseNumber(*v, 0, 255));
        } else if (arg == "--model" && (v = value()) && ParseNumber(*v, 0, 35) &&
                   recsim::FindModel(static_cast<int>(*ParseNumber(*v, 0, 35)))) {
            // The range alone is not enough: FindModel must know the number as well, which the
            // condition has checked.
            presetOptions.model = static_cast<int>(*ParseNumber(*v, 0, 35));
        } else if (arg == "--memory" && (v = value()) && ParseNumber(*v, 0, 0x7fffffff)) {
            presetOptions.memoryBytes = static_cast<uint32_t>(*ParseNumber(*v, 0, 0x7fffffff));
        } else if (arg == "--seed" && (v = value()) && ParseNumber(*v, 0, LONG_MAX)) {
            presetOptions.seed = static_cast<uint64_t>(*ParseNumber(*v, 0, LONG_MAX));
            seedGiven = true;
        } else if (arg == "--calibration-date" && (v = value()) && ParseCalibrationDate(*v)) {
            presetOptions.calibrationDate = *ParseCalibrationDate(*v);
        } else if (arg == "--calibrated") {
            presetOptions.calibrated = true;
        } else if (arg == "--gps-program" && (v = value())) {
            presetOptions.gpsProgram = *v;
        } else if (arg == "--live") {
            live = true;
        } else if (arg == "--mes-records" && (v = value()) && ParseNumber(*v, 0, 65535)) {
            mesRecords = static_cast<int>(*ParseNumber(*v, 0, 65535));
        } else if ((arg == "--stream-pattern" || arg == "--rx-pattern") && (v = value()) && recsim::ParseStreamPattern(*v)) {
            streamPattern = *recsim::ParseStreamPattern(*v);
        } else if (arg == "--stream-id" && (v = value()) && ParseNumber(*v, 1, 15)) {
            streamId = static_cast<int>(*ParseNumber(*v, 1, 15));
        } else if (arg == "--t-variant") {
            presetOptions.temperatureOnly = true;
        } else if (arg == "--t-pairs" && (v = value()) && ParseNumber(*v, 0, 255)) {
            presetOptions.pairChannel = static_cast<uint8_t>(*ParseNumber(*v, 0, 255));
        } else if (arg == "--pending") {
            variant.pending = true;
        } else if (arg == "--id-code" && (v = value()) && ParseNumber(*v, 0, 255)) {
            variant.idCode = static_cast<uint8_t>(*ParseNumber(*v, 0, 255));
        } else if (arg == "--confirm-code" && (v = value()) && ParseNumber(*v, 0, 255)) {
            variant.confirmCode = static_cast<uint8_t>(*ParseNumber(*v, 0, 255));
        } else if (arg == "--corrupt-id" && (v = value()) && recsim::ParseCorruptId(*v)) {
            variant.corruptId = *recsim::ParseCorruptId(*v);
        } else if (arg == "--power-down" && (v = value()) && recsim::ParsePowerDown(*v)) {
            variant.powerDown = *recsim::ParsePowerDown(*v);
        } else if (arg == "--model3-repair") {
            variant.model3Repair = true;
        } else if (arg == "--two-chips") {
            presetOptions.twoFlashChips = true;
        } else if (arg == "--flash-blocks" && (v = value()) && ParseNumber(*v, 1, 512)) {
            presetOptions.flashBlocks = static_cast<uint16_t>(*ParseNumber(*v, 1, 512));
        } else if (arg == "--erase-page-ms" && (v = value()) && ParseNumber(*v, 0, 1900)) {
            eraseTimes[0] = static_cast<int>(*ParseNumber(*v, 0, 1900));
        } else if (arg == "--erase-sector-ms" && (v = value()) && ParseNumber(*v, 0, 1900)) {
            eraseTimes[1] = static_cast<int>(*ParseNumber(*v, 0, 1900));
        } else if (arg == "--erase-block-ms" && (v = value()) && ParseNumber(*v, 0, 1900)) {
            eraseTimes[2] = static_cast<int>(*ParseNumber(*v, 0, 1900));
        } else if (arg == "--erase-chip-s" && (v = value()) && ParseNumber(*v, 0, 3600)) {
            eraseTimes[3] = static_cast<int>(*ParseNumber(*v, 0, 3600));
        } else if (arg == "--fault" && (v = value()) && ParseFault(*v)) {
            // Repeated --fault options add up, in the order given; for the options that take a
            // single value, a later one replaces an earlier one.
            faults.push_back(*ParseFault(*v));
        } else if (arg == "--chip-lines" && (v = value()) && recsim::ParseSatelliteScript(*v)) {
            chipLines = *recsim::ParseSatelliteScript(*v);
        } else if (arg == "--trace" && (v = value())) {
            tracePath = *v;
        } else if (arg == "--state-file" && (v = value())) {
            statePath = *v;
        } else if (arg == "--inner-timeout-ms" && (v = value()) && ParseNumber(*v, 1, 86400000)) {
            innerTimeoutMs = static_cast<int>(*ParseNumber(*v, 1, 86400000));
        } else if (arg == "--download-timeout-ms" && (v = value()) && ParseNumber(*v, 1, 86400000)) {
            downloadTimeoutMs = static_cast<int>(*ParseNumber(*v, 1, 86400000));
        } else if (arg == "--only-baud" && (v = value()) && SpeedOf(*v)) {
            // SpeedOf has already limited the text to the speeds of the table, so this conversion
            // cannot fail.
            onlyBaud = static_cast<uint32_t>(*ParseNumber(*v, 1, 4000000));
        } else {
            // Unknown options, missing values and refused values all end here. The message names
            // the option, not the value that was wrong.
            std::fprintf(stderr, "recorder-sim: bad argument '%s'\n", arg.c_str());
            Usage(stderr);
            return 2;
        }
    }

    // Known values are a measuring recorder's: --calibrated alone means that preset.
    if (presetOptions.calibrated && !presetGiven)
        preset = recsim::Preset::Measuring;
    // Must come after the switch to measuring above, or --calibrated alone would be refused.
    // --memory and --seed cause no such switch: without a preset they meet the idle default and
    // are refused.
    if ((presetOptions.memoryBytes || seedGiven || presetOptions.calibrated) && *preset != recsim::Preset::Measuring) {
        std::fputs("recorder-sim: --memory, --seed and --calibrated need --preset measuring\n", stderr);
        return 2;
    }
    if ((presetOptions.pairChannel || presetOptions.temperatureOnly || !presetOptions.gpsProgram.empty()) &&
        !presetOptions.calibrated) {
        std::fputs("recorder-sim: --t-pairs, --t-variant and --gps-program need --calibrated\n", stderr);
        return 2;
    }
    // The CTD's pending value 3 is the conductivity of the cycle the memory leaves open.
    if (variant.pending && presetOptions.calibrated && presetOptions.model == 6)
        presetOptions.pendingConductivity = 1234;
    // The recorder's clock starts at the local wall time, and it was calibrated a while before.
    recsim::ClockValue wallClock;
    {
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        // tm counts years from 1900 and months from 0, so 124 and 0 become January 2024.
        wallClock = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
    }
    // Has to happen before MakeRecorder, which is given these options. "none" counts as a given
    // date, its day being 0, so it is not replaced by the default.
    if (!presetOptions.calibrationDate)
        presetOptions.calibrationDate = recsim::CalibrationDateBefore(wallClock);
    recsim::RecorderState state;
    try {
        // Combinations that cannot be built are reported as std::invalid_argument. The checks for
        // models 33 and 32 below throw the same type, so all of them end in one message and exit
        // code 2.
        state = recsim::MakeRecorder(*preset, presetOptions);
        // Works on the finished state, so it must follow MakeRecorder, whose assignment would
        // otherwise overwrite its changes.
        recsim::ApplyVariant(state, variant);
        state.live = live;
        if (mesRecords >= 0) {
            if (presetOptions.model != 33)
                throw std::invalid_argument("--mes-records needs --model 33");
            recsim::SetMesStore(state, recsim::MesPattern(mesRecords));
        }
        if (!chipLines.empty()) {
            if (presetOptions.model != 32)
                throw std::invalid_argument("--chip-lines needs --model 32");
            state.satellite.script = chipLines;
        }
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "recorder-sim: %s\n", e.what());
        return 2;
    }
    recsim::EngineOptions engineOptions = recsim::MakeOptions(*preset);
    engineOptions.alwaysPowered = true; // a pseudo-terminal has no power lines
    engineOptions.anyBaud = true;       // nor a baud rate
    if (onlyBaud != 0) {
        // The program's line setting, read back from our own slave side, picks what is answered.
        engineOptions.anyBaud = false;
        engineOptions.bauds = {onlyBaud};
    }
    engineOptions.erasePageMs = eraseTimes[0];
    engineOptions.eraseSectorMs = eraseTimes[1];
    engineOptions.eraseBlockMs = eraseTimes[2];
    engineOptions.eraseChipS = eraseTimes[3];
    engineOptions.streamPattern = streamPattern;
    engineOptions.streamId = streamId;
    // Set only when given, so that without the option the value from MakeOptions stays in force.
    if (innerTimeoutMs)
        engineOptions.innerTimeoutMs = *innerTimeoutMs;
    if (downloadTimeoutMs)
        engineOptions.downloadTimeoutMs = *downloadTimeoutMs;
    // The state moves into the engine; from here on it is read through engine.State(), as both
    // writes of the state file do.
    recsim::Engine engine(std::move(state), engineOptions);
    for (const recsim::Fault& f : recsim::VariantFaults(variant))
        engine.AddFault(f);
    for (const recsim::Fault& f : faults)
        engine.AddFault(f);
    // Engine time 0 is tied to the wall time read above. The loop's nowMs starts near 0 as well,
    // because startUs is taken just before it.
    engine.SetClock(0, wallClock);

    int master = -1;
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::fprintf(stderr, "recorder-sim: openpty failed: %s\n", std::strerror(errno));
        return 1;
    }
    // Raw line; our own slave descriptor stays open so that the program closing and reopening
    // the port does not hang up the master.
    termios tio{};
    // In its default mode the terminal would echo input, translate line ends and act on control
    // characters, all of which would damage a binary protocol.
    if (tcgetattr(slave, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(slave, TCSANOW, &tio);
    }

    // The flags stay zero, without SA_RESTART, so a signal interrupts a waiting call with EINTR
    // and the loop gets to test stopRequested.
    struct sigaction sa{};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // If the reader of standard output goes away, a later print fails instead of killing the
    // process, and the final state file is still written.
    signal(SIGPIPE, SIG_IGN);

    // Written before a program can learn the path, so the file shows the recorder as it was built,
    // before the first byte received.
    if (!statePath.empty() && !WriteStateFile(statePath, engine.State())) {
        std::fprintf(stderr, "recorder-sim: cannot write state '%s'\n", statePath.c_str());
        return 1;
    }
    // Before the path is printed: no program can have opened the port unseen.
    SlaveWatch watch(name, slave);
    std::printf("%s\n", name);
    // The path is what a script waits for; without the flush it could sit in the buffer of a pipe
    // while both sides wait.
    std::fflush(stdout);

    std::ofstream trace;
    if (!tracePath.empty()) {
        trace.open(tracePath);
        if (!trace) {
            std::fprintf(stderr, "recorder-sim: cannot write trace '%s'\n", tracePath.c_str());
            return 1;
        }
    }

    const int64_t startUs = NowUs();
    auto nowMs = [&] { return (NowUs() - startUs) / 1000; };
    // 10 bits a byte at the model's baud.
    const int64_t byteUs = engine.Facts().baud > 0 ? 10'000'000 / static_cast<int64_t>(engine.Facts().baud) : 0;
    // Earliest time for the next byte under --pace. At 9600 baud one byte takes 10,000,000 / 9600
    // = 1041 us, so bytes due together leave at about 0, 1041 and 2082 us after the first.
    int64_t nextSendUs = 0;
    // Strictly first in, first out: only the front is tested for being due, so a byte cannot
    // overtake one that still waits.
    std::deque<recsim::OutByte> pending;
    bool stdinOpen = true;
    std::string input; // standard input up to its next line end
    uint8_t buf[512];

    // One round collects the engine's output, sends what is due, sleeps until the next byte or
    // event, feeds in what arrived and then moves the engine's time on. Bytes the engine makes at
    // the end of a round are picked up at the top of the next, before the sleep.
    while (!stopRequested) {
        for (const recsim::OutByte& b : engine.TakeOutput())
            pending.push_back(b);
        // Tested before sending: bytes that are still waiting when the recorder disconnects do not
        // go out.
        if (engine.Disconnected())
            break;
        // Send what is due.
        while (!pending.empty()) {
            // The later of the engine's time and the line's next free slot. A byte with atMs 5 is
            // due at 5000 us, but at 6041 us when pacing has the line busy until then. Without
            // --pace the engine's time alone counts.
            const int64_t dueUs = std::max(pending.front().atMs * 1000, pace ? nextSendUs : int64_t{0});
            if (NowUs() - startUs < dueUs)
                break;
            const uint8_t b = pending.front().byte;
            // On failure the byte stays at the front of the queue and is tried again in the next
            // round.
            if (!WriteAll(master, &b, 1))
                break;
            // Without --trace the stream was not opened: it still tests true at first, the first
            // output to it fails, and from then on this test skips the tracing.
            if (trace)
                trace << nowMs() << " < " << std::hex << static_cast<int>(b) << std::dec << '\n';
            pending.pop_front();
            // Pace on the line's own grid: a late wake-up (the poll waits whole milliseconds)
            // is made up by the next bytes instead of slowing the whole reply.
            nextSendUs = dueUs + byteUs;
        }
        // The upper limit on the sleep. It keeps engine.Advance running about five times a second
        // on a silent line, so the recorder's own timeouts take effect.
        int timeoutMs = 200;
        if (!pending.empty()) {
            const int64_t dueUs = std::max(pending.front().atMs * 1000, pace ? nextSendUs : int64_t{0});
            const int64_t waitUs = dueUs - (NowUs() - startUs);
            // Rounded up to whole milliseconds: 300 us gives 1 and 1041 us gives 2. Rounded down,
            // the last part of a millisecond would be spent in a busy loop of zero timeouts.
            timeoutMs = waitUs <= 0 ? 0 : static_cast<int>(std::min<int64_t>(200, (waitUs + 999) / 1000));
        }
        // The order matters: the reads below go by index, and standard input is last so that a
        // count of 2 leaves it out.
        pollfd fds[3] = {{master, POLLIN, 0}, {watch.Fd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        const int n = ::poll(fds, stdinOpen ? 3 : 2, timeoutMs);
        if (n < 0) {
            // Back to the loop condition, which ends the loop if the signal was a request to stop.
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t r = ::read(master, buf, sizeof buf);
            if (r > 0) {
                // One time for the whole chunk: bytes that came in with one read count as received
                // together.
                const int64_t t = nowMs();
                // The program's speed is looked up before the chunk's bytes are handed over, so
                // the engine judges them by the setting in force now. It is read anew for each
                // chunk because the program may change it between exchanges.
                if (onlyBaud != 0) {
                    termios line{};
                    if (tcgetattr(slave, &line) == 0)
                        engine.SetBaud(t, BaudOf(cfgetospeed(&line)));
                }
                for (ssize_t i = 0; i < r; ++i) {
                    if (trace)
                        trace << t << " > " << std::hex << static_cast<int>(buf[i]) << std::dec << '\n';
                    engine.Receive(t, buf[i]);
                }
            }
        }
        if (fds[1].revents & POLLIN)
            watch.Handle();
        // A closed pipe may report only POLLHUP, without POLLIN, so the hang-up must lead to the
        // read as well, which then returns 0. Started with /dev/null as standard input, the
        // simulator ends in its first rounds for the same reason.
        if (stdinOpen && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            const ssize_t r = ::read(STDIN_FILENO, buf, sizeof buf);
            if (r <= 0)
                break; // end of standard input ends the simulator
            // A read can end in the middle of a line, so text gathers here until its line end
            // comes. From "+60\n+1" the first line is handled and "+1" waits; a last line without
            // a line end is not carried out.
            input.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(r));
            for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
                HandleInputLine(engine, nowMs(), input.substr(0, end));
                input.erase(0, end + 1);
            }
        }
        // Runs in every round that gets this far, with or without input, because the engine has no
        // clock of its own and learns of passing time only through such calls.
        engine.Advance(nowMs());
    }
    ::close(master);
    ::close(slave);
    // Reached from all the ways out of the loop: a signal, a disconnect, the end of standard input
    // or a failed poll. The file then replaces the one written at the start.
    if (!statePath.empty() && !WriteStateFile(statePath, engine.State())) {
        std::fprintf(stderr, "recorder-sim: cannot write state '%s'\n", statePath.c_str());
        return 1;
    }
    return 0;
}
