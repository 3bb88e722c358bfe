// Tilt, compass and 3-axis models: 8, 11, 12, 14, 17-20.
#include "recorder/families/Family.h"

namespace {

constexpr TLoggerType models[] = {Moorlin3DNr, KvoPRNr, KvoCompassNr, KvoLogicPRNr, KvoTiltNr, KvoCompTiltNr, KvoMagneticNr, KvoOrsoltNr};

// -- estimate --

// -- settings image and sequence dialogs --

// -- identity, texts, calibration and conversion --
TDecodingRules decoding(TLoggerType model, uint8_t firmware) {
    TDecodingRules r = BaseDecodingRules(model);
    switch (model) {
    case Moorlin3DNr:
        r.CalibLayout = TCalibLayout::Tilt3D;
        r.TiltXRangeRegister = 510;
        r.TiltYRangeRegister = 513;
        r.AngleSets = firmware < 4;
        r.Format = 5;
        r.Motion = TMotionKind::Tilt3D;
        break;
    case KvoPRNr:
        r.CalibLayout = TCalibLayout::TiltXY;
        r.Format = 6;
        r.Motion = TMotionKind::PitchRoll;
        break;
    case KvoCompassNr:
        r.CalibLayout = TCalibLayout::TiltXY;
        r.Format = 7;
        r.Motion = TMotionKind::Compass;
        break;
    case KvoLogicPRNr:
        r.CalibLayout = TCalibLayout::TiltXY;
        r.Format = 6;
        r.Motion = TMotionKind::PitchRoll;
        r.LogicChannels = TLogicChannels::StepAfterEachRecord;
        r.LogicLimitRegister = 334;
        r.RetrievalTable = TRetrievalTable::Logic;
        r.RecorderReportTable = TRetrievalTable::Logic;
        break;
    case KvoTiltNr:
        r.CalibLayout = TCalibLayout::AccelerationMagnetic;
        r.Format = 9;
        r.Motion = TMotionKind::Tilt;
        break;
    case KvoCompTiltNr:
        r.CalibLayout = TCalibLayout::AccelerationMagnetic;
        r.Format = 9;
        r.Motion = TMotionKind::CompassTilt;
        break;
    case KvoMagneticNr:
        r.CalibLayout = TCalibLayout::AccelerationMagnetic;
        r.Format = 9;
        r.Motion = TMotionKind::MagneticTilt;
        r.BinTempCorrection = TBinTempCorrection::ByRecorder;
        r.SignedMagneticAxes = firmware > 4;
        r.RecorderFieldReference = true;
        r.OldIdLayout = firmware < 5;
        break;
    case KvoOrsoltNr:
        r.CalibLayout = TCalibLayout::AccelerationMagnetic;
        r.OrsoltSets = true;
        r.Format = 9;
        r.Motion = TMotionKind::MagneticTilt;
        r.BinTempCorrection = TBinTempCorrection::Always;
        r.SignedMagneticAxes = true;
        break;
    default:
        break;
    }
    return r;
}

} // namespace

const TFamily& TiltCompassFamily() {
    static const TFamily family = [] {
        TFamily f;
        f.Name = "TiltCompass";
        f.Models = models;
        // -- estimate --

        // -- settings image and sequence dialogs --

        // -- identity, texts, calibration and conversion --
        f.Decoding = decoding;

        return f;
    }();
    return family;
}
