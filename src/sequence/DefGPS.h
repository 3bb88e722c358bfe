#pragma once
// The GPS recorder's (model 7) single-interval sequence dialog, and the STDI rules both GPS
// dialogs share.
#include "sequence/NmsBase.h"
#include "sequence/NmsDefinition.h"

#include <QStringList>
#include <array>
#include <cstdint>

// The STDI length in whole minutes: s x n div 60 with seconds, else (h x 60 + m) x n.
int64_t StdiMinutes(int h, int m, int s, int n);

// Whether an STDI of T minutes run "Always" fits an interval of H hours and M minutes, and the
// correction it needs.
struct TStdiFit {
    int64_t CH = 0;
    int64_t CM = 0;
    bool TooBig = false;
    bool Mismatch = false;
};
TStdiFit FitStdi(int H, int M, int64_t T);

// The GPS choices, the STDI and the receive-code format the two dialogs share.
struct TGpsCommonControls {
    int RbGood = 0; // 0..2
    int SIHSpin = 0, SIMSpin = 0, SISSpin = 0, SINSpin = 1;
    int Tmode = 0; // 0..3
    int NS = 0;    // "S", "N"
    int EW = 1;    // "W", "E"
    int BK = 60;   // 0..90
    int LK = 20;   // 0..180

    void LoadFormat(const TGpsCodeFormat& F);
    void StoreFormat(TGpsCodeFormat& F) const;
    void Clamp();
};

// A correction value in its 16-bit field (held at the field's largest value).
uint16_t Word16(int64_t Value);

class TDefGPS : public TNmsBase {
public:
    int HSpin = 0, MSpin = 0, SSpin = 0;
    int GSpin = 0; // 0..255
    bool CbGPSPry = true;
    int RbAG = 0; // 0..2
    int RGSI = 0; // 0..2
    TGpsCommonControls Gps;

    void SaveControls() override;
    void RestoreControls() override;
    void LoadFromNms() override;
    void StoreToNms(uint8_t Value, TDateTime& StartDateTime) override;
    void LoadTemplate(bool FromTemplate) override;
    bool ValidateOk() override;

    void ClampChoices();

private:
    struct TSaved {
        int H, M, S, G, AG, SI;
        bool P;
        TGpsCommonControls Gps;
    } saved_{};
    // What the last validation read, and its correction.
    std::array<int, 4> read_{};     // H, M, S, G
    std::array<int, 4> readStdi_{}; // h, m, s, n
    bool validated_ = false;
    int64_t ch_ = 0, cm_ = 0;
};
