// Records with an inner temperature (formats 11, 16, 17) through a small pass over real raw
// files.
//
// Format 11 (model 1, firmware 1), the fixture's constants and Ti = -10 + code / 32:
//   pairs (T2, T1) = (1280, 960), (P2, P1) = (1536, 1280), (Ti2, Ti1) = (1120, 960), the first
//   sample in the high nibbles: measurement 1 T 20.00, P 1280 / 512 = 2.500, Ti 20.00;
//   measurement 2 T 30.00, P 3.000, Ti 25.00. With PressTrefCoeffs c1 0.5 the pressure code is
//   corrected with the inner temperature: 1536 + 0.5 * (20 - 25) = 1533.5 -> 2.995 bar (with T2,
//   30 °C, it would be 1531 -> 2.990).
// Format 16 (model 30, serial 5): temperature -250 + ohm / 4, ohm = CorrT / 2, P2volt 0.001 V
//   per count, pressure a5 = 14.5037744 psi per volt (= 1 bar per volt):
//   T 2160, Ti 960, P 2500 -> 1080 ohm -> 20.00 °C, 2.5 V -> 2.500 bar, Ti 20.00; BTD 2160 0.
//   With Ttic c1 0.5: the reference temperature of 2160 is -250 + 540 = 290 °C, CorrT = 2160 +
//   0.5 * (290 - 20) = 2295, 1147.5 ohm -> 36.875 -> "36.88"; BTD 2295 135.
// Format 17 (model 31): words Ti, T, P with no tic corrections: 960, 960, 1280 -> 20.00, 2.500,
//   20.00; BTD 960 0.
#include "conversion/InnerTempRecords.h"

#include "MotionPassFixture.h"

using namespace motionpass;

namespace {

class InnerTempRecordsTest : public MotionPassTest {
protected:
    void setupTic(TLoggerType Model, uint16_t Serial) {
        useModel(Model, 2);
        CurrentLogger->SetSerialNumber(Serial);
        TConversionState& s = pass->state;
        s.TempCoeffs = {};
        s.TempCoeffs[0] = -250;
        s.TempCoeffs[1] = 0.25L;
        s.T2ohmCoeffs[1] = 0.5L;
        s.TiCoeffs[0] = -10;
        s.TiCoeffs[1] = 0.03125L;
        s.P2voltCoeffs[1] = 0.001L;
        s.PressCoeffs = {};
        s.PressCoeffs[5] = 14.5037744L;
    }
    static std::vector<uint8_t> ticRecord(uint16_t T, uint16_t P, uint16_t Ti) {
        return cat({pair12(T, T), pair12(P, P), pair12(Ti, Ti)});
    }
};

} // namespace

TEST_F(InnerTempRecordsTest, TwoSampleRecordGolden) {
    useModel(MoorlinGTnr, 1);
    pass->state.TiCoeffs[0] = -10;
    pass->state.TiCoeffs[1] = 0.03125L;
    pass->run(11, &ConvertTwoSampleRecord, true,
              cat({pair12(1280, 960), pair12(1536, 1280), pair12(1120, 960)}));
    EXPECT_EQ(pass->dat.lines(), (QStringList{"1\t01.05.24 12:01:00\t20.00\t2.500\t20.00",
                                              "2\t01.05.24 12:02:00\t30.00\t3.000\t25.00"}));
    EXPECT_EQ(pass->dab.lines(), (QStringList{"1\t01.05.24 12:01:00\t960\t1280\t960",
                                              "2\t01.05.24 12:02:00\t1280\t1536\t1120"}));
    ASSERT_EQ(pass->bpd.RowCount(), 2);
    ASSERT_EQ(pass->bpi.RowCount(), 2);
    EXPECT_EQ(pass->bpi.GetChannelValues(0)[1], 1536.0);
    EXPECT_EQ(pass->bpd.GetChannelValues(0)[1], 1536.0);
    EXPECT_TRUE(pass->btd.lines().isEmpty());
    EXPECT_EQ(pass->voh.RowCount(), 0);
    EXPECT_EQ(stats(3).RawMax, 1120);
    EXPECT_EQ(stats(3).Count, 2);
}

TEST_F(InnerTempRecordsTest, PressureCorrectedWithTheInnerTemperature) {
    useModel(MoorlinGTnr, 1);
    pass->state.TiCoeffs[0] = -10;
    pass->state.TiCoeffs[1] = 0.03125L;
    pass->state.PressTrefCoeffs[1] = 0.5L;
    // Ti1 60 °C (2240) is above the inner temperature's UV limit of 55 °C.
    pass->run(11, &ConvertTwoSampleRecord, true,
              cat({pair12(1280, 960), pair12(1536, 1280), pair12(1120, 2240)}));
    EXPECT_EQ(pass->dat.lines().value(1).section('\t', 3, 3), QStringLiteral("2.995"));
    EXPECT_EQ(pass->oor.lines(), (QStringList{"\t1\t01.05.24 12:01:00\tTi\t60.00\tUV-max  \t"}));
}

