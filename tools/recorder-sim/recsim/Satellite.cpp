/*
 * Plays the chip's side of the command protocol on a SatelliteState that the caller owns.
 * AnswerLength is the one table of reply sizes: a command's form and the final sizing of its reply
 * both use it, so the announced and the delivered count agree. Answering a command first brings
 * the event script up to the given time and only then applies the command, which keeps state
 * changes in time order. Bytes written by the PC, script text and block downloads go through
 * functions of their own.
 */
#include "recsim/Satellite.h"

#include <algorithm>
#include <string_view>

namespace recsim {

namespace {

// Letter commands answered by "U" alone.
bool IsSimple(uint8_t c) {
    constexpr std::string_view simple = "0JAZK^GH`>EBO-.g";
    return c != 0 && simple.find(static_cast<char>(c)) != std::string_view::npos;
}

// 0 means the command is not answered from the chip state, which is what IsSatelliteAnswer tests.
// A command handled in SatelliteAnswer needs its length here as well, or the resize there empties
// its reply.
uint32_t AnswerLength(uint8_t c) {
    switch (c) {
    case '=':
    case '/':
    case 0x40:
    case ']':
        return 3;
    case '\\':
        return 2;
    case 'a':
        return 1;
    case 'd':
        return 27;
    case 'f':
        return 6;
    case 'c':
        return 39;
    case '?':
        return 27;
    default:
        return IsSimple(c) ? 1 : 0;
    }
}

} // namespace

bool IsSatelliteAnswer(uint8_t command) {
    return AnswerLength(command) > 0;
}

std::optional<CommandForm> SatelliteCommandForm(uint8_t command, const SatelliteState& chip) {
    if (const uint32_t n = AnswerLength(command); n > 0) {
        CommandForm f{Form::ReadAcked, n};
        return f;
    }
    switch (command) {
    case '[': {
        // Echo, "U", then the three status bytes once the chip has loaded its program.
        CommandForm f{Form::ReadAcked, 3};
        f.replyDelayMs = chip.loadMs;
        return f;
    }
    case 0x12: { // erase one flash block: mode 2, the block byte's echo answered by 0xCC
        CommandForm f{Form::WriteAcked, 1};
        f.copies = 2;
        f.lastAckIsAbort = true;
        return f;
    }
    case 'e':
        return CommandForm{Form::WriteAcked, 6};
    case 'b':
        return CommandForm{Form::WriteAcked, 39};
    case '1':
        return CommandForm{Form::ProgramStore};
    case '2':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
        return CommandForm{Form::Download};
    default:
        return std::nullopt;
    }
}

// Events fire in script order, not sorted by time: an event at 200 ms listed after one at 500 ms
// waits for it. Lines accumulate while the register is replaced, so "100:1,200:2" run 250 ms after
// power-on leaves lines at 3 and the register starting with 2. nextEvent keeps an event from
// firing twice in one power-on.
void RunSatelliteScript(SatelliteState& chip, int64_t now) {
    while (chip.powered && chip.nextEvent < chip.script.size() &&
           chip.powerOnMs + chip.script[chip.nextEvent].afterMs <= now) {
        const SatelliteEvent& e = chip.script[chip.nextEvent++];
        chip.lines |= e.lines;
        chip.intReg = e.intReg;
        if (e.downlink)
            chip.rx = *e.downlink;
    }
}

std::vector<uint8_t> SatelliteAnswer(SatelliteState& chip, uint8_t command, int64_t now) {
    RunSatelliteScript(chip, now);
    std::vector<uint8_t> out;
    switch (command) {
    case '/':
        // Events of the previous power-on have already run above, so their lines are cleared here.
        // An event due at 0 ms is applied only when the script next runs. The Rx buffer, mode and
        // burn state are kept.
        chip.powered = true;
        chip.powerOnMs = now;
        chip.nextEvent = 0;
        chip.lines = 0;
        chip.intReg = {};
        out.assign(chip.status.begin(), chip.status.end());
        break;
    case '=':
        out.assign(chip.status.begin(), chip.status.end());
        break;
    case '0':
        chip.powered = false;
        chip.lines = 0;
        chip.intReg = {};
        break;
    case '`':
        // The interrupt register keeps the last event's bytes.
        chip.lines = 0;
        break;
    case '-':
        chip.burnOn = 1;
        ++chip.burnCount;
        break;
    case '.':
        chip.burnOn = 0;
        break;
    case 'J':
    case 'A':
    case 'Z':
    case 'K':
    case '^':
    case 'G':
        chip.mode = command;
        break;
    case 0x40:
        out.assign(chip.intReg.begin(), chip.intReg.end());
        break;
    case ']':
        out.assign(chip.rxFilter.begin(), chip.rxFilter.end());
        break;
    case '\\':
        out = {chip.burnOn, chip.burnCount};
        break;
    case 'a':
        out = {chip.lines};
        break;
    case 'd':
        out.assign(chip.version.begin(), chip.version.end());
        break;
    case 'f':
        out.assign(chip.header.begin(), chip.header.end());
        break;
    case 'c':
        out.assign(chip.tx.begin(), chip.tx.end());
        break;
    case '?':
        out.assign(chip.rx.begin(), chip.rx.end());
        break;
    default:
        break;
    }
    if (IsSimple(command))
        out = {kAck};
    // Pads with zeros or cuts to the announced length: the 11 characters of "SATCHIP 4.1" get 16
    // zeros to make 27.
    out.resize(AnswerLength(command), 0);
    return out;
}

std::vector<uint8_t> SatelliteLoadAnswer(SatelliteState& chip) {
    ++chip.loads;
    return {chip.status.begin(), chip.status.end()};
}

// True tells that the command is a writing one, not that the byte was stored: an index past the
// array, or an erase of a block above 1, changes nothing and still returns true. Index 0 is
// refused first because index - 1 would wrap.
bool StoreSatelliteWritten(SatelliteState& chip, uint8_t command, uint32_t index, uint8_t value) {
    if (index < 1)
        return false;
    switch (command) {
    case 'e':
        if (index <= chip.header.size())
            chip.header[index - 1] = value;
        return true;
    case 'b':
        if (index <= chip.tx.size())
            chip.tx[index - 1] = value;
        return true;
    case 0x12:
        if (value <= 1) {
            ++chip.blockErases[value];
            if (value == 0)
                chip.header.fill(0xFF);
            else
                chip.program.clear();
        }
        return true;
    default:
        return false;
    }
}

std::optional<std::vector<SatelliteEvent>> ParseSatelliteScript(const std::string& text) {
    std::vector<SatelliteEvent> events;
    std::size_t at = 0;
    // With <= an empty text, or the nothing after a trailing comma, is still examined as an item
    // and rejected for its missing colon. The last item sets at to size + 1, which ends the loop.
    while (at <= text.size()) {
        const std::size_t end = std::min(text.find(',', at), text.size());
        const std::string item = text.substr(at, end - at);
        const std::size_t colon = item.find(':');
        if (colon == std::string::npos || colon == 0 || colon + 1 >= item.size())
            return std::nullopt;
        const std::string ms = item.substr(0, colon);
        const std::string lines = item.substr(colon + 1);
        // At most nine digits, so stoll below cannot go out of range.
        if (ms.find_first_not_of("0123456789") != std::string::npos || ms.size() > 9 || lines.size() != 1 ||
            lines[0] < '1' || lines[0] > '3')
            return std::nullopt;
        SatelliteEvent e;
        e.afterMs = std::stoll(ms);
        e.lines = static_cast<uint8_t>(lines[0] - '0');
        e.intReg = {e.lines, 0, 0};
        events.push_back(e);
        at = end + 1;
    }
    return events;
}

// The pointer refers into chip, so it must not outlive it. "4" gives buffer 0 and "8" buffer 4.
const std::vector<uint8_t>* SatelliteDownloadSource(const SatelliteState& chip, uint8_t command) {
    if (command == '2')
        return &chip.program;
    if (command >= '4' && command <= '8')
        return &chip.buffers[static_cast<std::size_t>(command - '4')];
    return nullptr;
}

} // namespace recsim
