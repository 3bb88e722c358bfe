// The GPS recorder's sequence dialogs' logic: STDI fit, the flags and their notices in order,
// the step checks, the stores.
#include "core/EstimateRecords.h"
#include "sequence/DefGPS.h"
#include "sequence/DefMGPS.h"

#include "SequenceDialogFixture.h"
#include "platform/IniFile.h"
#include "sequence/EstimateReport.h"
#include "sequence/NmsDefinition.h"

#include <QDir>

namespace {

class DefGPSTest : public SequenceDialogFixture {
protected:
    void SetUp() override {
        SequenceDialogFixture::SetUp();
        useModel(KvoGPSNr, 5);
    }
    QStringList captions() {
        QStringList out;
        for (const QString& b : takeBoxes())
            out << b.section(QStringLiteral(" | "), 0, 0) + " | " + b.section(" | ", 1).section('\r', 0, 1);
        return out;
    }
    // A single dialog with the interval and STDI given.
    TDefGPS single(int H, int M, int S, int G, bool P, int SI, int h, int m, int s, int n) {
        TDefGPS d;
        d.LoadFromNms();
        d.HSpin = H;
        d.MSpin = M;
        d.SSpin = S;
        d.GSpin = G;
        d.CbGPSPry = P;
        d.RGSI = SI;
        d.Gps.SIHSpin = h;
        d.Gps.SIMSpin = m;
        d.Gps.SISSpin = s;
        d.Gps.SINSpin = n;
        takeBoxes();
        return d;
    }
};

TEST_F(DefGPSTest, StdiFit) {
    const struct {
        int H, M;
        int64_t T, CH, CM;
        bool tooBig, mismatch;
    } cases[]{
        {1, 0, 30, 0, 30, false, false},  // 60 > 31; minutes only
        {0, 31, 30, 0, 0, true, false},   // 31 <= 31
        {3, 20, 90, 1, 0, false, true},   // q 1 < 3, r 30: 32 > 20
        {3, 40, 90, 1, 30, false, false}, // 32 <= 40
        {2, 0, 60, 1, 0, false, false},   // q 1 < 2, no minutes
        {1, 0, 59, 0, 0, true, false},    // 60 <= 60
        {1, 0, 58, 0, 58, false, false},  {0, 10, 0, 0, 0, false, false},
        {0, 10, 8, 0, 8, false, false},  // 8 + 1 < 10
        {1, 0, 70, 0, 0, true, false},   // 60 <= 71
        {2, 30, 120, 0, 0, false, true}, // q 2 >= 2
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.H << ":" << c.M << " T " << c.T);
        const TStdiFit f = FitStdi(c.H, c.M, c.T);
        EXPECT_EQ(f.TooBig, c.tooBig);
        EXPECT_EQ(f.Mismatch, c.mismatch);
        if (!c.tooBig && !c.mismatch) {
            EXPECT_EQ(f.CH, c.CH);
            EXPECT_EQ(f.CM, c.CM);
        }
    }
    EXPECT_EQ(StdiMinutes(0, 30, 0, 1), 30);
    EXPECT_EQ(StdiMinutes(0, 0, 20, 9), 3); // 180 s
    EXPECT_EQ(StdiMinutes(99, 59, 0, 65535), int64_t{5999} * 65535);
}