TEST_F(InnerTempRecordsTest, TicRecordGolden) {
    setupTic(MoorlinESnr, 5);
    pass->run(16, &DoTicRecord, false, ticRecord(2160, 2500, 960));
    EXPECT_EQ(pass->dat.lines(), (QStringList{"1\t01.05.24 12:01:00\t20.00\t2.500\t20.00",
                                              "2\t01.05.24 12:02:00\t20.00\t2.500\t20.00"}));
    EXPECT_EQ(pass->dab.lines().value(0), QStringLiteral("1\t01.05.24 12:01:00\t2160\t2500\t960"));
    EXPECT_EQ(pass->btd.lines(),
              (QStringList{"1\t01.05.24 12:01:00\t2160\t0", "2\t01.05.24 12:02:00\t2160\t0"}));
    ASSERT_EQ(pass->voh.RowCount(), 2);
    EXPECT_EQ(pass->voh.GetChannelValues(0)[0], 1080.0);
    EXPECT_NEAR(pass->voh.GetChannelValues(1)[0], 2.5, 1e-12);
    EXPECT_EQ(pass->bpd.GetChannelValues(0)[0], 2500.0);

    fresh();
    setupTic(MoorlinESnr, 5);
    pass->state.TticCoeffs[1] = 0.5L;
    pass->run(16, &DoTicRecord, false, ticRecord(2160, 2500, 960));
    EXPECT_EQ(pass->dat.lines().value(0), QStringLiteral("1\t01.05.24 12:01:00\t36.88\t2.500\t20.00"));
    EXPECT_EQ(pass->btd.lines().value(0), QStringLiteral("1\t01.05.24 12:01:00\t2295\t135"));
}

// Format 16 counts its out-of-range results but writes no line for them.
TEST_F(InnerTempRecordsTest, TicRecordWritesNoOutOfRangeLines) {
    setupTic(MoorlinESnr, 5);
    // 1280 ohm: 70 °C, above the temperature's UV limit.
    pass->run(16, &DoTicRecord, false, ticRecord(2560, 2500, 960));
    EXPECT_TRUE(pass->oor.lines().isEmpty());
    EXPECT_EQ(pass->dat.lines().value(0).section('\t', 2, 2), QStringLiteral("70.00"));
    EXPECT_EQ(pass->tempOor.Uv.Detected, 2);
}

// The "Pcor" set corrects the ES model's pressure from serial 6 (bar + 0.1 bar per bar), and
// no other model's.
TEST_F(InnerTempRecordsTest, PcorOnlyForTheEsModel) {
    struct Case {
        TLoggerType Model;
        uint16_t Serial;
        QString Pressure;
    };
    for (const Case& c :
         {Case{MoorlinESnr, 5, "2.500"}, Case{MoorlinESnr, 6, "2.750"}, Case{MoorlinGTnr, 7, "2.500"}}) {
        SCOPED_TRACE(c.Serial);
        fresh();
        setupTic(c.Model, c.Serial);
        pass->state.PcorCoeffs[1] = 0.1;
        pass->run(16, &DoTicRecord, false, ticRecord(2160, 2500, 960));
        EXPECT_EQ(pass->dat.lines().value(0).section('\t', 3, 3), c.Pressure);
    }
}

// Burst15: fifteen samples in one second, 67 ms apart; the first measurement of the file has
// no suffix, and an erased record is counted and timed but not written.
TEST_F(InnerTempRecordsTest, TdRecordsWithBurstsAndAnErasedRecord) {
    useModel(MoorlinTDNr, 1);
    pass->state.TiCoeffs[0] = -10;
    pass->state.TiCoeffs[1] = 0.03125L;
    pass->rec.NmsIntervals[1].Burst15 = true; // as the interval option bits give it
    pass->state.Time.IntervalBurst[1] = true;
    std::vector<uint8_t> raw;
    for (int i = 0; i < 17; ++i) {
        const auto r = i == 5 ? words({0xFFFF, 0xFFFF, 0xFFFF}) : words({960, 960, 1280});
        raw.insert(raw.end(), r.begin(), r.end());
    }
    pass->run(17, &DoTdTicRecord, false, raw);
    const QStringList dat = pass->dat.lines();
    ASSERT_EQ(dat.size(), 16);
    EXPECT_EQ(dat[0], QStringLiteral("1\t01.05.24 12:01:00\t20.00\t2.500\t20.00"));
    EXPECT_EQ(dat[1].section('\t', 0, 1), QStringLiteral("2\t01.05.24 12:02:00.000"));
    EXPECT_EQ(dat[2].section('\t', 0, 1), QStringLiteral("3\t01.05.24 12:02:00.067"));
    EXPECT_EQ(dat[4].section('\t', 0, 1), QStringLiteral("5\t01.05.24 12:02:00.201"));
    EXPECT_EQ(dat[5].section('\t', 0, 1), QStringLiteral("7\t01.05.24 12:02:00.335")); // 6 erased
    EXPECT_EQ(dat[14].section('\t', 0, 1), QStringLiteral("16\t01.05.24 12:02:00.938"));
    EXPECT_EQ(dat[15].section('\t', 0, 1), QStringLiteral("17\t01.05.24 12:03:00.000"));
    EXPECT_EQ(pass->dab.lines().value(0), QStringLiteral("1\t01.05.24 12:01:00\t960\t1280\t960"));
    EXPECT_EQ(pass->btd.lines().value(0), QStringLiteral("1\t01.05.24 12:01:00\t960\t0"));
    EXPECT_EQ(pass->rec.MeasurementNumber, 17);
    EXPECT_EQ(stats(1).Count, 16);
    EXPECT_EQ(pass->voh.RowCount(), 0);
    EXPECT_EQ(pass->bpi.RowCount(), 16);
    // A listing line per measurement, with its number and byte position.
    const QStringList dac = pass->dac.lines();
    EXPECT_TRUE(dac.contains(QStringLiteral("\t    1       6        192   3 192   3   0   5")))
        << dac.join('\n').toStdString();
    EXPECT_TRUE(dac.contains(QStringLiteral("\t    2      12    192   3 192   3   0   5")))
        << dac.join('\n').toStdString();
}
