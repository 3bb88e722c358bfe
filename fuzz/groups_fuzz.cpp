// The group file reader: any bytes either load or give "Invalid or corrupt data file!", never
// more. A group that loads writes a file that loads to the same group and writes the same bytes.
// There is no other reader of group-related files (no .SSC reader exists yet).
#include "FuzzSupport.h"

#include "core/LoggerGroup.h"
#include "platform/AppError.h"

#include <QDir>

namespace {

void sameGroup(TLoggerGroup& a, TLoggerGroup& b) {
    FUZZ_CHECK(a.Description == b.Description, "description");
    FUZZ_CHECK(a.Edition == b.Edition && a.RadioStartSet == b.RadioStartSet &&
                   a.MinutesIntervalOn == b.MinutesIntervalOn && a.RadioCycleMinutes == b.RadioCycleMinutes &&
                   a.RadioSlotCount == b.RadioSlotCount,
               "header");
    FUZZ_CHECK(a.Count() == b.Count(), "member count");
    for (int i = 0; i < a.Count(); ++i) {
        const TGroupMember& m = *a.GetMember(i);
        const TGroupMember& n = *b.GetMember(i);
        FUZZ_CHECK(m.Alias == n.Alias && m.Description == n.Description && m.Flag == n.Flag &&
                       m.SequenceNr == n.SequenceNr && m.Serial == n.Serial && m.LoggerType == n.LoggerType &&
                       m.Index == n.Index && m.MinutesShift == n.MinutesShift && m.SecondsShift == n.SecondsShift &&
                       m.RfInterval == n.RfInterval && m.Carried86 == n.Carried86 && m.Carried118 == n.Carried118,
                   "member " + std::to_string(i));
        FUZZ_CHECK(m.Alias.size() <= GroupAliasMax && m.Description.size() <= GroupDescriptionMax,
                   "member text lengths");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    FuzzInit();
    ClearFuzzDir();
    const QString file = FuzzDir() + QStringLiteral("/Groups/G.GRP");
    const QString copy = FuzzDir() + QStringLiteral("/Groups/Copy.GRP");
    QDir().mkpath(FuzzDir() + QStringLiteral("/Groups"));
    FUZZ_CHECK(WriteFuzzFile(file, std::span(Data, Size)), "scratch file");

    std::shared_ptr<TLoggerGroup> group;
    try {
        group = TLoggerGroup::Open(file, {}, false);
    } catch (const AppError& e) {
        FUZZ_CHECK(e.text() == QLatin1String(InvalidGroupFileText), e.text().toStdString());
        return 0;
    }
    // A loaded group reads each member (its file names too) and writes itself back.
    for (int i = 0; i < group->Count(); ++i) {
        TGroupMember* m = group->GetMember(i);
        m->DatStatus();
        m->MemberFileName(QStringLiteral(".DAB"));
    }
    const std::vector<uint8_t> bytes = group->Serialize();
    FUZZ_CHECK(WriteFuzzFile(copy, bytes), "scratch file");
    std::shared_ptr<TLoggerGroup> again;
    try {
        again = TLoggerGroup::Open(copy, {}, false);
    } catch (const AppError& e) {
        FUZZ_CHECK(false, "the group's own file does not load: " + e.text().toStdString());
    }
    sameGroup(*group, *again);
    FUZZ_CHECK(again->Serialize() == bytes, "second write differs");
    group->SaveToFile();
    FUZZ_CHECK(ReadFuzzFile(file) == bytes, "SaveToFile differs from Serialize");
    return 0;
}

std::vector<FuzzSeed> MakeFuzzSeeds() {
    FuzzInit();
    std::vector<FuzzSeed> seeds;
    // Groups as the program makes them: empty, and with members of different models.
    TLoggerGroup empty(QStringLiteral("E.GRP"), {});
    empty.Description = QStringLiteral("Harbour survey");
    seeds.push_back({"empty-group", empty.Serialize()});
    TLoggerGroup g(QStringLiteral("G.GRP"), {});
    g.Description = QStringLiteral("Description of three recorders \xe9");
    g.Edition = 2;
    g.Created = 45000.5;
    g.AddMember(QStringLiteral("North buoy"), QStringLiteral("Top, 2 m"), KvoBrivoNr, 1234, 7, 1);
    g.AddMember(QStringLiteral("A very long alias name that is cut"), QStringLiteral("Middle"), KvoCTDNr, 99, 255, 0);
    g.AddMember({}, {}, MoorlinMiniNr, 0, 0, 3);
    std::vector<uint8_t> three = g.Serialize();
    seeds.push_back({"three-members", three});
    three.resize(three.size() - 40);
    seeds.push_back({"partial-last-member", three});
    return seeds;
}
