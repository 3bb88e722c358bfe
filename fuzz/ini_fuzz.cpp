// The ini file: any bytes load, every reader answers, and what the program writes reads back.
//
// Input: a count byte of writes, the writes (kind, section, key, value: length-prefixed texts
// and a number), then the file's bytes. Checks:
//   - every section ReadSections names exists, every key ReadSection names has a value, and
//     ReadSectionValues agrees with ReadString;
//   - after the writes are saved and loaded again, each write of a plain section and key (one
//     an editor would type) reads back as written, and deleted keys stay gone;
//   - saving the loaded copy gives the very bytes of the first save.
#include "FuzzSupport.h"

#include "platform/Cp1252.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"

#include <QFile>

#include <cmath>
#include <cstring>
#include <map>
#include <optional>

namespace {

QString text(FuzzInput& in) {
    const auto b = in.Take(in.Byte() % 24);
    return Cp1252::toUnicode(QByteArrayView(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())));
}

// A name an editor would type: letters, digits, "_", ".", "-" and inner blanks.
bool plain(const QString& s) {
    if (s.isEmpty() || s.front() == u' ' || s.back() == u' ')
        return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_' && c != u'.' && c != u'-' && c != u' ')
            return false;
    return true;
}

// A few fixed names so that writes meet each other and the file's own sections.
const char* const PlainNames[] = {"Main", "Settings", "Units", "Key", "Value", "a", "B c", "x.y"};

QString name(FuzzInput& in) {
    const uint8_t pick = in.Byte();
    if (pick < 200)
        return QString::fromLatin1(PlainNames[pick % std::size(PlainNames)]);
    return text(in);
}