TEST_F(DefGPSTest, SingleValidationFlagsAndNotices) {
    // All zero: 10 s.
    TDefGPS d = single(0, 0, 0, 0, true, 0, 0, 1, 0, 1);
    EXPECT_FALSE(d.ValidateOk());
    EXPECT_EQ(d.SSpin, 10);
    QStringList boxes = captions();
    EXPECT_EQ(
        boxes.value(0),
        QStringLiteral("Interval correction | All interval parameters where nill\rSec. was changed to 10"));
    // GPS primary with 30 s: unticked; then 30 s with secondary 5: seconds cleared.
    d = single(0, 0, 30, 0, true, 0, 0, 1, 0, 1);
    EXPECT_FALSE(d.ValidateOk());
    EXPECT_FALSE(d.CbGPSPry);
    EXPECT_EQ(captions(),
              QStringList{"GPS primary meas. def. correction | Primary GPS measurements are not allowed "
                          "with sec\rS measurement def. was cleared"});
    d.GSpin = 5;
    EXPECT_FALSE(d.ValidateOk());
    EXPECT_EQ(d.SSpin, 0);
    EXPECT_EQ(captions(),
              QStringList{"GPS secondary correction | GPS measurements are not allowed with sec\rGPS "
                          "secondary measurement def. was cleared"});
    EXPECT_FALSE(d.ValidateOk()); // now all zero
    // 2 h 1 min with GPS: hours cleared.
    d = single(2, 1, 0, 0, true, 0, 0, 1, 0, 1);
    EXPECT_FALSE(d.ValidateOk());
    EXPECT_EQ(d.HSpin, 0);
    EXPECT_EQ(captions(),
              QStringList{"Hour meas. def. correction | GPS measurements are not allowed with H > 0 and "
                          "M = 1\rhour measurement def. was cleared"});
    // No GPS and STDI "Always": "Never".
    d = single(1, 0, 0, 0, false, 2, 0, 1, 0, 1);
    EXPECT_FALSE(d.ValidateOk());
    EXPECT_EQ(d.RGSI, 0);
    EXPECT_EQ(captions(),
              QStringList{"Error in SI definition | No GPS measurements scheduled and SI <> Never\rSI "
                          "changed to never"});
    // Several flags: each notice, in the table's order (interval, STDI, ...).
    d = single(1, 0, 30, 0, true, 0, 1, 0, 20, 1);
    EXPECT_FALSE(d.ValidateOk());
    boxes = captions();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_TRUE(boxes[0].startsWith("Interval correction | Only the combinations"));
    EXPECT_TRUE(boxes[1].endsWith("Sec times number must be multiples of 60"));
    EXPECT_TRUE(boxes[2].startsWith("GPS primary meas. def. correction"));
}

TEST_F(DefGPSTest, SingleStdiCorrectionAndStore) {
    // STDI 30 min x 1 "Always" in a 1 h interval: correction 0 h 30 min.
    TDefGPS d = single(1, 0, 0, 3, true, 2, 0, 30, 0, 1);
    ASSERT_TRUE(d.ValidateOk());
    TDateTime start = 0;
    EstimateResults().NmsCalcData.GpsCount = 100;
    d.StoreToNms(0, start);
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.ReceiveCode.CorH, 0);
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.ReceiveCode.CorM, 30);
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.DoStdi, 2);
    EXPECT_EQ(NmsDefinition().NmsSingleInterval.Secondary, 3);
    EXPECT_EQ(EstimateResults().NmsCalcData.StdiRuns, 100);
    EXPECT_EQ(EstimateResults().NmsCalcData.StdiSeconds, 1800u);
    EXPECT_EQ(NmsDefinition().NmsTemplate.Primary, 1);
    EXPECT_EQ(NmsDefinition().NmsReportIntervals[4].Primary, 1);
    EXPECT_EQ(NmsDefinition().NmsReportIntervals[4].Secondary, 3);
    EXPECT_EQ(NmsDefinition().NmsTemplate.MgpsStdi[6], 2);
    // 0 h 31 min: too big.
    d = single(0, 31, 0, 0, true, 2, 0, 30, 0, 1);
    EXPECT_FALSE(d.ValidateOk());
    EXPECT_EQ(captions(),
              QStringList{"Error in SI definition | SI = always, and too big to fit in meas. interval\rMax "
                          "SI is Meas.interval - 2min."});
    // 1 h 30 min STDI in 3 h 20 min: mismatch.
    d = single(3, 20, 0, 0, true, 2, 1, 30, 0, 1);
    EXPECT_FALSE(d.ValidateOk());
    EXPECT_EQ(captions(),
              QStringList{"Error in SI definition | SI = always, and hour/minute mismatch\rMax SI hour = "
                          "Meas.interval h - 1h."});
    // 20:00:00 of STDI is 72000 s, beyond 16 bits.
    d = single(99, 0, 0, 0, true, 1, 20, 0, 0, 1);
    ASSERT_TRUE(d.ValidateOk());
    d.StoreToNms(0, start);
    EXPECT_EQ(EstimateResults().NmsCalcData.StdiSeconds, 72000u);
    EXPECT_EQ(EstimateResults().NmsCalcData.StdiRuns, 1);
}

