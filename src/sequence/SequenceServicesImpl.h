#pragma once
// The sequence subsystem's answer to what the recorder logic asks of it: views of the
// program-wide sequence definition (sequence/NmsDefinition.h) instead of the values the
// interface's defaults keep. The program's entry function installs it; tests keep the null one
// unless they install it themselves.
#include "core/SequenceServices.h"

#include <functional>

class TSequenceServices : public ISequenceServices {
public:
    const TTwoIntervalDefinitions& TwoIntervalDefinitions() const override;
    // The battery and memory estimate (sequence/Estimate); the template description is the
    // registered template dialogs' (false without them).
    void EstimateNmsDuration(uint8_t Source) override;
    const TNmsEstimateParams& NmsEstimateParams() const override;
    bool AskTemplateDescription() override;

    const TSequenceDefinition& CurrentSequenceDefinition() const override;
    TGpsCodeFormat& GpsCodeFormat() override;
    TIntervalDefinition& GpsSiInterval() override;
    TGpsReceiveCodes& GpsReceiveCodes() override;
    std::array<TGpsReceiveCodes, 7>& MgpsReceiveCodes() override;
    std::array<uint16_t, 6>& FumaroTiltLimits() override;
    void SetTemplateIdentity(const QString& NmsTemplateName, bool MultiInterval,
                             const QString& TypeName) override;
    int32_t LogicLevelFactor() const override;
    // The forecast report of the defined sequence (sequence/EstimateReport).
    void CalcNmsBatteryUsage() override;
    // The start procedure behind its window (sequence/NMS).
    TStartSequenceResult StartNewMeasurementSequence() override;
    // The stand-alone flash erase's error report (sequence/StartReports): under the sequence
    // number after the connected recorder's current measurement (MidSequenceNumber + 1), as a
    // failed start's, never over the retrieved measurement's own .MDT.
    void WriteSnmsErrorReport(int Code, const QString& StateLine) override;
    // The dialog of a kind, through the runner the sequence dialogs register (false without).
    bool ExecuteNmsForm(int Kind, bool Multi, bool FromMenu) override;
    // The registered interval question (sequence/DefNMS2).
    bool AskIntervalMode() override;
    // TOnlineFactory.CreateOnline.
    std::unique_ptr<ILoggerSource> CreateOnline(uint8_t RecorderType) override;

private:
    // Rebuilt from the program-wide definition at each call (one recorder operation at a time).
    mutable TTwoIntervalDefinitions twoIntervals_;
    mutable TSequenceDefinition definition_;
};

// Registers the one TSequenceServices as SequenceServices().
void InstallSequenceServices();

// Runs the sequence dialog of a kind in single or multiple form; the widgets register it.
using TNmsFormRunner = std::function<bool(int Kind, bool Multi, bool FromMenu)>;
void SetNmsFormRunner(TNmsFormRunner Runner);
