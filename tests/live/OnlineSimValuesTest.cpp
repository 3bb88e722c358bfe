// The simulator's live answers read the way an online window reads them: the recorder's
// constants loaded from its ID memory as its routine loads them, each answer word through the
// program's own online conversion, and the result compared with the physical value the
// simulator measured at that moment, within the resolution of the code (half a code step at
// that value).
#include "conversion/CalibrationConstants.h"
#include "conversion/ConversionSettings.h"
#include "conversion/ConversionState.h"
#include "conversion/TiltRecords.h"
#include "core/CurrentLogger.h"
#include "recorder/IdDecoding.h"
#include "core/MB.h"
#include "core/Statistics.h"
#include "live/OnlineConversions.h"
#include "live/OnlineFrames.h"
#include "live/OnlineMeasurement.h"
#include "recorder/CalibRanges.h"
#include "recorder/MemoryImages.h"
#include "support/AllModels.h"
#include "support/RecordingPresenter.h"
#include "support/SimWire.h"
#include "core/GlobalVariablesReset.h"
#include "platform/Extended.h"
#include "core/LoggerType.h"

#include "recsim/Calibration.h"
#include "recsim/Engine.h"
#include "recsim/LightMemory.h"
#include "recsim/Live.h"
#include "recsim/Presets.h"
#include "recorder/Recorder.h"
#include "conversion/RidCalibration.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <span>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using recsim::PhysicalValue;

// One converted channel of an answer against the value that went in.
struct Check {
    std::string channel;
    double got;
    double want;
    double tolerance;
};

uint16_t word(const Bytes& a, std::size_t k) { return OnlineAnswerWord(a, 2 * k); }
double d(Extended x) { return static_cast<double>(x); }

class OnlineSimValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset();
        presenter = RecordingPresenter::Install();
    }
    void TearDown() override {
        ResetMessagePresenter();
        Reset();
    }
    static void Reset() {
        ResetCurrentLogger();
        ResetGlobalVariables();
        ResetConversionSettings();
        ResetCalRanges();
        ResetCalibRanges();
        ResetIdDecoding();
        ResetMemoryImages();
    }
    // The program's current recorder is the simulated one after a connect: its ID memory in
    // the MID and RID images, the calibration ranges of the RID.
    static void UseRecorder(const recsim::RecorderState& s) {
        CreateCurrentLogger(AllModels());
        CurrentLogger->SetLoggerType(static_cast<TLoggerType>(s.model));
        CurrentLogger->Firmware = s.firmware;
        CurrentLogger->SetSerialNumber(s.serial);
        CurrentRecorder().MidImage = s.rid;
        CurrentRecorder().RidImage = s.rid;
        LoadRidCalibration();
    }

    std::shared_ptr<RecordingPresenter> presenter;
};

// Brivo half steps at a value (the temperature set's and the pressure set's).
double tStep(double celsius) { return d(recsim::BrivoCalibration().TemperatureHalfStep(celsius)); }
double pStep(double bar, double celsius) { return d(recsim::BrivoCalibration().PressureHalfStep(bar, celsius)); }

} // namespace

