#pragma once
// The base of every "Set New Measurement Sequence" dialog, as logic: the start-time frame, the
// single/multi start mode, the default source, the template buttons and the run protocol. A
// dialog's logic derives from TNmsBase and overrides the slot operations, calling the inherited
// one first; its widget only copies controls to and from the value and shows itself.
#include "platform/DateTime.h"

#include <QString>
#include <cstdint>

// What the start-time frame (TDateTimeConfigFrame) holds: the date picker, the hour and minute spins.
struct TDateTimeConfigValue {
    TDateTime Date = 0; // whole days, never before EarliestDate()
    int Hour = 0;       // 0..23
    int Minute = 0;     // 0..59

    static TDateTime EarliestDate(); // 3 July 2001
    TDateTime GetStartDate() const { return Date; }
    TDateTime GetStartTime() const; // EncodeTime(hour, minute, 0, 0)
    TDateTime GetStartDateTime() const { return Date + GetStartTime(); }
    void SetStartDate(TDateTime Value);
    void SetStartTime(TDateTime Value); // hour and minute of its time of day
    void SetStartDateTime(TDateTime Value);
};

// What the position frame (TLatLongFrame) holds; non-negative degrees, no hemisphere.
struct TLatLongValue {
    int DLatD = 0, DLatM = 0, DLatS = 0; // 0..90, 0..60, 0..59
    int DLonD = 0, DLonM = 0, DLonS = 0; // 0..180, 0..60, 0..59

    double GetLatitude() const;
    double GetLongitude() const;
    // Each spin clamped to its range, as a spin edit keeps it.
    void Clamp();
};

// The dialog's slot operations in their order, and what the run protocol needs of a dialog.
class INmsForm {
public:
    virtual ~INmsForm() = default;
    virtual void SaveControls() = 0;
    virtual void RestoreControls() = 0;
    virtual void LoadFromNms() = 0;
    virtual void StoreToNms(uint8_t Value, TDateTime& StartDateTime) = 0;
    virtual void LoadTemplate(bool FromTemplate) = 0;
    virtual bool ValidateOk() = 0;
    virtual void CancelEdit() = 0;
    // The OK button's handler: ValidateOk, after the multiple dialogs took the order at OK.
    virtual bool OkBtnClick() { return ValidateOk(); }

    // Shows the dialog modally; true when it ended with OK (which validated).
    virtual bool ShowModalOk() = 0;
    virtual void DefaultBtnClick() = 0;
    virtual void SetFrameStartDateTime(TDateTime Value) = 0;
    virtual bool SaveAsTemplateChecked() const = 0;
};

// The last start, as the frame shows it (whole minutes), moved to the earliest start OK accepts plus
// a minute when it lies before that.
void EnsureFutureStartTime();

// "Use Default", "Use Recorder", "Use Sequence", "Use On-Line" for source 0..3.
QString DefaultButtonCaption(uint8_t Source);
// "--------", "MS-RID", "MS-MID", "MS-ONL" for source 0..3.
QString DefaultTemplateName(uint8_t Source);

// The base controls and operations.
class TNmsBase {
public:
    virtual ~TNmsBase() = default;

    // The run protocol every Execute uses: load, show (or fill unattended), store on OK and save
    // the template when asked, else CancelEdit. An unattended run validates as an OK would
    // (notices included) and a refusal ends it like a Cancel.
    static bool Run(INmsForm& Form, uint8_t Value, bool Unattended, TDateTime StartDateTime);

    TDateTimeConfigValue StartTimeConfigFrame;
    int ModeBox = 0; // 1: multi start mode
    bool SaveAsTemplateChk = false;
    QString DefaultBtnCaption = QStringLiteral("Use Default");
    uint8_t DefaultSource = 0;

    virtual void SaveControls();
    virtual void RestoreControls();
    virtual void LoadFromNms();
    virtual void StoreToNms(uint8_t Value, TDateTime& StartDateTime);
    virtual void LoadTemplate(bool FromTemplate);
    virtual bool ValidateOk();
    virtual void CancelEdit();
    virtual bool OkBtnClick() { return ValidateOk(); }

    void DefaultBtnClick();
    void PreviousBtnClick() { RestoreControls(); }
    // "Use Template": the selection dialog, then LoadTemplate(true). False when nothing was chosen
    // or the chosen name is not a plain file name (refused with a box, nothing read).
    bool TemplateBtnClick();

protected:
    TDateTime savedStartTime_ = 0;
};

// Adapts a dialog's logic to INmsForm for the run protocol; the widget supplies ShowModalOk and
// copies its controls around each operation.
template <class Logic> class TNmsFormAdapter : public INmsForm {
public:
    explicit TNmsFormAdapter(Logic& L) : logic_(L) {}
    void SaveControls() override { logic_.SaveControls(); }
    void RestoreControls() override { logic_.RestoreControls(); }
    void LoadFromNms() override { logic_.LoadFromNms(); }
    void StoreToNms(uint8_t Value, TDateTime& Start) override { logic_.StoreToNms(Value, Start); }
    void LoadTemplate(bool FromTemplate) override { logic_.LoadTemplate(FromTemplate); }
    bool ValidateOk() override { return logic_.ValidateOk(); }
    void CancelEdit() override { logic_.CancelEdit(); }
    bool OkBtnClick() override { return logic_.OkBtnClick(); }
    void DefaultBtnClick() override { logic_.DefaultBtnClick(); }
    void SetFrameStartDateTime(TDateTime Value) override {
        logic_.StartTimeConfigFrame.SetStartDateTime(Value);
    }
    bool SaveAsTemplateChecked() const override { return logic_.SaveAsTemplateChk; }

protected:
    Logic& logic_;
};
