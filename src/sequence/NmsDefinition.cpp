/*
 * Owns the one shared definition of the sequence being set up, fills it with defaults and moves
 * its template part to and from INI files. WriteNmsIni and ReadNmsIni work on
 * NmsDefinition().NmsTemplate, not on the active intervals, so callers have to copy between the
 * two. Which sections a file holds depends on the current recorder's model, and both functions
 * test the same conditions. Values out of range are replaced by defaults on reading, with a line
 * in the event log. The definition is reset to its defaults once at program start, and nothing
 * here locks it.
 */
#include "sequence/NmsDefinition.h"

#include "core/CurrentLogger.h"
#include "core/EventLog.h"
#include "core/LoggerType.h"
#include "platform/AppPaths.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "recorder/families/Family.h"
#include "recorder/Recorder.h"

#include <QString>
#include <array>
#include <cmath>
#include <cstdint>

TNmsDefinition& NmsDefinition() {
    // Built on the first call, so code that runs during static initialisation, such as the reset
    // at the end of this file, finds a complete object.
    static TNmsDefinition definition;
    return definition;
}

namespace {

// Entries are interval numbers counted from 1, while NmsIntervals is indexed from 0: 1 to 6 run
// twice, then 7 fills the last two places.
constexpr std::array<uint8_t, 14> multiDefaultOrder{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 7, 7};

// Intervals 1..6 of 1 s with 600 x k measurements, 7 of 24 h with 700; options left alone.
void setMultiIntervalTimes() {
    for (int k = 1; k <= 6; ++k) {
        TNmsIntervalType& i = NmsDefinition().NmsIntervals[static_cast<std::size_t>(k - 1)];
        i.Hours = 0;
        i.Minutes = 0;
        i.Seconds = 1;
        // Runs from 600 for k = 1 to 3600 for k = 6, well inside 16 bits; at one second each, the
        // last is an hour of measurements.
        i.Count = static_cast<uint16_t>(600 * k);
        i.Secondary = 0;
    }
    TNmsIntervalType& last = NmsDefinition().NmsIntervals[6];
    last.Hours = 24;
    last.Minutes = 0;
    last.Seconds = 0;
    last.Count = 700;
    last.Secondary = 0;
    // The order is replaced together with the times, so both callers drop any order set before.
    NmsDefinition().NmsIntervalSequence = multiDefaultOrder;
}

void clearIntervalOptions(TNmsIntervalType& i) {
    i.SaveBuffer = i.Rf = i.Blink = i.UnfilteredAcc = false;
    i.Burst10 = i.Burst15 = i.Burst5 = false;
}

} // namespace

void SetDefaultMultiIntervals() {
    // Sets times, counts and order; the loop below then clears the option flags, which the GPS
    // variant leaves as they are.
    setMultiIntervalTimes();
    for (TNmsIntervalType& i : NmsDefinition().NmsIntervals)
        clearIntervalOptions(i);
    NmsDefinition().NmsGpsOptions.Stdi = TIntervalDefinition{0, 0, 1, 60};
}

void SetDefaultGpsMultiIntervals() {
    setMultiIntervalTimes();
    NmsDefinition().NmsGpsOptions.DigitalFilter = 10;
    // One entry per interval; all are cleared so that no GPS choice for an interval outlives its
    // new times.
    NmsDefinition().NmsGpsOptions.MgpsPrimary = {};
    NmsDefinition().NmsGpsOptions.MgpsStdi = {};
    NmsDefinition().NmsGpsOptions.MgpsAfterGood = {};
}

