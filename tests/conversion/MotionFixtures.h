#pragma once
// Recorder set-ups and raw records of the tilt, compass, 3-axis and inner-temperature
// conversion tests, shared by the tests of their data files and of their conversion reports
// (tests/data/README: format5* to format17*).
//
// Constants besides the fixture's temperature (-10 + code / 32): pressure code / 512 bar with
// the reference code 960 (20 °C), so (T1, P) = (960, 1280) reads 20.00 °C and 2.500 bar.
// Axis ranges: tilt and compass counts 1048..3048 (origin 2048, span 2000), accelerometer
// 6384..26384 (origin 16384, span 20000), magnetometer 1048..3048.
#include "SensorFixtures.h"
#include "core/UnitSettings.h"

#include "recorder/CalibRanges.h"
#include "recorder/Recorder.h"

#include <initializer_list>
#include <vector>

namespace motionfixture {

using namespace convertfixture;

inline std::vector<uint8_t> words(std::initializer_list<uint16_t> W) {
    return RawFileBuilder::Words(W);
}

class MotionRecordsTest : public sensorfixture::SensorRecordsTest {
public:
    void SetUp() override {
        SensorRecordsTest::SetUp();
        TiUnitSetting = {0, 2};
        AngleUnitSetting = {1, 2}; // eight compass sectors, 2 decimals
        AngleDecimals = 2;
        CurrentRecorder().AxisMin = {1048, 1048, 1048};
        CurrentRecorder().AxisMax = {3048, 3048, 3048};
        CurrentRecorder().AxisOrigin = {2048, 2048, 2048};
        CurrentRecorder().AxisSpan = {2000, 2000, 2000};
    }

    // The recorder with the pressure constants at its own registers.
    ImageBuilder usePressureRecorder(TLoggerType Model, uint8_t Firmware) {
        ImageBuilder b = useRecorder(Model, Firmware);
        b.Exts(LoggerTypeTable[Model].PCalReg, {0, 0.001953125L, 0, 0, 0, 0});
        b.Exts(LoggerTypeTable[Model].TiCalReg, {960.0L, 0, 0, 0, 0, 0});
        return b;
    }

    void usePressureImage(TLoggerType Model, uint8_t Firmware) {
        ImageBuilder b = usePressureRecorder(Model, Firmware);
        useImage(b);
    }

    // Model 8 at Firmware, X and Z with 1 decimal. Below firmware 4 each axis has its angle
    // polynomial 0.05 * c (X at 270, Y at 210, Z at 150) and the reference code 640 (10 °C) of
    // its temperature correction c = raw - (2 T - 2 Tref) (X at 450, Y at 390, Z at 330).
    void useMoorlin3D(uint8_t Firmware) {
        ImageBuilder b = useRecorder(Moorlin3DNr, Firmware);
        if (Firmware < 4) {
            for (const int reg : {270, 210, 150})
                b.Exts(reg, {0, 0.05L, 0, 0, 0, 0});
            for (const int reg : {450, 390, 330})
                b.Exts(reg, {640.0L, 2, 0, 0, 0, 0});
        }
        useImage(b);
        AngleDecimals = 1;
    }
    // Format 5 at firmware 4: first group (T1, Z), angle group (Y, X):
    //   X 2548, Y 2048, Z 1548;   X 2048, Y 2548, Z 2048.
    static std::vector<uint8_t> tilt3DRecords() {
        return join({groups({{960, 1548}, {2048, 2548}}), groups({{960, 2048}, {2548, 2048}})});
    }
    // Below firmware 4: X 2000, Y 1000, Z 3000.
    static std::vector<uint8_t> tilt3DPolynomialRecord() { return groups({{960, 3000}, {1000, 2000}}); }

    // Format 6 and 7 records (T1, P) then (X, Y).
    static std::vector<uint8_t> pitchRollRecords() {
        return groups({{960, 1280}, {2548, 1648}, {960, 1280}, {4000, 2048}});
    }
    // The logic P&R's records as it writes them: channel 8's record, the channel-flag byte 0b101
    // (channels 1 and 3), then a record for channel 1 and one for channel 3.
    static std::vector<uint8_t> logicPitchRollCycle() {
        std::vector<uint8_t> d = groups({{960, 1280}, {2548, 1648}});
        d.push_back(0b101);
        const auto cycle = groups({{960, 1280}, {4000, 2048}, {1120, 1536}, {2048, 2448}});
        d.insert(d.end(), cycle.begin(), cycle.end());
        return d;
    }
    static std::vector<uint8_t> compassRecords() {
        return groups({{960, 1280}, {2914, 2548}, {960, 1280}, {1548, 2548}});
    }