TEST_F(OnlineSimValuesTest, EveryLiveChannelConvertsBackToTheValueThatWentIn) {
    using Convert = std::function<std::vector<Check>(const Bytes&, const TConversionState&, const PhysicalValue&, uint8_t)>;
    struct Case {
        const char* name;
        int model;
        uint8_t firmware;
        uint8_t command;
        uint32_t bytes;
        TOnlineRoutine routine; // whose calibration load is used
        Convert convert;
    };
    // Tolerances: half a code step at the value. The bird's temperature set is -10 + code / 32
    // (1/64 °C); the load -20 + code / 16 (1/32 kg); the conductivity 1/64 mS/cm a code
    // (1/128); a Moorlin 3D count from firmware 4 is 0.001 of the sine, so within 30° of level
    // half a count is at most 0.0005 / cos 30° rad = 0.0331°; the polynomial 0.09° a count (0.045).
    const auto brivoTP = [](const Bytes& a, const TConversionState& s, const PhysicalValue& v) {
        const Extended t = OnlineTemperatureC(word(a, 0), s);
        return std::vector<Check>{
            {"temperature", d(t), v.celsius, tStep(v.celsius)},
            {"pressure", d(OnlinePressure(word(a, 1), t, s, {})), *v.bar, pStep(*v.bar, d(t))}};
    };
    const auto angles = [](const Bytes& a, const TConversionState& s, const PhysicalValue& v, uint8_t fw,
                           double tol) {
        const Extended t = OnlineTemperatureC(word(a, 0), s);
        // T, Z, Y, X.
        return std::vector<Check>{{"temperature", d(t), v.celsius, tStep(v.celsius)},
                                  {"X", d(OnlineTiltAngle(0, word(a, 3), t, fw, s)), *v.angleX, tol},
                                  {"Y", d(OnlineTiltAngle(1, word(a, 2), t, fw, s)), *v.angleY, tol},
                                  {"Z", d(OnlineTiltAngle(2, word(a, 1), t, fw, s)), *v.angleZ, tol}};
    };
    const auto moorlinCtd = [](const Bytes& a, const TConversionState& s, const PhysicalValue& v, uint8_t fw) {
        // The words as the window writes them (T, P, C, Ti, Cr), through the recorder's sets.
        const auto w = OnlineMoorlinCtdWords(std::span<const uint8_t, 10>(a.data(), 10), fw);
        const Extended t = EvalCalibPolynomial(s.TempCoeffs, 5, w[1]);
        return std::vector<Check>{
            {"inner temperature", d(EvalCalibPolynomial(s.TiCoeffs, 5, w[0])), *v.innerCelsius, 1.0 / 64},
            {"temperature", d(t), v.celsius, tStep(v.celsius)},
            {"conductivity", d(EvalCalibPolynomial(s.CondCoeffs, 5, w[2])), *v.conductivity, 1.0 / 128},
            {"reference word", double(w[3]), double(recsim::kLiveCondReference), 0},
            {"pressure", d(recsim::BrivoCalibration().Bar(w[4], t)), *v.bar, pStep(*v.bar, d(t))}};
    };
    const Case cases[] = {
        {"CTD: T, P, conductivity", 6, 14, 2, 6, TOnlineRoutine::Ctd,
         [&](const Bytes& a, const TConversionState& s, const PhysicalValue& v, uint8_t) {
             auto c = brivoTP(a, s, v);
             c.push_back({"conductivity", d(EvalCalibPolynomial(s.CondCoeffs, 5, word(a, 2))), *v.conductivity,
                          1.0 / 128});
             return c;
         }},
        {"bird: T and light in lux and foot-candles", 22, 14, 2, 4, TOnlineRoutine::TempLight,
         [](const Bytes& a, const TConversionState& s, const PhysicalValue& v, uint8_t) {
             const Extended t = OnlineTemperatureC(word(a, 0), s);
             const double half = d(recsim::BirdLightHalfStep(*v.lux));
             return std::vector<Check>{
                 {"temperature", d(t), v.celsius, 1.0 / 64},
                 {"lux", d(OnlineLight(word(a, 1), t, s, 0)), *v.lux, half},
                 {"foot-candles", d(OnlineLight(word(a, 1), t, s, 1)), *v.lux * 0.09290226681531029,
                  half * 0.09290226681531029}};
         }},
        {"load", 35, 14, 1, 2, TOnlineRoutine::Load,
         [](const Bytes& a, const TConversionState& s, const PhysicalValue& v, uint8_t) {
             return std::vector<Check>{{"load", d(OnlineLoadKg(word(a, 0), s)), *v.load, 1.0 / 32}};
         }},
        {"Moorlin 3D, firmware 4: axis counts", 8, 4, 1, 8, TOnlineRoutine::ThreeD,
         [&](const Bytes& a, const TConversionState& s, const PhysicalValue& v, uint8_t fw) {
             return angles(a, s, v, fw, 0.0331);
         }},
        {"Moorlin 3D, firmware 3: angle polynomials", 8, 3, 1, 8, TOnlineRoutine::ThreeD,
         [&](const Bytes& a, const TConversionState& s, const PhysicalValue& v, uint8_t fw) {
             return angles(a, s, v, fw, 0.045 + 1e-9);
         }},
        {"Moorlin CTD, firmware 6: plain words", 25, 6, 1, 10, TOnlineRoutine::MoorlinCtd,
         [&](const Bytes& a, const TConversionState& s, const PhysicalValue& v, uint8_t fw) {
             return moorlinCtd(a, s, v, fw);
         }},
        {"Moorlin CTD, firmware 5: based words", 25, 5, 1, 10, TOnlineRoutine::MoorlinCtd,
         [&](const Bytes& a, const TConversionState& s, const PhysicalValue& v, uint8_t fw) {
             return moorlinCtd(a, s, v, fw);
         }},
        // The Fumaro keeps no constants: its light word is whole lux, its conductivity and tilt
        // words the codes above (tilts as the 3D's from firmware 4, range 1048..3048).
        {"PT Fumaro primary: light", 32, 14, 1, 8, TOnlineRoutine::TempDepth,
         [](const Bytes& a, const TConversionState&, const PhysicalValue& v, uint8_t) {
             return std::vector<Check>{{"light", double(word(a, 3)), *v.lux, 0.5}};
         }},
        {"PT Fumaro secondary: conductivity and tilts", 32, 14, 43, 8, TOnlineRoutine::TempDepth,
         [](const Bytes& a, const TConversionState&, const PhysicalValue& v, uint8_t) {
             return std::vector<Check>{{"conductivity", word(a, 0) / 64.0, *v.conductivity, 1.0 / 128},
                                       {"X", d(Tilt3DAngle(word(a, 1), 2048, 1048, 3048)), *v.angleX, 0.0331},
                                       {"Y", d(Tilt3DAngle(word(a, 2), 2048, 1048, 3048)), *v.angleY, 0.0331},
                                       {"Z", d(Tilt3DAngle(word(a, 3), 2048, 1048, 3048)), *v.angleZ, 0.0331}};
         }},
    };
    // Moments over the waves' periods (600 s to 1200 s), the Moorlin CTD's measured 2400 ms on.
    const int64_t moments[] = {0, 137000, 351500, 618000, 1000000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        recsim::PresetOptions o;
        o.model = c.model;
        o.firmware = c.model == 25 ? uint8_t{6} : c.firmware; // the calibrated memory's firmware
        o.calibrated = true;
        recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, o);
        s.firmware = c.firmware;
        s.live = true;
        recsim::EngineOptions eo = recsim::MakeOptions(recsim::Preset::Measuring);
        eo.alwaysPowered = true;
        recsim::Engine e(s, eo);
        UseRecorder(e.State());
        TOnlineRunSetup setup;
        setup.Routine = c.routine;
        setup.Firmware = c.firmware;
        ASSERT_TRUE(LoadOnlineCalibration(setup));
        const TConversionState& state = setup.Calibration;
        ASSERT_EQ(state.CorruptedConstantSets, 0);

        SimWire w(e);
        ASSERT_EQ(w.Wake(), Bytes{0x00});
        for (const int64_t at : moments) {
            SCOPED_TRACE(at);
            w.t = at;
            ASSERT_EQ(w.Send({c.command}), Bytes{c.command});
            const Bytes a = w.Send({recsim::kAck});
            ASSERT_EQ(a.size(), c.bytes);
            const int64_t measured = at + (c.model == 25 ? recsim::kMoorlinCtdDataDelayMs : 0);
            const PhysicalValue v = recsim::LiveValueAt(measured);
            for (const Check& k : c.convert(a, state, v, c.firmware))
                EXPECT_NEAR(k.got, k.want, k.tolerance + 1e-9) << k.channel;
        }
    }
}

