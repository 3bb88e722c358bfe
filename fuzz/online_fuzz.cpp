// The answers of on-line polls, as a recorder or a damaged line may give them, through each
// window routine and each frame: the answer becomes lines, rows, raw bytes and log lines over
// a calibration, units and ranges that the input chooses.
//
// Input: the routine (0..6) or frame (7..17), two bytes of units and switches, the firmware,
// three coefficients (c0..c2, each a signed word scaled down by 16^i) of each of eleven sets,
// the tilt axis ranges and reference temperatures, then the answers: each a length byte (0..15)
// and that many bytes, at most 64.
// Checks:
//   - every answer is a sample or a failure, never both: a short one writes nothing;
//   - a routine writes one data line per sample with its columns, no value "nan" or "inf",
//     and its raw bytes (three a sample, nine a pair, none for the others);
//   - a frame adds one converted row per whole answer, raw rows never more, its raw file the
//     kind's bytes per sample, one log line per sample of the transmit-and-echo frames, and
//     saves both tables.
#include "FuzzSupport.h"

#include "conversion/Data.h"
#include "live/OnlineFrames.h"
#include "live/OnlineMeasurement.h"
#include "recorder/CalibRanges.h"
#include "recorder/Recorder.h"

#include <QFile>

#include <algorithm>

namespace {

// Splits at CR LF only; a lone CR or LF stays in the line's text. Whatever follows the last CR LF
// fails the check, so a file cut off in mid-line is reported here. An empty file gives no lines.
std::vector<std::string> linesOf(const QString& Path) {
    const std::vector<uint8_t> text = ReadFuzzFile(Path);
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            lines.push_back(line);
            line.clear();
            // Steps over the LF as well; otherwise it would become the first character of the next
            // line.
            ++i;
        } else {
            line.push_back(static_cast<char>(text[i]));
        }
    }
    FUZZ_CHECK(line.empty(), "a line without CR LF in " + Path.toStdString());
    return lines;
}

// Searches the whole line without regard to case, so it suits data lines only: a header word
// containing "inf" would match too.
bool hasNonNumber(const std::string& s) {
    std::string lower(s);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos;
}

// Tabs separate the fields, so two tabs make three. Even an empty line counts as one field.
std::size_t fields(const std::string& s) {
    return 1 + static_cast<std::size_t>(std::count(s.begin(), s.end(), '\t'));
}

// Counts the value columns only. The caller adds two for the columns that stand before the values
// in each .ONL line, so a ThreeD line must have 2 + 4 = 6 fields.
int columnsOf(TOnlineRoutine r) {
    switch (r) {
    case TOnlineRoutine::Temp:
    case TOnlineRoutine::Load: return 1;
    case TOnlineRoutine::ThreeD: return 4;
    case TOnlineRoutine::TempDepth:
    case TOnlineRoutine::TempLight: return 2;
    case TOnlineRoutine::Ctd: return 3;
    case TOnlineRoutine::MoorlinCtd: return 5;
    }
    return 0;
}

// Raw-file lines a frame writes for n whole answers.
std::size_t frameRawLines(TOnlineFrameKind k, std::size_t n) {
    // The T kind writes only for full pairs, and the integer division drops an odd last answer:
    // three answers give 3 * (3 / 2) = 3 lines. The other kinds count each whole answer by itself,
    // and the last three write nothing.
    switch (k) {
    case TOnlineFrameKind::T: return 3 * (n / 2);
    case TOnlineFrameKind::TD:
    case TOnlineFrameKind::VriskBinaryTP:
    case TOnlineFrameKind::VriskTransmitEcho: return 3 * n;
    case TOnlineFrameKind::MoorlinTD:
    case TOnlineFrameKind::MoorlinGTES: return 6 * n;
    case TOnlineFrameKind::FumaroPrimary:
    case TOnlineFrameKind::FumaroSecondary: return 8 * n;
    case TOnlineFrameKind::VriskRxTransmitEcho:
    case TOnlineFrameKind::VriskCommand1:
    case TOnlineFrameKind::VriskCommand2: return 0;
    }
    return 0;
}