TEST_F(DefGPSTest, MultipleStdiAllZeroAndCancel) {
    TDefMGPS d;
    d.LoadFromNms();
    const auto before = NmsDefinition().NmsIntervals;
    const auto codes = NmsDefinition().NmsGpsOptions.MgpsReceiveCode;
    d.Gps.SIHSpin = d.Gps.SIMSpin = d.Gps.SISSpin = 0;
    EXPECT_FALSE(d.OkBtnClick());
    EXPECT_EQ(d.Gps.SISSpin, 10);
    EXPECT_EQ(d.Gps.SINSpin, 6);
    EXPECT_TRUE(captions().value(0).startsWith("SI interval correction |"));
    // Types with GPS at seconds are corrected in their rows; Cancel puts the definition back.
    d.Gps.SINSpin = 6;
    d.Rows[0] = {0, 0, 30, 60, 0, true, 0, 0};
    EXPECT_FALSE(d.OkBtnClick());
    EXPECT_FALSE(d.Rows[0].P);
    d.CancelEdit();
    for (std::size_t k = 0; k < 7; ++k)
        EXPECT_EQ(NmsDefinition().NmsIntervals[k].Seconds, before[k].Seconds);
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.MgpsReceiveCode[0].CorM, codes[0].CorM);
}

TEST_F(DefGPSTest, MultipleStepChecks) {
    // Default order, STDI 1 min x 1; type 1 GPS "Only Once", type 2 at 10 min GPS "Always",
    // type 7 without GPS: step 2 is refused (1/1 then 2/2).
    SetDefaultGpsMultiIntervals();
    TDefMGPS d;
    d.LoadFromNms();
    d.Gps.SIHSpin = 0;
    d.Gps.SIMSpin = 1;
    d.Gps.SISSpin = 0;
    d.Gps.SINSpin = 1;
    for (std::size_t k = 0; k < 7; ++k)
        d.Rows[k] = {0, 10, 0, 6, 0, true, 0, 0};
    d.Rows[0] = {0, 10, 0, 6, 0, true, 1, 0};
    d.Rows[1] = {0, 10, 0, 6, 0, true, 2, 0};
    d.Rows[6] = {24, 0, 0, 700, 0, false, 0, 0};
    EXPECT_FALSE(d.OkBtnClick());
    const QStringList boxes = takeBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("Time correction error due to Sequence def./ Interval def. | "
                                    "Not allowed to have \"SI=Only Once\" in sequence.nr/interval.nr: 1/1\r"
                                    "and followed by \"SI=Always\" in sequence.nr/interval.nr: 2/2\r"))
        << boxes[0].toStdString();
    // Step 1 followed step 14 (type 7, no GPS): zeros for type 1.
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.MgpsReceiveCode[0].CorM, 0);

    // A step of 10 min x 6 after a GPS step with "Only Once", STDI 25 min x 1: 0 h, 5 min, count 2.
    TDefMGPS e;
    e.LoadFromNms();
    e.Gps.SIHSpin = 0;
    e.Gps.SIMSpin = 25;
    e.Gps.SISSpin = 0;
    e.Gps.SINSpin = 1;
    for (std::size_t k = 0; k < 7; ++k)
        e.Rows[k] = {0, 10, 0, 6, 0, false, 0, 0};
    e.Rows[0] = {1, 0, 0, 6, 0, true, 1, 0};
    e.IntervalSpn = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2};
    takeBoxes();
    ASSERT_TRUE(e.OkBtnClick()) << takeBoxes().join("\n").toStdString();
    const TGpsReceiveCodes& c2 = NmsDefinition().NmsGpsOptions.MgpsReceiveCode[1];
    EXPECT_EQ(c2.CorH, 0);
    EXPECT_EQ(c2.CorM, 5);
    EXPECT_EQ(c2.CorN0, 2);
    EXPECT_EQ(c2.CorN1, 0);
    // Type 1 follows type 2 (no GPS): zeros.
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.MgpsReceiveCode[0].CorM, 0);
    TDateTime start = 0;
    e.StoreToNms(0, start);
    EXPECT_EQ(NmsDefinition().NmsTemplate.IntervalPrimary[0], 1);
    EXPECT_EQ(NmsDefinition().NmsReportIntervals[0].Primary, 1);
    EXPECT_EQ(NmsDefinition().NmsTemplate.MgpsStdi[0], 1);
}