// The frames and windows load the sets a conversion pass of the model loads: the tic sets of
// the Moorlin ES (and GT from firmware 2), the load cell's of the Moorlin LC, whose online load
// evaluates PressCoeffs.
TEST_F(OnlineSimValuesTest, CalibrationLoadFollowsTheModelsPass) {
    struct Case {
        int model;
        uint8_t firmware;
    };
    for (const Case c : {Case{30, 14}, Case{1, 2}, Case{35, 14}}) {
        SCOPED_TRACE(c.model);
        Reset();
        recsim::PresetOptions o;
        o.model = c.model;
        o.firmware = c.firmware;
        o.calibrated = true;
        UseRecorder(recsim::MakeRecorder(recsim::Preset::Measuring, o));
        TConversionState viaCheck;
        CheckCalibrationConstants(viaCheck);
        TConversionState online;
        ASSERT_TRUE(LoadOnlinePassCalibration(online));
        EXPECT_EQ(online.CorruptedConstantSets, 0);
        if (c.model == 35) {
            // load = -20 + code / 16: the LCCC set (c0, c1) as the load's polynomial.
            EXPECT_EQ(online.PressCoeffs[0], -20);
            EXPECT_EQ(online.PressCoeffs[1], 0.0625L);
            EXPECT_EQ(viaCheck.PressCoeffs[1], 0) << "no pressure set on the load recorder";
        } else {
            // The resistance and voltage sets the tic conversion needs, which the plain load
            // leaves empty.
            EXPECT_NE(online.T2ohmCoeffs[1], 0);
            EXPECT_NE(online.P2voltCoeffs[1], 0);
            EXPECT_EQ(viaCheck.T2ohmCoeffs[1], 0);
        }
    }
}