    // The accelerometer counts 6384..26384; with Magnetometer also the magnetometer's 1048..3048.
    static void useThreeAxisRanges(bool Magnetometer = true) {
        CurrentRecorder().AxisMin = {6384, 6384, 6384};
        CurrentRecorder().AxisMax = {26384, 26384, 26384};
        CurrentRecorder().AxisOrigin = {16384, 16384, 16384};
        CurrentRecorder().AxisSpan = {20000, 20000, 20000};
        if (!Magnetometer)
            return;
        CurrentRecorder().MagAxisMin = {1048, 1048, 1048};
        CurrentRecorder().MagAxisMax = {3048, 3048, 3048};
        CurrentRecorder().MagAxisOrigin = {2048, 2048, 2048};
        CurrentRecorder().MagAxisSpan = {2000, 2000, 2000};
    }
    // Model 17 (accelerometer only) or 18 (two magnetometer axes) at firmware 4.
    void useThreeAxisRecorder(TLoggerType Model) {
        usePressureImage(Model, 4);
        useThreeAxisRanges(Model != KvoTiltNr);
    }
    // Model 19 at firmware 5 (signed magnetometer axes), field reference 50000 nT.
    void useMagnetic() {
        ImageBuilder b = usePressureRecorder(KvoMagneticNr, 5);
        b.Word(510, 50000);
        useImage(b);
        useThreeAxisRanges(true);
    }
    // Model 20 at firmware 1 with the field polynomials 25 nT a count from 2048 (690, 750, 810).
    void useOrsolt() {
        ImageBuilder b = usePressureRecorder(KvoOrsoltNr, 1);
        for (const int reg : {690, 750, 810})
            b.Exts(reg, {-2048.0L * 25, 25, 0, 0, 0, 0});
        useImage(b);
        useThreeAxisRanges(true);
    }
    // Full records of model 19 and 20: level, then tilted with the magnetometer at its origins.
    static std::vector<uint8_t> levelMagneticRecord() {
        return join({groups({{960, 1280}}), words({16384, 16384, 26384, 0x01E0, 0xFE98, 0xFD44})});
    }
    static std::vector<uint8_t> magneticRecords() {
        return join({levelMagneticRecord(), groups({{960, 1280}}), words({21384, 16384, 25044, 0, 0, 0})});
    }
    // Model 17: the same records without their magnetometer groups.
    static std::vector<uint8_t> tiltRecords() {
        return join({groups({{960, 1280}}), words({16384, 16384, 26384}), groups({{960, 1280}}),
                     words({21384, 16384, 25044})});
    }
    // Model 18: a level record with the unsigned U 2528, V 2408.
    static std::vector<uint8_t> compTiltRecord() {
        return join({groups({{960, 1280}}), words({16384, 16384, 26384, 2528, 2408})});
    }

    // Model 1 at firmware 1 (format 11), inner temperature -10 + code / 32 at 270.
    void useInnerTempGt() {
        ImageBuilder b = usePressureRecorder(MoorlinGTnr, 1);
        b.Exts(270, {-10.0L, 0.03125L, 0, 0, 0, 0});
        useImage(b);
    }
    // Formats 11 and 16: pairs (T2, T1), (P2, P1), (Ti2, Ti1).
    static std::vector<uint8_t> gtRecord() { return groups({{1280, 960}, {1536, 1280}, {1120, 960}}); }
    // Model 30, or model 1 from firmware 2 (format 16), with the tic constants: Ttic and Ptic 0,
    // Ti -10 + code / 32 (190), Paine a5 14.5037744 psi a volt (250), T2ohm ohm = code / 2
    // (340), P2volt 0.001 V a code (380), Pt1000 -250 + ohm / 4 (400).
    void useTicRecorder(TLoggerType Model, uint8_t Firmware) {
        ImageBuilder b = useRecorder(Model, Firmware);
        b.Exts(90, {0, 0, 0, 0, 0});
        b.Exts(140, {0, 0, 0, 0, 0});
        b.Exts(190, {-10.0L, 0.03125L, 0, 0, 0, 0});
        b.Exts(250, {0, 0, 0, 0, 0, 14.5037744L, 0, 0, 0});
        b.Exts(340, {0, 0.5L, 0, 0});
        b.Exts(380, {0, 0.001L});
        b.Exts(400, {-250.0L, 0.25L, 0, 0});
        useImage(b);
    }
    static std::vector<uint8_t> ticRecord() { return groups({{2240, 2160}, {3000, 2500}, {1120, 960}}); }
    // Model 31 (format 17), its start in registers 24..29 (01.05.24 12:01:00), a 60-second word
    // interval, Ti -10 + code / 32 (770).
    void useTd() {
        ImageBuilder b = usePressureRecorder(MoorlinTDNr, 1);
        b.Byte(24, 24).Byte(25, 5).Byte(26, 1).Byte(27, 12).Byte(28, 1).Byte(29, 0);
        b.Byte(66, 0).Byte(67, 60).Byte(68, 0).Byte(69, 0).Byte(70, 0);
        b.Exts(770, {-10.0L, 0.03125L, 0, 0, 0, 0});
        useImage(b);
    }
    // Words Ti, T, P of two records.
    static std::vector<uint8_t> tdRecords() { return words({960, 960, 1280, 1120, 1280, 1536}); }
};

} // namespace motionfixture
