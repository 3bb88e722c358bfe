#pragma once
// "Set Sequence Number and battery life" before a backup restore: the sequence number the
// recorder continues from and its battery, applied to SettingsImage with the registers of a
// freshly initialised recorder. The logic models 9, 10 and 14 may also take a new pressure-limit
// reference. The dialog (ui/DefSeqNrForm) registers itself; a worker reaches it by a blocking
// queued call.
#include "platform/DateTime.h"

#include <QString>
#include <cstdint>
#include <functional>

struct TDefSeqNrValues {
    uint16_t SeqNr = 0;        // Snr, 0..9999
    int BatteryPercent = 100;  // Bl, 1..100
    bool OffersPLimit = false; // ChangePLRef shown and enabled (models 9, 10, 14)
    bool ChangePLRef = false;
    uint16_t PLimit = 500; // 0..4095
};

// The dialog's start values from SettingsImage and the current model.
TDefSeqNrValues DefSeqNrStart();
// "Seq. number from RBD file: " + the image's sequence number.
QString DefSeqNrRbdText(uint16_t SeqNr);
// Applies the confirmed values to SettingsImage with Now's date and time.
void ApplyBackupSeqNrAndBattery(const TDefSeqNrValues& Values, TDateTime Now);

// The dialog: true on OK with the values edited in place.
using TDefSeqNrDialog = std::function<bool(TDefSeqNrValues& Values)>;
void SetDefSeqNrDialog(TDefSeqNrDialog Dialog);
void ResetDefSeqNrDialog();
// Shows the dialog (on the GUI thread, from any thread) and applies it; false on Cancel or
// without a dialog, SettingsImage then unchanged.
bool SetBackupSeqNrAndBattery();
