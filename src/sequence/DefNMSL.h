#pragma once
// The logic-level sequence dialogs (models 9, 10, 14): the interval definition plus the choice
// between the factory logic level and a level of the user's.
#include "sequence/DefDMN.h"
#include "sequence/NmsBase.h"

#include <array>

// The logic-level controls both dialogs share.
struct TLogicLevelControls {
    bool ChangeLevel = false;
    int LevelSpin = 10; // dm, 0..999
    int FP = 0;         // lower end of the pressure calibration, dm
    uint16_t FactoryLevel = 0;
    QString FPLabel;
    QString FactoryLabel;
    bool LevelBoxVisible = false;
    bool FactoryLabelVisible = true;

    void Load();
    void ChangeLevelClick();
    void Store() const;
};

// The factory logic level: FP + |Offset - R| x Divisor div 100, in 16 bits, R the model's factory
// register pair of the ID image (high byte first; 0 for other models).
uint16_t FactoryLogicLevel(int FP, int Offset, int R, int Divisor);
// R of the current model from RidImage.
int FactoryLogicRegister();

class TDefNMSL : public TNmsBase {
public:
    int HSpin = 0, MSpin = 0, SSpin = 0;
    TLogicLevelControls Level;

    void SaveControls() override;
    void RestoreControls() override;
    void LoadFromNms() override;
    void StoreToNms(uint8_t Value, TDateTime& StartDateTime) override;
    void LoadTemplate(bool FromTemplate) override;
    bool ValidateOk() override;

private:
    std::array<int, 3> saved_{};
};

// The multiple dialog: the plain multiple dialog's rows and order (model 31's columns never
// apply to these models) plus the logic level.
class TDefDNMSL : public TDefDMN {
public:
    TLogicLevelControls Level;

    void LoadFromNms() override;
    void StoreToNms(uint8_t Value, TDateTime& StartDateTime) override;
};