// Zeroes the whole set first, so coefficients after the third stay 0, then takes six bytes from
// the input.
void fillSet(FuzzInput& In, TCalibCoeffs& C) {
    C.fill(0);
    long double scale = 1;
    // The scale runs 1, 1/16, 1/256, so higher powers get smaller factors: a word of 32 gives 32
    // as c0, 2 as c1 and 0.125 as c2.
    for (std::size_t i = 0; i < 3; ++i, scale /= 16)
        C[i] = static_cast<int16_t>(In.Word()) * scale;
}

} // namespace

// Reads the header and the answers once, then takes one of two paths: a TOnlineRun for a window
// routine or a TOnlineFrameCore for a frame. Both get the same calibration, pressure switches and
// answers, and the expected file contents are worked out from the number of whole answers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzInit();
    ClearFuzzDir();
    FuzzInput in(Data, Size);
    // Values 0..6 cast straight to TOnlineRoutine, and 7..17 less 7 to TOnlineFrameKind. A new
    // routine or frame changes this limit, the split at 7 and the seeds' selectors together.
    const int selector = in.Below(18);
    const uint8_t units = in.Byte();
    const uint8_t switches = in.Byte();
    const uint8_t firmware = static_cast<uint8_t>(in.Below(8));
    TConversionState cal;
    // The order of this list is the order of the sets in the input, and head() in MakeFuzzSeeds
    // writes them the same way. Eleven sets of six bytes make 66.
    for (TCalibCoeffs* c : {&cal.TempCoeffs, &cal.PressCoeffs, &cal.PressTrefCoeffs, &cal.LightCoeffs,
                            &cal.LightTrefCoeffs, &cal.XAngleCoeffs, &cal.YAngleCoeffs, &cal.ZAngleCoeffs,
                            &cal.XAngleTrefCoeffs, &cal.YAngleTrefCoeffs, &cal.ZAngleTrefCoeffs})
        fillSet(in, *c);
    // Seven bytes an axis: three words and a signed temperature. Nothing orders minimum and
    // maximum, so equal or reversed ranges reach the conversion. The ranges go into the global
    // recorder, which keeps them between runs, so every run has to set all three axes.
    for (std::size_t i = 0; i < 3; ++i) {
        CurrentRecorder().AxisMin[i] = in.Word();
        CurrentRecorder().AxisMax[i] = in.Word();
        CurrentRecorder().AxisOrigin[i] = in.Word();
        cal.AngleRefTemps[i] = static_cast<int8_t>(in.Byte());
    }
    std::vector<std::vector<uint8_t>> answers;
    // Every round uses up at least the length byte, so the loop ends. A length byte of 0 or 16
    // gives an empty answer, and 0x1A gives ten bytes.
    while (in.Left() > 0 && answers.size() < 64) {
        const std::span<const uint8_t> a = in.Take(in.Byte() % 16);
        answers.emplace_back(a.begin(), a.end()); // exactly its size: a read past it is caught
    }
    const TOnlinePressureSwitches pressure{static_cast<uint8_t>((units >> 2) & 3), (switches & 1) != 0,
                                           (switches & 2) != 0};
    // Times are in days: .25 is six in the morning, and the step of 1/86400 puts the answers one
    // second apart.
    const TDateTime t0 = 46000.25;
    const TDateTime second = 1.0 / 86400;

    if (selector < 7) {
        const auto routine = static_cast<TOnlineRoutine>(selector);
        TOnlineRunSetup s;
        s.Routine = routine;
        s.Units.AsBin = (units & 1) != 0;
        s.Units.TempUnit = (units >> 1) & 1;
        s.Units.PressUnit = pressure.Unit;
        s.Units.LightUnit = (units >> 4) & 1;
        s.Units.TempDecimals = (switches >> 2) & 7;
        s.Units.PressDecimals = (switches >> 5) & 7;
        s.Units.LightDecimals = (units >> 5) & 7;
        s.Units.AngleDecimals = s.Units.TempDecimals;
        // Bit 7 of the units is also the top bit of LightDecimals, so the decimal comma comes
        // together with four to seven light decimals.
        s.Format.DecimalSeparator = (units & 0x80) ? u',' : u'.';
        s.Format.Settings.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
        s.Format.Settings.LongTimeFormat = QStringLiteral("hh:nn:ss");
        s.Calibration = cal;
        s.Pressure = pressure;
        s.Firmware = firmware;
        // Bit 7 of the switches is also the top bit of PressDecimals, so this variant runs with
        // four to seven pressure decimals.
        s.FreezeVariant = (switches & 0x80) != 0;
        // Only these three routines get a raw file name; the others start with an empty one.
        // MoorlinCtd has a name too, but is expected to write no lines to it.
        const bool withDad = routine == TOnlineRoutine::TempDepth || routine == TOnlineRoutine::Ctd ||
                             routine == TOnlineRoutine::MoorlinCtd;
        const TOnlineFileNames names{FuzzDir() + QStringLiteral("/0T0123.ONL"),
                                     withDad ? FuzzDir() + QStringLiteral("/0T0123.DAD") : QString()};
        TOnlineRun run(s);
        // The single header line "#H" accounts for the extra line in the .ONL count below, and is
        // why the column check starts at index 1.
        FUZZ_CHECK(run.Start(names, {QStringLiteral("#H")}), run.ErrorText().toStdString());
        // An answer is whole when it has at least this many bytes. Extra bytes do not make it a
        // failure.
        const uint32_t need = OnlinePollSpec(routine, 0, 0).AnswerBytes;
        int good = 0;
        for (std::size_t i = 0; i < answers.size(); ++i) {
            bool ok = false;
            const QString memo = run.AddSample(answers[i], t0 + static_cast<double>(i) * second, ok);
            // A short answer must return a memo line as well, so this is checked before its length
            // is looked at.
            FUZZ_CHECK(!memo.isEmpty(), "no memo line");
            if (answers[i].size() >= need) {
                ++good;
                FUZZ_CHECK(ok, "a sample was not written: " + run.ErrorText().toStdString());
            }
        }
        // Each answer must be counted once, as a sample or as a failure: with three answers, one
        // of them short, that is 2 and 1.
        FUZZ_CHECK(run.Samples() == good && run.Failures() == static_cast<int>(answers.size()) - good, "numbering");
        FUZZ_CHECK(run.Finish(), run.ErrorText().toStdString());
        const std::vector<std::string> onl = linesOf(names.Onl);
        FUZZ_CHECK(onl.size() == 1 + static_cast<std::size_t>(good), std::to_string(onl.size()) + " lines");
        for (std::size_t i = 1; i < onl.size(); ++i) {
            FUZZ_CHECK(fields(onl[i]) == 2 + static_cast<std::size_t>(columnsOf(routine)), "columns: " + onl[i]);
            FUZZ_CHECK(!hasNonNumber(onl[i]), "a value that is no number: " + onl[i]);
        }
        if (withDad) {
            const std::size_t dad = linesOf(names.Dad).size();
            // Ctd writes its raw lines by pairs, nine for two samples, and a single one left over
            // adds none: three good samples still give 9.
            const std::size_t want = routine == TOnlineRoutine::TempDepth ? 3 * static_cast<std::size_t>(good)
                                     : routine == TOnlineRoutine::Ctd     ? 9 * static_cast<std::size_t>(good / 2)
                                                                          : 0;
            FUZZ_CHECK(dad == want, std::to_string(dad) + " raw lines");
        }
        return 0;
    }

    const auto kind = static_cast<TOnlineFrameKind>(selector - 7);
    const TOnlineFrameSpec spec = OnlineFrameSpec(kind);
    // The core shares both tables with this function, which still needs them after End to compare
    // row counts and file names.
    auto raw = std::make_shared<TData>();
    auto conv = std::make_shared<TData>();
    raw->SetChannelCount(4);
    conv->SetChannelCount(4);
    const QString base = FuzzDir() + QStringLiteral("/0V0033");
    // The spec's extensions are used by position: 0 is the raw file checked further down, 1 the
    // raw table, 2 the converted table.
    raw->FileName = base + u'.' + spec.Extensions.value(1);
    conv->FileName = base + u'.' + spec.Extensions.value(2);
    const QString log = FuzzDir() + QStringLiteral("/V0033_1.LOG");
    TFrameConversion c;
    c.State = cal;
    c.Pressure = pressure;
    c.TempUnit = (units >> 1) & 1;
    c.UseFreeze = (switches & 0x80) != 0;
    // Called after the calibration, pressure switches, unit and freeze switch are in place, and
    // before the first answer is converted.
    c.Begin();
    TOnlineFrameCore core(kind, raw, conv, base, log);
    FUZZ_CHECK(core.Begin(), core.ErrorText().toStdString());
    std::size_t good = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        // Short answers are passed in too. The core itself must leave them out, which the
        // converted row count shows.
        core.AddAnswer(answers[i], t0 + static_cast<double>(i) * second, c);
        if (answers[i].size() >= spec.AnswerBytes)
            ++good;
    }
    FormatSettings settings;
    settings.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    settings.LongTimeFormat = QStringLiteral("hh:nn:ss");
    // The files are read only after End has succeeded, as it saves the tables and closes the run.
    FUZZ_CHECK(core.End(QStringLiteral("\t"), settings), core.ErrorText().toStdString());
    FUZZ_CHECK(static_cast<std::size_t>(conv->RowCount()) == good, "converted rows");
    // Only an upper limit, because a frame may put fewer rows in the raw table than in the
    // converted one.
    FUZZ_CHECK(static_cast<std::size_t>(raw->RowCount()) <= good, "raw rows");
    FUZZ_CHECK(linesOf(base + u'.' + spec.Extensions.value(0)).size() == frameRawLines(kind, good), "raw file lines");
    const bool logs = kind == TOnlineFrameKind::VriskTransmitEcho || kind == TOnlineFrameKind::VriskRxTransmitEcho;
    FUZZ_CHECK(linesOf(log).size() == (logs ? good : 0), "log lines");
    // Lines that begin with '#' are exempt, as their text is no measured value.
    for (const std::string& line : linesOf(conv->FileName))
        FUZZ_CHECK(line.rfind('#', 0) == 0 || !hasNonNumber(line), "a value that is no number: " + line);
    return 0;
}