void SetDefaultNmsSettings() {
    NmsDefinition().NmsSingleInterval.Hours = 0;
    NmsDefinition().NmsSingleInterval.Minutes = 0;
    NmsDefinition().NmsSingleInterval.Seconds = 10;
    // 65535, the largest count 16 bits can hold.
    NmsDefinition().NmsSingleInterval.Count = 0xFFFF;
    NmsDefinition().NmsSingleInterval.Secondary = 0;
    // The same 10 seconds as text; change it together with the fields above.
    NmsDefinition().NmsIntervalText = QStringLiteral("00:00:10");
    NmsDefinition().NmsTwoIntervals = TNmsTwoIntervals{};
    // Hours, minutes, seconds, count and secondary, with the option flags left at their own
    // defaults. 5400 hourly measurements last 225 days, 5328 at ten minutes last 37 days, and 102
    // daily ones 102 days.
    const TNmsIntervalType hourly{1, 0, 0, 5400, 0};
    const TNmsIntervalType tenMinutes{0, 10, 0, 5328, 0};
    const TNmsIntervalType daily{24, 0, 0, 102, 0};
    const TNmsIntervalType dailyLong{24, 0, 0, 10500, 0};
    NmsDefinition().NmsIntervals = {hourly, tenMinutes, daily, dailyLong, dailyLong, dailyLong, dailyLong};
    // Intervals 1 to 3 run four times, then 7 twice. Intervals 4 to 6 are defined above but not
    // used by this order.
    NmsDefinition().NmsIntervalSequence = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 7, 7};
    NmsDefinition().NmsGpsOptions.DigitalFilter = 10;
    NmsDefinition().NmsGpsOptions.MgpsPrimary = {};
    NmsDefinition().NmsGpsOptions.MgpsStdi = {};
    NmsDefinition().NmsGpsOptions.MgpsAfterGood = {};
    NmsDefinition().NmsGpsOptions.ReceiveCode = TGpsReceiveCodes{};
}

uint8_t StartMarginFromMs(int32_t Ms) {
    // Without a current recorder, KvoBrivoNr stands in as the model so that the table and family
    // lookups below have a valid index.
    const TLoggerType model = CurrentLogger ? CurrentLogger->GetLoggerType() : KvoBrivoNr;
    const uint8_t modelDefault = LoggerTypeTable[model].NmsMeasDD;
    // Milliseconds are cut to whole seconds: 1999 gives 1 and 50000 gives 50, so the result fits
    // the byte.
    if (Ms >= 1000 && Ms <= 50000)
        return static_cast<uint8_t>(Ms / 1000);
    if (Ms == 0)
        return modelDefault;
    // Reached by values that are neither 0 nor within 1000 to 50000, such as -1, 500 or 50001.
    // They take the margin from the model's settings layout, where 0 means that it names none.
    const TSettingsImageLayout layout =
        FamilyOf(model).SettingsImage(model, CurrentLogger ? CurrentLogger->Firmware : 0, false);
    // Tested before the ordinary margin, which would otherwise win for a recorder on the legacy
    // protocol whenever both are set.
    if (layout.LegacyStartMargin != 0 && CurrentRecorder().LegacyProtocol)
        return layout.LegacyStartMargin;
    if (layout.StartMargin != 0)
        return layout.StartMargin;
    return modelDefault;
}

QString NmsDir() {
    return AppPaths::filePath(QStringLiteral("NMS"));
}

QString NmsTemplateFileName(uint16_t Kind) {
    switch (Kind) {
    case NmsKindNamed:
        // The name goes into the path as it stands, which is why TemplateBtnClick lets only plain
        // names through.
        return NmsDir() + u'/' + NmsDefinition().NmsTemplateName + QStringLiteral(".INI");
    case NmsKindRid:
        return NmsDir() + QStringLiteral("/MS-RID.INI");
    case NmsKindMid:
        return NmsDir() + QStringLiteral("/MS-MID.INI");
    case NmsKindOnline:
        return NmsDir() + QStringLiteral("/MS-ONL.INI");
    default:
        // An empty name marks an unknown kind, and WriteNmsIni turns it into an error.
        return {};
    }
}

