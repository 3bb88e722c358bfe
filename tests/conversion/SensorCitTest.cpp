// The conversion reports (.CIT) of the other sensors' recorders, byte for byte against reports
// worked by hand line by line from the report rules (tests/data/README has the arithmetic of
// each: totals, memory, statistics). Each conversion reuses the records of the recorder's data
// file fixture, so its other outputs are those files.
#include "ConvertDataFixture.h"
#include "SensorFixtures.h"
#include "conversion/Conv.h"
#include "conversion/ConversionReport.h"
#include "conversion/ConversionSettings.h"
#include "core/LoggerType.h"
#include "core/VornUtils.h"
#include "recorder/MemoryImages.h"
#include "support/ImageBuilder.h"
#include "support/TestFiles.h"
#include "recorder/Recorder.h"

#include <cstdint>
#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace convertfixture;
using namespace sensorfixture;

class LightReport : public LightFixture {};
class SensorReport : public SensorRecordsTest {};
class CtdReport : public CtdFixture {};
class HeartReport : public HeartFixture {};
class SoundReport : public SoundFixture {};

// The bird recorder's three measurements of format10.*, and those of format10.OOR (T -7.00
// below its limit, light 1000.0 lx above its own twice): temperature and light statistics, no
// pressure or conductivity lines, the temperature block alone, which counts the temperature's
// event and none of the light's.
TEST_F(LightReport, Format10ReportsByteForByte) {
    struct Case {
        std::vector<uint8_t> Dad;
        const char* Fixture;
    };
    const Case cases[] = {
        {{192, 50, 3, 192, 50, 224, 60, 204}, "format10.CIT"},
        {{96, 100, 0, 192, 50, 224, 100, 204}, "format10-oor.CIT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fixture);
        useLevelASchedule();
        writeDad(c.Dad);
        expectReportAsFixture(c.Fixture);
    }
}

// The Moorlin CTD's one record of format12.* (Ti 800, T 800, C 2000, Ref 9200, P 500), as the
// plain recorder and as its CT variant (the record without P): the conductivity settings, the
// pressure lines of the plain one, the CT variant's reference pressure, and statistics rows
// that no sample reached (the format keeps none).
TEST_F(SensorReport, Format12ReportsByteForByte) {
    struct Case {
        uint8_t Variant;
        std::vector<int> Words; // Ti, T, C, Ref, P
        const char* Fixture;
    };
    const Case cases[] = {
        {0, {800, 800, 2000, 9200, 500}, "format12.CIT"},
        {4, {800, 800, 2000, 9200}, "format12-ct.CIT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fixture);
        useMoorlinCtd(c.Variant);
        writeDad(littleEndianWords(c.Words));
        expectReportAsFixture(c.Fixture);
        TearDown();
        SetUp();
    }
}

// The CTD at firmware 8 (its conductivity constants in the degree-5 set): the CT variant's group
// of format3-ct.* and the plain recorder's cycle of format4.*. The firmware shows in the version
// line alone; the plain cycle's two measurements fill the statistics of all three channels.
TEST_F(SensorReport, CtdAtFirmware8ReportsByteForByte) {
    struct Case {
        uint8_t Variant;
        std::vector<uint8_t> Dad;
        const char* Fixture;
    };
    const Case cases[] = {
        {3, groups({{800, 2000}}), "format3-ct-fw8.CIT"},
        {0, CtdFixture::cycle(), "format4-fw8.CIT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fixture);
        useCtdAtFirmware8(c.Variant);
        writeDad(c.Dad);
        expectReportAsFixture(c.Fixture);
        TearDown();
        SetUp();
    }
}

// The CTD's cycle of format4.* and the phase-1 group (800, 1024) of the next, whose
// conductivity word stayed in RAM: the pending measurement is converted, counted and in the
// statistics, but was not read from the raw file (2 read, 3 converted).
TEST_F(CtdReport, Format4WithPendingConductivityReportByteForByte) {
    writeDad(cycleThenPhase1());
    CurrentRecorder().PendingValid3 = true;
    CurrentRecorder().PendingValue3 = 2000;
    expectReportAsFixture("format4-pending.CIT");
}

// The Fumaro's one record of format18.*: its data sets hold the rows; the report has the
// pressure lines and blocks, and the data file's three channels without samples (the
// converter keeps no statistics; the third channel has no caption of its own).
TEST_F(SensorReport, Format18ReportByteForByte) {
    ImageBuilder b = useRecorder(PTFumaroNr, 1);
    startInRegisters(b);
    useImage(b);
    writeDad(fumaroRecord());
    expectReportAsFixture("format18.CIT");
}

// The heart-rate recorders: the two heart records of format13.* and format14.*, and the heart
// record, pair, heart record of format14-model23.* (model 23 from firmware 5, interval 1 active
// with N = 3) and of format14-model26.* (the TarvoRF-HRT at firmware 1). Temperature and heart-rate
// statistics (raw H 3144 with the rate 72), the pair's temperatures in the temperature channel, none for the
// quality index. Format 13 writes its lines and statistics by its own branch.
TEST_F(HeartReport, HeartRateReportsByteForByte) {
    struct Case {
        TLoggerType Model;
        uint8_t Firmware;
        uint8_t Flags;
        uint8_t N;
        std::vector<uint8_t> Dad;
        const char* Fixture;
    };
    const Case cases[] = {
        {KvoHeartNr, 4, 0, 0, join({heart(), heart()}), "format13.CIT"},
        {KvoBrivoHRTnr, 2, 0, 0, join({heart(), heart()}), "format14.CIT"},
        {KvoHeartNr, 5, 0x08, 3, join({heart(), pairRecord(), heart()}), "format14-model23.CIT"},
        {KvoHeartRFnr, 1, 0x08, 3, join({heart(), pairRecord(), heart()}), "format14-model26.CIT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fixture);
        ImageBuilder b = heartRecorder(c.Model, c.Firmware, c.Flags, c.N);
        startInRegisters(b);
        useImage(b);
        writeDad(c.Dad);
        expectReportAsFixture(c.Fixture);
    }
}

// The sonic's two records of format8.* (nothing recorded, then no sound processor), at
// firmware 8 the one record of format8-fw8.* with its channel-flag byte (the "-logic" name, the
// capacity of that firmware), and at firmware 7 the two records of format8-fw7.* (a recording,
// then nothing recorded; the name and capacity of firmware 9): temperature and pressure
// statistics, none for the sound column.
TEST_F(SoundReport, Format8ReportsByteForByte) {
    struct Case {
        uint8_t Firmware;
        std::vector<uint8_t> Dad;
        const char* Fixture;
    };
    const Case cases[] = {
        {9, nothingThenNoProcessor(), "format8.CIT"},
        {8, logicRecord(), "format8-fw8.CIT"},
        {7, firmware7Records(), "format8-fw7.CIT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Fixture);
        useSonic(c.Firmware);
        writeDad(c.Dad);
        expectReportAsFixture(c.Fixture);
    }
}

// The Yelka's two records of format8-yelka.* (a valid recording, then nothing recorded): the
// recorder's own letter in its name, its 64K capacity, and no statistics for the sound column.
TEST_F(SensorReport, YelkaReportByteForByte) {
    useYelka();
    writeDad(SoundFixture::yelkaRecords());
    expectReportAsFixture("format8-yelka.CIT");
}

// The Kvo logic CTD's two channel cycles (measurements 1, 2, 4 and 10 written, the others
// absent channels): 10 read and converted, 4 saved, and every measurement of the cycles in the
// statistics.
TEST_F(CtdReport, LogicCtdReportByteForByte) {
    useLogicCtd();
    writeDad(logicCycles());
    expectReportAsFixture("format4-logic.CIT");
}

} // namespace