TEST_F(DefGPSTest, OutOfRangeTemplateChoicesLoadAsItemZero) {
    // SIDef6=255 (no such item): "Never"; stored so.
    QDir().mkpath(NmsDir());
    IniFile ini(NmsDir() + "/G.INI");
    ini.WriteInteger("Gen", "PTNr", 8);
    ini.WriteInteger("Gen", "IM", 1);
    ini.WriteInteger("MGPS", "SIDef6", 255);
    ini.WriteInteger("MGPS", "AG3", 3); // row 3's empty extra item stays selectable
    ASSERT_TRUE(ini.UpdateFile());
    NmsDefinition().NmsTemplateName = "G";
    TDefMGPS d;
    d.LoadFromNms();
    d.LoadTemplate(true);
    EXPECT_EQ(d.Rows[5].SI, 0);
    EXPECT_EQ(d.Rows[2].AG, 3);
    TDateTime start = 0;
    d.StoreToNms(0, start);
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.MgpsStdi[5], 0);
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.MgpsAfterGood[2], 3);
    EXPECT_EQ(AfterGoodItems(1).size(), 3);
    EXPECT_EQ(AfterGoodItems(4).size(), 4);
    EXPECT_EQ(AfterGoodItems(7).size(), 5);
}

TEST_F(DefGPSTest, CorrectionsKeepToTheirSixteenBitFields) {
    // Word16 holds a value at the field's largest value instead of wrapping.
    const struct {
        int64_t in;
        uint16_t out;
    } words[]{{0, 0}, {65535, 65535}, {65536, 65535}, {int64_t{5999} * 65535, 65535}, {-3, 0}};
    for (const auto& w : words)
        EXPECT_EQ(Word16(w.in), w.out) << w.in;

    // After a GPS step that never runs its STDI, the next type's correction is T div 60 hours
    // and T minutes: an STDI of 99 h 59 min x 2 is T = 11998 min, CH 199, CM 11998 (16 bits).
    TDefMGPS d;
    d.LoadFromNms();
    d.Gps.SIHSpin = 99;
    d.Gps.SIMSpin = 59;
    d.Gps.SISSpin = 0;
    d.Gps.SINSpin = 2;
    for (std::size_t k = 0; k < 7; ++k)
        d.Rows[k] = {1, 0, 0, 60, 0, false, 0, 0};
    d.Rows[0] = {1, 0, 0, 60, 0, true, 0, 0};
    d.IntervalSpn = {1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2};
    ASSERT_TRUE(d.OkBtnClick()) << takeBoxes().join("\n").toStdString();
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.MgpsReceiveCode[1].CorH, 199);
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.MgpsReceiveCode[1].CorM, 11998);
    // With 60 000 measurements the minutes go beyond 16 bits: held at 65535.
    d.Gps.SINSpin = 60000;
    ASSERT_TRUE(d.OkBtnClick());
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.MgpsReceiveCode[1].CorH,
              65535); // 5999 x 60000 div 60 = 5 999 000
    EXPECT_EQ(NmsDefinition().NmsGpsOptions.MgpsReceiveCode[1].CorM, 65535);
}

} // namespace