bool WriteNmsIni(uint16_t Kind, TDateTime StartDateTime, QString* Error) {
    // Error may be null; the caller then learns of the failure from the result alone.
    auto fail = [&](const QString& text) {
        if (Error)
            *Error = text;
        return false;
    };
    const QString fileName = NmsTemplateFileName(Kind);
    if (fileName.isEmpty())
        return fail(QStringLiteral("Unknown sequence template kind %1").arg(Kind));
    // The model decides which sections are written. Both refusals come before the definition or
    // the file is touched.
    if (!CurrentLogger)
        return fail(QStringLiteral("No recorder model for the sequence template ") + fileName);
    const TLoggerType model = CurrentLogger->GetLoggerType();
    const QString recorder = CurrentLogger->RecorderName;
    // The three fixed kinds replace the description in the shared definition, while a named
    // template keeps the one already there.
    switch (Kind) {
    case NmsKindRid:
        NmsDefinition().NmsTemplateDesc =
            QStringLiteral("Selected Recorder ") + recorder + QStringLiteral(" MS-definition");
        break;
    case NmsKindMid:
        NmsDefinition().NmsTemplateDesc = QStringLiteral("Selected measurement sequence nr. ") +
                                          QString::number(CurrentLogger->SequenceNumber) +
                                          QStringLiteral(" for Recoder ") + recorder;
        break;
    case NmsKindOnline:
        NmsDefinition().NmsTemplateDesc =
            QStringLiteral("On line Recorder ") + recorder + QStringLiteral(" MS-definition");
        break;
    default:
        break;
    }

    IniFile ini(fileName);
    // A reference, not a copy: the type name assigned on the next line is what t.TypeName writes
    // below.
    const TNmsTemplate& t = NmsDefinition().NmsTemplate;
    NmsDefinition().NmsTemplate.TypeName = LoggerTypeTable[model].DisplayName;
    ini.WriteString(QStringLiteral("Gen"), QStringLiteral("Desc"), NmsDefinition().NmsTemplateDesc);
    ini.WriteString(QStringLiteral("Gen"), QStringLiteral("PT"), t.TypeName);
    // Counted from 1 in the file; ReadNmsIni takes the 1 off again.
    ini.WriteInteger(QStringLiteral("Gen"), QStringLiteral("PTNr"), static_cast<int>(model) + 1);
    ini.WriteInteger(QStringLiteral("Gen"), QStringLiteral("IM"), t.IntervalMode);

    const double day = std::floor(StartDateTime);
    int hour = 0, minute = 0, second = 0, ms = 0;
    DecodeTime(StartDateTime, hour, minute, second, ms);
    // Whole days here, hour and minute in their own keys, seconds dropped: 45000.5 is written as
    // 45000, 12 and 0.
    ini.WriteInteger(QStringLiteral("Start"), QStringLiteral("SDate"), static_cast<int>(day));
    ini.WriteInteger(QStringLiteral("Start"), QStringLiteral("SHour"), hour);
    ini.WriteInteger(QStringLiteral("Start"), QStringLiteral("SMin"), minute);

    const QString I = QStringLiteral("I");
    ini.WriteInteger(I, QStringLiteral("h"), t.Hours);
    ini.WriteInteger(I, QStringLiteral("m"), t.Minutes);
    ini.WriteInteger(I, QStringLiteral("s"), t.Seconds);
    ini.WriteInteger(I, QStringLiteral("Primary"), t.Primary);
    ini.WriteInteger(I, QStringLiteral("Secondary"), t.Secondary);

    // ReadNmsIni reads I1 and I2 under the same model test. Changing one side alone would leave
    // written values unread, or have defaults read in place of values.
    if (LoggerMoorlinLayout[model]) {
        ini.WriteInteger(QStringLiteral("I1"), QStringLiteral("h1"), t.H1);
        ini.WriteInteger(QStringLiteral("I1"), QStringLiteral("m1"), t.M1);
        ini.WriteInteger(QStringLiteral("I1"), QStringLiteral("s1"), t.S1);
        ini.WriteInteger(QStringLiteral("I1"), QStringLiteral("n1"), t.N1);
        ini.WriteInteger(QStringLiteral("I2"), QStringLiteral("h2"), t.H2);
        ini.WriteInteger(QStringLiteral("I2"), QStringLiteral("m2"), t.M2);
        ini.WriteInteger(QStringLiteral("I2"), QStringLiteral("s2"), t.S2);
        ini.WriteInteger(QStringLiteral("I2"), QStringLiteral("n2"), t.N2);
    }

    if (LoggerBoxFamily[model]) {
        const QString MI = QStringLiteral("MI");
        for (int k = 1; k <= 7; ++k) {
            // Keys count from 1 and arrays from 0, so Dh1 holds Intervals[0].
            const TNmsIntervalType& i = t.Intervals[static_cast<std::size_t>(k - 1)];
            const QString n = QString::number(k);
            ini.WriteInteger(MI, QStringLiteral("Dh") + n, i.Hours);
            ini.WriteInteger(MI, QStringLiteral("Dm") + n, i.Minutes);
            ini.WriteInteger(MI, QStringLiteral("Ds") + n, i.Seconds);
            ini.WriteInteger(MI, QStringLiteral("Dn") + n, i.Count);
            ini.WriteInteger(MI, QStringLiteral("Dg") + n, i.Secondary);
            ini.WriteInteger(MI, QStringLiteral("Prim") + n,
                             t.IntervalPrimary[static_cast<std::size_t>(k - 1)]);
            ini.WriteBool(MI, QStringLiteral("Dsb") + n, i.SaveBuffer);
            ini.WriteBool(MI, QStringLiteral("Drf") + n, i.Rf);
            // "Dbl<k>" and the later "DBL<k>" are one key; the file keeps the later spelling in
            // the earlier place.
            ini.WriteBool(MI, QStringLiteral("DBL") + n, i.Blink);
            ini.WriteBool(MI, QStringLiteral("Dacc") + n, i.UnfilteredAcc);
            ini.WriteBool(MI, QStringLiteral("DB10") + n, i.Burst10);
            ini.WriteBool(MI, QStringLiteral("DB15") + n, i.Burst15);
            ini.WriteBool(MI, QStringLiteral("DB5") + n, i.Burst5);
        }
        for (int k = 1; k <= 14; ++k)
            ini.WriteInteger(MI, QStringLiteral("DIS") + QString::number(k),
                             t.Sequence[static_cast<std::size_t>(k - 1)]);
    }

    // GPS sections follow the form of the model's dialog, not a model table as the sections above
    // do.
    if (FamilyOf(model).SequenceDialog(model).Form == TSequenceForm::Gps) {
        const QString G = QStringLiteral("GPS");
        ini.WriteInteger(G, QStringLiteral("Good"), t.GoodRule);
        ini.WriteInteger(G, QStringLiteral("AG"), t.AfterGood);
        ini.WriteInteger(G, QStringLiteral("DoSI"), t.DoStdi);
        ini.WriteBool(G, QStringLiteral("Prim"), t.GpsPrimary);
        ini.WriteInteger(G, QStringLiteral("Cor-H"), t.ReceiveCode.CorH);
        ini.WriteInteger(G, QStringLiteral("Cor-M"), t.ReceiveCode.CorM);
        ini.WriteInteger(G, QStringLiteral("Cor-N0"), t.ReceiveCode.CorN0);
        ini.WriteInteger(G, QStringLiteral("Cor-N1"), t.ReceiveCode.CorN1);
        const QString S = QStringLiteral("GPS-SI");
        ini.WriteInteger(S, QStringLiteral("h"), t.Stdi.Hours);
        ini.WriteInteger(S, QStringLiteral("m"), t.Stdi.Minutes);
        ini.WriteInteger(S, QStringLiteral("s"), t.Stdi.Seconds);
        ini.WriteInteger(S, QStringLiteral("n"), t.Stdi.Count);
        const QString F = QStringLiteral("GPS-FPS");
        ini.WriteInteger(F, QStringLiteral("NS"), t.CodeFormat.NS);
        ini.WriteInteger(F, QStringLiteral("EW"), t.CodeFormat.EW);
        ini.WriteInteger(F, QStringLiteral("BK"), t.CodeFormat.BK);
        ini.WriteInteger(F, QStringLiteral("LK"), t.CodeFormat.LK);
        ini.WriteInteger(F, QStringLiteral("PRC"), t.CodeFormat.Tmode);
        const QString M = QStringLiteral("MGPS");
        for (int k = 1; k <= 7; ++k) {
            const auto idx = static_cast<std::size_t>(k - 1);
            const QString n = QString::number(k);
            // Any nonzero entry is written as true, and ReadNmsIni brings it back as 1.
            ini.WriteBool(M, QStringLiteral("Prim") + n, t.MgpsPrimary[idx] != 0);
            ini.WriteInteger(M, QStringLiteral("SIDef") + n, t.MgpsStdi[idx]);
            ini.WriteInteger(M, QStringLiteral("AG") + n, t.MgpsAfterGood[idx]);
        }
    }

    // The result of saving is known only here, so a failed save ends the call with the file's own
    // error text.
    if (!ini.UpdateFile())
        return fail(ini.errorText());
    return true;
}

