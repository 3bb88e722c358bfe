#pragma once
// The rules of the dialog "Magnetic field definition" (models 18, 19 and 20): deployment and
// retrieval time, latitude and field vector, from which OK derives the normal gravity and the
// field at deployment and their change per second for the magnetic conversion.
#include "conversion/ReconvertBlocks.h"
#include "platform/DateTime.h"
#include "platform/Extended.h"

#include <QString>
#include <cstdint>
#include <optional>

// What the user entered last, kept for the next opening (the conversion reads only the
// derived values in MotionSettings). Latitudes by magnitude: only sin² of them is used.
struct TMagneticFieldDefinition {
    TDateTime Deployment = 0;
    TDateTime Retrieval = 0;
    Extended DeploymentLatitude = 0;
    Extended RetrievalLatitude = 0;
    int32_t DeploymentField = 52379; // nT, 20000..70000
    int32_t RetrievalField = 52379;
};
extern TMagneticFieldDefinition MagneticFieldDefinition;
void ResetMagneticFieldDefinition();

// Degrees, minutes and seconds of a latitude: round(|latitude| × 3600) seconds split, so every
// D/M/S shown comes back as it was.
struct TDms {
    int32_t Degrees = 0;
    int32_t Minutes = 0;
    int32_t Seconds = 0;
};
TDms LatitudeToDms(Extended Latitude);
Extended DmsToLatitude(const TDms& Dms);

// 9.7803267714 × (1 + 0.00193185138639 sin²φ) / √(1 − 0.00669437999013 sin²φ), m/s².
Extended NormalGravity(Extended LatitudeDegrees);
// (To − From) / (ToSeconds − FromSeconds); 0 when the times are equal.
Extended ChangePerSecond(Extended From, Extended To, Extended FromSeconds, Extended ToSeconds);

inline constexpr int32_t FieldVectorMin = 20000;
inline constexpr int32_t FieldVectorMax = 70000;
inline constexpr int32_t FieldReferenceMin = 20000;
inline constexpr int32_t FieldReferenceMax = 65535;

struct TMagneticFieldContext {
    int32_t Model = 0;
    bool MagTempFlag = false; // set by the recorder operations for model 19
    int32_t RecorderReference = 0;
};
TMagneticFieldContext CurrentMagneticFieldContext();

struct TMagneticFieldState {
    bool LocationVisible = true; // "Deployment", "Retrieval" and the position box
    bool MagneticVisible = true; // "Magnetic filed"
    QString PositionCaption;
    bool UsePosition = false;
    TDateTime DDate = 0; // date part
    int32_t DH = 0, DM = 0;
    TDms DLat;
    int32_t DHVL = 52379;
    TDateTime RDate = 0;
    int32_t RH = 0, RM = 0;
    TDms RLat;
    int32_t RHVL = 52379;
    bool TcorrMagVisible = false;
    bool TcorrMag = false;
    QString RecorderText; // "Recorder value:" + the recorder's reference
    bool UserOn = false;
    int32_t MagReference = 52379;
};

// Nothing for a model other than 18, 19 and 20: the dialog is not shown.
std::optional<TMagneticFieldState> LoadMagneticFieldDefinition(const TMagneticFieldContext& Context);
void StoreMagneticFieldDefinition(const TMagneticFieldState& State, const TMagneticFieldContext& Context);

using IMagneticFieldDialog = IDefinitionDialog<TMagneticFieldState>;
void SetMagneticFieldDialog(std::shared_ptr<IMagneticFieldDialog> Dialog);
bool EditMagneticFieldDefinition();
