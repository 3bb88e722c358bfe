/*
 * Holds the logic the sequence dialogs share. Run drives a dialog from loading to storing:
 * LoadFromNms copies the shared definition into the start-time frame and mode box, StoreToNms
 * writes them back, and a template is saved on request. The template buttons set or choose a name
 * in NmsDefinition() and then have ReadNmsIni read that file, so the name has to be in place
 * before LoadTemplate runs. Start times are TDateTime days with the time of day as the fraction,
 * cut to whole minutes by the frame.
 */
#include "sequence/NmsBase.h"

#include "core/CurrentLogger.h"
#include "recorder/IdDecoding.h"
#include "recorder/SequenceTexts.h"
#include "core/VornMessage.h"
#include "sequence/NMSUtil.h"
#include "sequence/NmsDefinition.h"
#include "sequence/TemplateList.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double oneMinute = 1.0 / 1440.0;

void showFileError(const QString& Caption, const QString& Text) {
    VornMessageBox(Text, Caption, MB_OK | MB_ICONERROR);
}

} // namespace

TDateTime TDateTimeConfigValue::EarliestDate() {
    return EncodeDate(2001, 7, 3);
}

TDateTime TDateTimeConfigValue::GetStartTime() const {
    return EncodeTime(Hour, Minute, 0, 0);
}

void TDateTimeConfigValue::SetStartDate(TDateTime Value) {
    // The time of day is dropped, and a date before 3 July 2001 becomes that date.
    Date = std::max(std::floor(Value), EarliestDate());
}

void TDateTimeConfigValue::SetStartTime(TDateTime Value) {
    int h = 0, n = 0, s = 0, ms = 0;
    DecodeTime(Value, h, n, s, ms);
    // Seconds and milliseconds are dropped, not rounded: 10:15:59 becomes 10:15.
    Hour = std::clamp(h, 0, 23);
    Minute = std::clamp(n, 0, 59);
}

void TDateTimeConfigValue::SetStartDateTime(TDateTime Value) {
    SetStartDate(Value);
    SetStartTime(Value);
}

double TLatLongValue::GetLatitude() const {
    // 52 degrees, 30 minutes and 36 seconds give 52 + 0.5 + 0.01 = 52.51.
    return DLatD + DLatM / 60.0 + DLatS / 3600.0;
}

double TLatLongValue::GetLongitude() const {
    return DLonD + DLonM / 60.0 + DLonS / 3600.0;
}

void TLatLongValue::Clamp() {
    DLatD = std::clamp(DLatD, 0, 90);
    DLatM = std::clamp(DLatM, 0, 60);
    DLatS = std::clamp(DLatS, 0, 59);
    DLonD = std::clamp(DLonD, 0, 180);
    DLonM = std::clamp(DLonM, 0, 60);
    DLonS = std::clamp(DLonS, 0, 59);
}

void EnsureFutureStartTime() {
    // The frame shows whole minutes and OK refuses a start before EarliestStart(); a proposal a
    // minute beyond it still passes when OK comes within the next minute.
    const TDateTime proposal = TNMSUtil::EarliestStart() + oneMinute;
    const TDateTime last = NmsDefinition().NmsLastStartDate + NmsDefinition().NmsLastStartTime;
    // Both sides are whole minutes. The 1e-6 keeps a sum that lies a hair below its minute from
    // being floored to the one before. At 10:00:30 the earliest start is 10:04 and the proposal
    // 10:05, so a last start of 10:05 stays and 10:04 is replaced.
    if (std::floor(last * 1440.0 + 1e-6) >= std::llround(proposal * 1440.0))
        return;
    NmsDefinition().NmsLastStartDate = std::floor(proposal);
    NmsDefinition().NmsLastStartTime = proposal - NmsDefinition().NmsLastStartDate;
}

QString DefaultButtonCaption(uint8_t Source) {
    switch (Source) {
    case 1:
        return QStringLiteral("Use Recorder");
    case 2:
        return QStringLiteral("Use Sequence");
    case 3:
        return QStringLiteral("Use On-Line");
    default:
        return QStringLiteral("Use Default");
    }
}

QString DefaultTemplateName(uint8_t Source) {
    // The names for 1 to 3 match the fixed files of NmsTemplateFileName, so reading them as named
    // templates opens what WriteNmsIni wrote for those kinds.
    switch (Source) {
    case 1:
        return QStringLiteral("MS-RID");
    case 2:
        return QStringLiteral("MS-MID");
    case 3:
        return QStringLiteral("MS-ONL");
    default:
        return QStringLiteral("--------");
    }
}