std::vector<FuzzSeed> MakeFuzzSeeds() {
    // Units 0, switches 0x10 (four temperature decimals), firmware 4; small sets (c1 of the
    // pressure reference and the light 32 / 16 = 2, of the angle polynomials 1 / 16); axis
    // ranges 1048..3048 about 2048, reference temperatures 20.
    auto head = [](uint8_t selector, uint8_t units = 0, uint8_t switches = 0x10, uint8_t firmware = 4) {
        std::vector<uint8_t> s{selector, units, switches, firmware};
        auto set = [&](int16_t c0, int16_t c1, int16_t c2) {
            for (int16_t c : {c0, c1, c2}) {
                // Low byte first, negative values in two's complement: -10 is stored as 0xF6,
                // 0xFF.
                s.push_back(static_cast<uint8_t>(c & 0xFF));
                s.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
            }
        };
        set(-10, 1, 0);    // temperature
        set(-1, 1, 0);     // pressure
        set(3000, 32, 0);  // pressure reference and its drift
        set(0, 32, 0);     // light
        set(2000, 0, 0);   // light reference
        for (int k = 0; k < 3; ++k)
            set(0, 1, 0);  // the angle polynomials
        for (int k = 0; k < 3; ++k)
            set(2048, 0, 0); // their reference codes
        for (int k = 0; k < 3; ++k)
            s.insert(s.end(), {0x18, 0x04, 0xE8, 0x0B, 0x00, 0x08, 20});
        return s;
    };
    // Puts each answer's size before its bytes. Sizes must stay at 15 or less, since the reader
    // takes the length byte modulo 16.
    auto with = [](std::vector<uint8_t> s, std::initializer_list<std::vector<uint8_t>> answers) {
        for (const auto& a : answers) {
            s.push_back(static_cast<uint8_t>(a.size()));
            s.insert(s.end(), a.begin(), a.end());
        }
        return s;
    };
    const std::vector<uint8_t> tp{0xAC, 0x0D, 0xF2, 0x03};
    const std::vector<uint8_t> six{0xAC, 0x0D, 0xF2, 0x03, 0x56, 0x04};
    const std::vector<uint8_t> eight{0xAC, 0x0D, 0x00, 0x08, 0x00, 0x0A, 0x00, 0x06};
    const std::vector<uint8_t> ten{0x20, 0x02, 0xAC, 0x0D, 0x56, 0x04, 0xF0, 0x23, 0xF2, 0x03};
    const std::vector<uint8_t> mes{0x81, 0x80, 0xA0, 0x88, 0x83, 0x21};
    std::vector<FuzzSeed> seeds;
    // A one-byte answer between two of two bytes, so that a failure falls between samples and the
    // numbering has to go on after it.
    seeds.push_back({"temp", with(head(0), {{0xAC, 0x0D}, {0xAC}, {0x00, 0x10}})});
    seeds.push_back({"load", with(head(1), {{0x20, 0x03}})});
    seeds.push_back({"3d-fw4", with(head(2), {eight, {}, eight})});
    seeds.push_back({"3d-fw3-flat-range", with(head(2, 0, 0x10, 3), {eight})});
    // Units 0x04 select pressure unit 1. Switches 0x13 set both pressure switches and keep the
    // four temperature decimals.
    seeds.push_back({"tempdepth-depth-seawater", with(head(3, 0x04, 0x13), {tp, {0xAC, 0x0D, 0xF2}, tp})});
    seeds.push_back({"templight-footcandles", with(head(4, 0x10), {tp})});
    seeds.push_back({"moorlin-ctd-fw5", with(head(5, 0, 0x10, 5), {ten, ten})});
    // Three answers leave one over after the first pair, which tests the halving in the raw line
    // count. Units 0x01 turn AsBin on.
    seeds.push_back({"ctd-bin", with(head(6, 0x01), {six, six, six})});
    seeds.push_back({"frame-vrisk-tp", with(head(7), {eight})});
    seeds.push_back({"frame-transmit-echo", with(head(8), {{0xAC, 0x0D, 0xF2, 0x03, 0x81, 0x80, 0xA0, 0x88, 0x83, 0x21}})});
    seeds.push_back({"frame-rx-echo", with(head(9), {mes, {0x81}})});
    seeds.push_back({"frame-command1", with(head(10), {mes})});
    seeds.push_back({"frame-command2", with(head(11), {{0xE2, 0x01}})});
    seeds.push_back({"frame-moorlin-td", with(head(12), {six})});
    seeds.push_back({"frame-gt-es", with(head(13), {six})});
    // The same odd count for a frame: three answers, for which frameRawLines expects three lines
    // for the T kind, not four or five.
    seeds.push_back({"frame-t-odd", with(head(14), {{0xAC, 0x0D}, {0xB8, 0x0B}, {0x00, 0x08}})});
    seeds.push_back({"frame-td-fahrenheit", with(head(15, 0x02), {tp, tp})});
    seeds.push_back({"frame-fumaro", with(head(16), {eight})});
    // The three-byte answer after a whole one must add no converted row and no raw lines.
    seeds.push_back({"frame-fumaro-secondary", with(head(17), {eight, {1, 2, 3}})});
    return seeds;
}