// The frames convert with the conversion's sample routines over the sets the model's pass
// loads: their converted rows give the simulator's values back. Tolerances: half a code step
// at the value (the Brivo sets'; the GT below firmware 2 reads its pressure at the inner
// temperature; the TD rounds its corrected pressure code, a whole step); the resistance and
// voltage sets 0.07 °C and 0.0006 bar; the inner temperature 1/64 °C. The moments keep the pressure below the ES sensor's end (about 4.14 bar).
TEST_F(OnlineSimValuesTest, FramesConvertLiveAnswersBack) {
    struct Case {
        const char* name;
        int model;
        uint8_t firmware;
        uint16_t serial;
        TOnlineFrameKind kind;
        bool tVariant = false;
    };
    const Case cases[] = {
        {"Kvo Brivo", 2, 14, 1234, TOnlineFrameKind::TD},
        {"Kvo Brivo, temperature only", 2, 14, 1234, TOnlineFrameKind::T, true},
        {"Moorlin TD", 31, 14, 1234, TOnlineFrameKind::MoorlinTD},
        {"Moorlin GT, firmware 1", 1, 1, 1234, TOnlineFrameKind::MoorlinGTES},
        {"Moorlin GT, firmware 2", 1, 2, 1234, TOnlineFrameKind::MoorlinGTES},
        {"Moorlin ES, serial 6", 30, 14, 6, TOnlineFrameKind::MoorlinGTES},
    };
    const int64_t moments[] = {0, 450000, 600000, 700000, 800000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        recsim::PresetOptions o;
        o.model = c.model;
        o.firmware = c.firmware;
        o.serial = c.serial;
        o.calibrated = true;
        o.temperatureOnly = c.tVariant;
        recsim::RecorderState s = recsim::MakeRecorder(recsim::Preset::Measuring, o);
        s.live = true;
        recsim::EngineOptions eo = recsim::MakeOptions(recsim::Preset::Measuring);
        eo.alwaysPowered = true;
        recsim::Engine e(s, eo);
        UseRecorder(e.State());
        TFrameConversion conv;
        ASSERT_TRUE(LoadOnlinePassCalibration(conv.State));
        conv.Begin();
        TDadPacker packer;
        const TOnlineFrameSpec spec = OnlineFrameSpec(c.kind);
        const bool tic = c.model == 30 || (c.model == 1 && c.firmware >= 2);

        SimWire w(e);
        ASSERT_EQ(w.Wake(), Bytes{0x00});
        int rows = 0;
        for (const int64_t at : moments) {
            SCOPED_TRACE(at);
            w.t = at;
            ASSERT_EQ(w.Send({spec.Command}), Bytes{spec.Command});
            const Bytes a = w.Send({recsim::kAck});
            ASSERT_EQ(a.size(), spec.AnswerBytes);
            const PhysicalValue v = recsim::LiveValueAt(at);
            const TFrameSample f = OnlineFrameSample(c.kind, a, 46000.0, rows++, conv, packer);
            ASSERT_TRUE(f.HasConvRow);
            ASSERT_FALSE(f.ConvRow.empty());
            ASSERT_TRUE(f.ConvRow[0].has_value());
            EXPECT_NEAR(*f.ConvRow[0], v.celsius, (tic ? 0.07 : tStep(v.celsius)) + 1e-9) << "temperature";
            if (f.ConvRow.size() < 2)
                continue;
            ASSERT_TRUE(f.ConvRow[1].has_value());
            const double readAt = c.model == 1 && !tic ? *v.innerCelsius : v.celsius;
            // The TD's pass rounds the corrected code first: up to a whole step.
            const double steps = c.model == 31 ? 2 : 1;
            EXPECT_NEAR(*f.ConvRow[1], *v.bar, (tic ? 0.0006 : steps * pStep(*v.bar, readAt)) + 1e-9) << "pressure";
            if (f.ConvRow.size() < 3)
                continue;
            ASSERT_TRUE(f.ConvRow[2].has_value());
            EXPECT_NEAR(*f.ConvRow[2], *v.innerCelsius, 1.0 / 64 + 1e-9) << "inner temperature";
        }
    }
}