void readEverything(const IniFile& ini) {
    for (const QString& s : ini.ReadSections()) {
        FUZZ_CHECK(ini.SectionExists(s), s.toStdString());
        const QStringList keys = ini.ReadSection(s);
        const QStringList values = ini.ReadSectionValues(s);
        FUZZ_CHECK(keys.size() == values.size(), s.toStdString());
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QString& k = keys[i];
            FUZZ_CHECK(ini.ValueExists(s, k), (s + u'/' + k).toStdString());
            FUZZ_CHECK(values[i] == k + u'=' + ini.ReadString(s, k, QStringLiteral("<none>")),
                       (s + u'/' + k).toStdString());
            ini.ReadInteger(s, k, -7);
            ini.ReadBool(s, k, true);
            const double f = ini.ReadFloat(s, k, 0.5);
            FUZZ_CHECK(std::isfinite(f), (s + u'/' + k).toStdString());
            ini.ReadDate(s, k, 1.0);
            ini.ReadTime(s, k, 0.25);
            ini.ReadDateTime(s, k, 2.0);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzInit();
    ClearFuzzDir();
    FuzzInput in(Data, Size);

    struct Write {
        uint8_t Kind;
        QString Section, Key, Value;
        double Number;
    };
    std::vector<Write> writes;
    const int count = in.Byte() % 16;
    for (int i = 0; i < count; ++i) {
        Write w;
        w.Kind = in.Byte() % 10;
        w.Section = name(in);
        w.Key = name(in);
        w.Value = text(in);
        uint64_t bits = 0;
        const auto b = in.Take(8);
        std::memcpy(&bits, b.data(), b.size());
        std::memcpy(&w.Number, &bits, sizeof bits);
        writes.push_back(std::move(w));
    }
    const auto file = in.Rest();

    const QString first = FuzzDir() + QStringLiteral("/first.ini");
    const QString second = FuzzDir() + QStringLiteral("/second.ini");
    FUZZ_CHECK(WriteFuzzFile(first, file), "scratch file");

    IniFile ini(first);
    FUZZ_CHECK(ini.loadErrorText().isEmpty(), ini.loadErrorText().toStdString());
    readEverything(ini);

    // What a plain write must read back as after the save: key -> value; nullopt = deleted.
    std::map<std::pair<QString, QString>, std::optional<QString>> expected;
    auto keyOf = [](const QString& s, const QString& k) { return std::make_pair(s.toLower(), k.toLower()); };
    for (const Write& w : writes) {
        // The reader and writer trim names; a write names the same key as any other whose
        // trimmed names match.
        const QString sec = w.Section.trimmed(), key = w.Key.trimmed();
        const bool tracked = plain(sec) && plain(key);
        QString value;
        switch (w.Kind) {
        case 0:
        case 1:
            value = w.Value;
            ini.WriteString(w.Section, w.Key, value);
            value.replace(u'\r', u' ').replace(u'\n', u' ');
            break;
        case 2: {
            const int v = static_cast<int>(std::fmod(std::isfinite(w.Number) ? w.Number : 0.0, 2147483647.0));
            ini.WriteInteger(w.Section, w.Key, v);
            value = QString::number(v);
            if (tracked)
                FUZZ_CHECK(ini.ReadInteger(w.Section, w.Key, v ^ 1) == v, value.toStdString());
            break;
        }
        case 3:
            ini.WriteBool(w.Section, w.Key, w.Number != 0);
            value = w.Number != 0 ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case 4:
            ini.WriteFloat(w.Section, w.Key, w.Number);
            value = ini.ReadString(w.Section, w.Key, {});
            // 15 significant digits.
            if (tracked && std::fabs(w.Number) > 1e-300 && std::fabs(w.Number) < 1e300) {
                const double back = ini.ReadFloat(w.Section, w.Key, 0);
                FUZZ_CHECK(std::fabs(back - w.Number) <= 1e-14 * std::fabs(w.Number), value.toStdString());
            }
            break;
        case 5:
        case 6:
        case 7: {
            // Days from year 1 to 9999.
            const TDateTime t = std::isfinite(w.Number) ? std::fmod(std::fabs(w.Number), 2958465.0) - 693593.0 : 0;
            if (w.Kind == 5)
                ini.WriteDate(w.Section, w.Key, t);
            else if (w.Kind == 6)
                ini.WriteTime(w.Section, w.Key, t);
            else
                ini.WriteDateTime(w.Section, w.Key, t);
            value = ini.ReadString(w.Section, w.Key, {});
            break;
        }
        case 8:
            ini.DeleteKey(w.Section, w.Key);
            if (expected.contains(keyOf(sec, key)))
                expected[keyOf(sec, key)] = std::nullopt;
            continue;
        case 9:
            ini.EraseSection(w.Section);
            for (auto& [k, v] : expected)
                if (k.first == sec.toLower())
                    v = std::nullopt;
            continue;
        }
        if (tracked)
            expected[keyOf(sec, key)] = value;
        else
            expected.erase(keyOf(sec, key));
    }
    readEverything(ini);

    FUZZ_CHECK(ini.UpdateFile(), ini.errorText().toStdString());
    const std::vector<uint8_t> saved = ReadFuzzFile(first);

    IniFile again(first);
    readEverything(again);
    for (const auto& [k, v] : expected) {
        const QString got = again.ReadString(k.first, k.second, QStringLiteral("\x01none"));
        FUZZ_CHECK(got == v.value_or(QStringLiteral("\x01none")),
                   (k.first + u'/' + k.second + QStringLiteral(": ") + got).toStdString());
    }
    FUZZ_CHECK(QFile::copy(first, second), "copy");
    IniFile copy(second);
    FUZZ_CHECK(copy.UpdateFile(), copy.errorText().toStdString());
    FUZZ_CHECK(ReadFuzzFile(second) == saved, "second save differs from the first");
    return 0;
}

std::vector<FuzzSeed> MakeFuzzSeeds() {
    auto seed = [](const char* name, std::vector<uint8_t> writes, const QString& file) {
        const QByteArray bytes = Cp1252::fromUnicode(file);
        writes.insert(writes.end(), bytes.begin(), bytes.end());
        return FuzzSeed{name, std::move(writes)};
    };
    // A write: kind, section pick, key pick, value length + bytes, 8 number bytes.
    std::vector<FuzzSeed> seeds;
    seeds.push_back(seed("empty-no-writes", {0}, {}));
    seeds.push_back(seed("settings-file", {0},
                         QStringLiteral("; settings\r\n[Main]\r\nPath=C:\\Data\\%1\r\nCount=$1F\r\n\r\n"
                                        "[Units]\r\nTemp=2\r\nPress = 3 \r\nFactor=1.5E3\r\nDay=2024-03-05\r\n"
                                        "When=2024-03-05 14:07:09\r\nAt=14:07\r\n")));
    seeds.push_back(seed("writes-into-file",
                         {4,
                          0, 0, 3, 2, 'v', '1', 0, 0, 0, 0, 0, 0, 0, 0,
                          2, 1, 4, 0, 0x39, 0x30, 0, 0, 0, 0, 0, 0,
                          4, 2, 5, 0, 0, 0, 0, 0, 0, 0, 0xf8, 0x3f,
                          8, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                         QStringLiteral("[Settings]\nValue=1\nKey=old\r[Units]\r\n\xe9=\xb0")));
    seeds.push_back(seed("duplicates-and-odd-lines", {1, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                         QStringLiteral("before=section\r\n[Main]\r\n=no key\r\nnoequals\r\n[main]\r\nA=1\r\n"
                                        "[ Main ]\r\nA=2\r\n#x=y\r\n[broken\r\n[]\r\nlast=no newline")));
    return seeds;
}