namespace {

// Reads integers of a template, each bounded to its field; a value outside takes the default.
class TemplateReader {
public:
    // Keeps a reference, so the IniFile must outlive the reader; ReadNmsIni declares it first for
    // that reason.
    explicit TemplateReader(const IniFile& ini) : ini_(ini) {}

    int Int(const QString& section, const QString& key, int def, int low, int high) const {
        // A missing key yields def, which passes the same range test, so def should itself lie
        // within low and high to avoid a log line for an absent key. An SHour of 24 is logged and
        // read as 23.
        const int v = ini_.ReadInteger(section, key, def);
        if (v >= low && v <= high)
            return v;
        EventLog::Write(QStringLiteral("Sequence template %1: [%2] %3 = %4 beyond its field, default %5 used")
                            .arg(ini_.FileName(), section, key)
                            .arg(v)
                            .arg(def));
        return def;
    }
    uint16_t Word(const QString& section, const QString& key, int def) const {
        // The range test comes before the cast, so 70000 takes the default and does not wrap to
        // 4464.
        return static_cast<uint16_t>(Int(section, key, def, 0, 65535));
    }
    uint8_t Byte(const QString& section, const QString& key, int def) const {
        // Bounded the same way: 300 takes the default and does not wrap to 44.
        return static_cast<uint8_t>(Int(section, key, def, 0, 255));
    }
    bool Bool(const QString& section, const QString& key, bool def) const {
        return ini_.ReadBool(section, key, def);
    }
    QString String(const QString& section, const QString& key, const QString& def) const {
        return ini_.ReadString(section, key, def);
    }
    // A hand-edited file may hold the key twice in two spellings, which the ini file shows as
    // its first line; the later line decides here.
    bool LastBool(const QString& section, const QString& key, bool def) const {
        // Stands when the scan below finds no line for the key with a whole number.
        bool value = ini_.ReadBool(section, key, def);
        bool inSection = false;
        const QStringList lines = ini_.Text().split(QStringLiteral("\r\n"));
        for (const QString& raw : lines) {
            const QString line = raw.trimmed();
            if (line.startsWith(u'[') && line.endsWith(u']')) {
                // Section names are compared without regard to case, and the flag is set anew at
                // each header, so a section that appears twice is searched in both places.
                inSection = line.mid(1, line.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0;
                continue;
            }
            const qsizetype eq = line.indexOf(u'=');
            // Skips lines outside the section, lines without "=" or with nothing before it, and
            // other keys. Ignoring case is what makes the two spellings one key.
            if (!inSection || eq <= 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
                continue;
            bool ok = false;
            const int v = line.mid(eq + 1).trimmed().toInt(&ok);
            // A value that is no integer leaves the earlier one in force. With Dbl3=1 followed by
            // DBL3=0 the result is first true, then false.
            if (ok)
                value = v != 0;
        }
        return value;
    }

private:
    const IniFile& ini_;
};

} // namespace

bool ReadNmsIni(TDateTime& StartDateTime, QString* Error) {
    // Reads the named kind, so NmsTemplateName must be set before the call. The fixed files are
    // reached by their names, as DefaultBtnClick does.
    const QString fileName = NmsTemplateFileName(NmsKindNamed);
    IniFile ini(fileName);
    const TemplateReader r(ini);
    // Values go straight into the shared template, and sections skipped for the current model
    // leave their fields as they were.
    TNmsTemplate& t = NmsDefinition().NmsTemplate;
    const bool haveModel = CurrentLogger != nullptr;
    // Without a recorder this is a mere placeholder: haveModel guards the type defaults and the
    // model sections below.
    const TLoggerType model = haveModel ? CurrentLogger->GetLoggerType() : KvoBrivoNr;

    const QString Gen = QStringLiteral("Gen");
    NmsDefinition().NmsTemplateDesc = r.String(Gen, QStringLiteral("Desc"), QStringLiteral("Default"));
    t.TypeName = r.String(Gen, QStringLiteral("PT"), haveModel ? LoggerTypeTable[model].DisplayName : QString());
    // A file without PTNr yields the current model, or -1 when there is none.
    t.TypeNr = ini.ReadInteger(Gen, QStringLiteral("PTNr"), haveModel ? static_cast<int>(model) + 1 : 0) - 1;
    // A file without a mode follows the multi-interval setting now in force.
    t.IntervalMode = r.Word(Gen, QStringLiteral("IM"), NmsDefinition().NmsMultiInterval ? 1 : 0);

    const QString St = QStringLiteral("Start");
    const int today = static_cast<int>(std::floor(Now()));
    const int day = ini.ReadInteger(St, QStringLiteral("SDate"), today);
    const int hour = r.Int(St, QStringLiteral("SHour"), 23, 0, 23);
    const int minute = r.Int(St, QStringLiteral("SMin"), 50, 0, 59);
    // A file without a start gives today at 23:50. The date is not bounded here; the dialog's
    // frame raises one that is too early, and StoreToNms corrects a start that has passed.
    StartDateTime = day + EncodeTime(hour, minute, 0, 0);

    const QString I = QStringLiteral("I");
    t.Hours = r.Word(I, QStringLiteral("h"), 0);
    t.Minutes = r.Word(I, QStringLiteral("m"), 1);
    t.Seconds = r.Word(I, QStringLiteral("s"), 0);
    t.Primary = r.Word(I, QStringLiteral("Primary"), 0);
    t.Secondary = r.Word(I, QStringLiteral("Secondary"), 0);

    // The same model tests as in WriteNmsIni, each with the check for a recorder in front.
    if (haveModel && LoggerMoorlinLayout[model]) {
        const QString I1 = QStringLiteral("I1"), I2 = QStringLiteral("I2");
        t.H1 = r.Word(I1, QStringLiteral("h1"), 0);
        t.M1 = r.Word(I1, QStringLiteral("m1"), 1);
        t.S1 = r.Word(I1, QStringLiteral("s1"), 0);
        t.N1 = r.Word(I1, QStringLiteral("n1"), 65000);
        t.H2 = r.Word(I2, QStringLiteral("h2"), 0);
        t.M2 = r.Word(I2, QStringLiteral("m2"), 1);
        t.S2 = r.Word(I2, QStringLiteral("s2"), 0);
        t.N2 = r.Word(I2, QStringLiteral("n2"), 65000);
    }

    if (haveModel && LoggerBoxFamily[model]) {
        const QString MI = QStringLiteral("MI");
        for (int k = 1; k <= 7; ++k) {
            const auto idx = static_cast<std::size_t>(k - 1);
            TNmsIntervalType& i = t.Intervals[idx];
            const QString n = QString::number(k);
            i.Hours = r.Word(MI, QStringLiteral("Dh") + n, 0);
            i.Minutes = r.Word(MI, QStringLiteral("Dm") + n, 1);
            i.Seconds = r.Word(MI, QStringLiteral("Ds") + n, 0);
            i.Count = r.Word(MI, QStringLiteral("Dn") + n, 10000);
            i.Secondary = r.Word(MI, QStringLiteral("Dg") + n, 0);
            t.IntervalPrimary[idx] = r.Word(MI, QStringLiteral("Prim") + n, 0);
            i.SaveBuffer = r.Bool(MI, QStringLiteral("Dsb") + n, false);
            i.Rf = r.Bool(MI, QStringLiteral("Drf") + n, false);
            // "Dbl<k>" and "DBL<k>" are one key.
            i.Blink = r.LastBool(MI, QStringLiteral("DBL") + n, false);
            i.UnfilteredAcc = r.Bool(MI, QStringLiteral("Dacc") + n, false);
            i.Burst10 = r.Bool(MI, QStringLiteral("DB10") + n, false);
            i.Burst15 = r.Bool(MI, QStringLiteral("DB15") + n, false);
            i.Burst5 = r.Bool(MI, QStringLiteral("DB5") + n, false);
        }
        for (int k = 1; k <= 14; ++k)
            t.Sequence[static_cast<std::size_t>(k - 1)] = r.Byte(MI, QStringLiteral("DIS") + QString::number(k), 1);
    }

    if (haveModel && FamilyOf(model).SequenceDialog(model).Form == TSequenceForm::Gps) {
        const QString G = QStringLiteral("GPS");
        t.GoodRule = r.Word(G, QStringLiteral("Good"), 0);
        t.AfterGood = r.Word(G, QStringLiteral("AG"), 0);
        t.DoStdi = r.Word(G, QStringLiteral("DoSI"), 0);
        t.GpsPrimary = r.Bool(G, QStringLiteral("Prim"), true);
        // Missing correction codes fall back on the active GPS options, unlike the fixed defaults
        // around them.
        const TGpsReceiveCodes& active = NmsDefinition().NmsGpsOptions.ReceiveCode;
        t.ReceiveCode.CorH = r.Word(G, QStringLiteral("Cor-H"), active.CorH);
        t.ReceiveCode.CorM = r.Word(G, QStringLiteral("Cor-M"), active.CorM);
        t.ReceiveCode.CorN0 = r.Word(G, QStringLiteral("Cor-N0"), active.CorN0);
        t.ReceiveCode.CorN1 = r.Word(G, QStringLiteral("Cor-N1"), active.CorN1);
        const QString S = QStringLiteral("GPS-SI");
        t.Stdi.Hours = r.Word(S, QStringLiteral("h"), 0);
        t.Stdi.Minutes = r.Word(S, QStringLiteral("m"), 1);
        t.Stdi.Seconds = r.Word(S, QStringLiteral("s"), 0);
        t.Stdi.Count = r.Word(S, QStringLiteral("n"), 1);
        const QString F = QStringLiteral("GPS-FPS");
        t.CodeFormat.NS = r.Byte(F, QStringLiteral("NS"), 1);
        t.CodeFormat.EW = r.Byte(F, QStringLiteral("EW"), 0);
        t.CodeFormat.BK = r.Byte(F, QStringLiteral("BK"), 60);
        t.CodeFormat.LK = r.Byte(F, QStringLiteral("LK"), 20);
        t.CodeFormat.Tmode = r.Byte(F, QStringLiteral("PRC"), 3);
        const QString M = QStringLiteral("MGPS");
        for (int k = 1; k <= 7; ++k) {
            const auto idx = static_cast<std::size_t>(k - 1);
            const QString n = QString::number(k);
            t.MgpsPrimary[idx] = r.Bool(M, QStringLiteral("Prim") + n, false) ? 1 : 0;
            t.MgpsStdi[idx] = r.Byte(M, QStringLiteral("SIDef") + n, 0);
            t.MgpsAfterGood[idx] = r.Byte(M, QStringLiteral("AG") + n, 0);
        }
    }

    // Saved back unchanged: a missing template is left behind empty.
    if (!ini.UpdateFile()) {
        if (Error)
            *Error = ini.errorText();
        return false;
    }
    return true;
}

void ResetNmsDefinition() {
    NmsDefinition() = TNmsDefinition{};
    // What the main window's creation leaves.
    SetDefaultMultiIntervals();
    // The order matters, as all three write the intervals and their sequence. This call puts in
    // the hourly set, and the GPS call after it brings back the one-second intervals and their
    // order, so those are what remains. The single interval, its text and the receive codes come
    // from this call.
    SetDefaultNmsSettings();
    SetDefaultGpsMultiIntervals();
}

namespace {
// The program starts with the definition the main window's creation leaves.
const bool initialised = [] {
    // Runs during static initialisation. The reset uses neither CurrentLogger nor the model
    // tables, and a default that did would depend on the order in which source files are
    // initialised, which C++ leaves open.
    ResetNmsDefinition();
    return true;
}();
} // namespace