bool TNmsBase::Run(INmsForm& Form, uint8_t Value, bool Unattended, TDateTime StartDateTime) {
    Form.LoadFromNms();
    bool ok = false;
    if (Unattended) {
        // The default template brings its own start time into the frame, so the requested start
        // must be set after it.
        Form.DefaultBtnClick();
        Form.SetFrameStartDateTime(StartDateTime);
        ok = Form.OkBtnClick();
    } else {
        Form.SaveControls();
        ok = Form.ShowModalOk();
    }
    if (!ok) {
        Form.CancelEdit();
        return false;
    }
    TDateTime start = StartDateTime;
    // StoreToNms replaces start with the frame's value, corrected if too early, and the template
    // below is written with that one.
    Form.StoreToNms(Value, start);
    if (Form.SaveAsTemplateChecked() && MakeMstIdentifier()) {
        QString error;
        // A template that cannot be written is reported but does not undo the run: the settings
        // are already stored, so the result stays true.
        if (!WriteNmsIni(NmsKindNamed, start, &error))
            showFileError(QStringLiteral("Save NMS as Template"), error);
        else if (!WriteTemplateList(true, nullptr, &error))
            showFileError(QStringLiteral("Save NMS as Template"), error);
    }
    return true;
}

void TNmsBase::SaveControls() {
    // Keeps the time of day alone; RestoreControls leaves the date as it is.
    savedStartTime_ = StartTimeConfigFrame.GetStartTime();
}

void TNmsBase::RestoreControls() {
    StartTimeConfigFrame.SetStartTime(savedStartTime_);
}

void TNmsBase::LoadFromNms() {
    // Must come first, as the frame is filled below from the last start this may move.
    EnsureFutureStartTime();
    SaveAsTemplateChk = false;
    DefaultSource = GetRecorderDataSource();
    DefaultBtnCaption = DefaultButtonCaption(DefaultSource);
    StartTimeConfigFrame.SetStartDateTime(NmsDefinition().NmsLastStartDate +
                                          NmsDefinition().NmsLastStartTime);
    ModeBox = NmsDefinition().MultiStartMode ? 1 : 0;
}

void TNmsBase::StoreToNms(uint8_t, TDateTime& StartDateTime) {
    NmsDefinition().MultiStartMode = ModeBox == 1;
    StartDateTime = StartTimeConfigFrame.GetStartDateTime();
    // May move the start, so it has to run before the split into whole days and day fraction:
    // 45000.25 is stored as 45000 and 0.25.
    TNMSUtil::CheckStartTime(StartDateTime);
    NmsDefinition().NmsStartDate = std::floor(StartDateTime);
    NmsDefinition().NmsStartTime = StartDateTime - NmsDefinition().NmsStartDate;
}

void TNmsBase::LoadTemplate(bool) {
    // Taken before the template overwrites the frame, so that PreviousBtnClick can bring the old
    // time back.
    SaveControls();
    TDateTime start = 0;
    QString error;
    // What was read stands even when the file could not be saved back.
    if (!ReadNmsIni(start, &error))
        showFileError(QStringLiteral("Sequence template"), error);
    StartTimeConfigFrame.SetStartDateTime(start);
}

bool TNmsBase::ValidateOk() {
    // The limit holds for recorders with feature A but not B, and a delay of exactly 45 days is
    // already refused. Without a current recorder nothing is checked.
    if (CurrentLogger && CurrentLogger->HasFirmwareFeatureA() && !CurrentLogger->HasFirmwareFeatureB() &&
        StartTimeConfigFrame.GetStartDateTime() - Now() >= 45.0) {
        VornMessageBox(QStringLiteral("The maximum start delay for this recorder is 45 days"),
                       QStringLiteral("Invalid Start Date"), MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

void TNmsBase::CancelEdit() {}

void TNmsBase::DefaultBtnClick() {
    NmsDefinition().NmsTemplateName = DefaultTemplateName(DefaultSource);
    LoadTemplate(false);
}

bool TNmsBase::TemplateBtnClick() {
    if (!TemplateDialogs().SelectTemplate())
        return false;
    // The name becomes part of a file path in NmsTemplateFileName, so it is checked before
    // LoadTemplate opens anything.
    if (!IsPlainTemplateName(NmsDefinition().NmsTemplateName)) {
        VornMessageBox(QStringLiteral("Invalid template name: ") + NmsDefinition().NmsTemplateName,
                       QStringLiteral("Select Template"), MB_OK | MB_ICONERROR);
        return false;
    }
    LoadTemplate(true);
    return true;
}
