#pragma once
// The retrieve options: how many bytes of recorder memory a retrieval downloads (the count the
// recorder reports as used, the user's own count, or the whole memory), and the rules of the
// dialog "Retrieve Data Options" that edits them, kept here as plain data so they can be checked
// without a window. The dialog itself is src/operations/ui/UplDef.h.
#include <QString>
#include <cstdint>
#include <memory>

// RetrieveUserDefined (the retrieval takes the count below) is the connect's (Connect.h), which
// clears it when it finds data of a sequence.

// The user's byte count is the recorder value's RetrieveUserByteCount; the main window sets it to
// the model's MemoryBytes at start-up and at every change of the recorder model.

inline constexpr int32_t RetrieveUserByteCountMax = 99999999;

// Which radio button is chosen.
enum class TRetrieveChoice { LastSaved, UserDefined, WholeMemory };

// What the dialog shows when it opens.
struct TRetrieveOptionsView {
    QString MNB;  // memory capacity in bytes
    QString MNM;  // memory capacity in measurements
    QString MNB2; // memory capacity in bytes (beside "The whole recorder memory: ")
    QString Sbyte; // the used byte count of the connection
    QString Smeas; // the estimate's measurement count
    int32_t UND = 0; // the spin edit, 0..RetrieveUserByteCountMax
    TRetrieveChoice Choice = TRetrieveChoice::LastSaved;
    bool UndEnabled = false;
    int32_t CapacityBytes = 0;
};

// The view from the program-wide settings, the connection and the estimate.
TRetrieveOptionsView RetrieveOptionsView();
// The spin edit is enabled only for the user-defined choice.
inline bool RetrieveSpinEnabled(TRetrieveChoice Choice) { return Choice == TRetrieveChoice::UserDefined; }
// Stores a confirmed choice: the user's count at most the capacity, the whole memory as the
// capacity; the last-saved choice keeps the user's count.
void ApplyRetrieveOptions(TRetrieveChoice Choice, int32_t SpinValue, int32_t CapacityBytes);

// Shows the dialog with View; on OK sets Choice and SpinValue and returns true.
class IRetrieveOptionsDialog {
public:
    virtual ~IRetrieveOptionsDialog() = default;
    virtual bool Execute(const TRetrieveOptionsView& View, TRetrieveChoice& Choice, int32_t& SpinValue) = 0;
};
void SetRetrieveOptionsDialog(std::shared_ptr<IRetrieveOptionsDialog> Dialog);
void ResetRetrieveOptionsDialog();

// Shows the dialog; on OK stores the choice and has the shell write the application settings.
// True when the user confirmed. Without a registered dialog: false, nothing changes.
bool EditRetrieveOptions();

// Every variable of this module back to its start value. For tests.
void ResetUplDef();
