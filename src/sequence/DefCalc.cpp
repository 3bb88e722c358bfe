/*
 * Works out what the battery-calculation dialog shows and what its OK changes, driven by the rules
 * each model's family supplies. CurrentDefCalcInput gathers the program's state, DefCalcView turns
 * it into panels and values, DefCalcApply turns the user's choice into a set of optional changes,
 * and ApplyDefCalcResult writes those that are filled. The two middle steps work from their
 * arguments and the model's rules and store nothing, so global state changes only at the last
 * step. Two further functions decide whether the menu item appears and in which mode it opens.
 */
#include "sequence/DefCalc.h"

#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/EstimateRecords.h"
#include "recorder/IdDecoding.h"
#include "recorder/MemoryImages.h"
#include "recorder/families/Family.h"
#include "sequence/CalcData.h"
#include "recorder/Recorder.h"
#include "core/LoggerType.h"
#include "sequence/EstimateReport.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

namespace {

TBattCalcRules rulesOf(TLoggerType m) {
    return FamilyOf(m).BattCalc(m);
}

bool contains(std::span<const uint8_t> levels, uint8_t firmware) {
    return std::find(levels.begin(), levels.end(), firmware) != levels.end();
}

} // namespace

QStringList DefCalcMemoryItems(TLoggerType Model, bool TempOnly) {
    QStringList items;
    for (const TBattCalcMemoryItem& item : BattCalcMemoryList(Model).Items)
        items << BattCalcItemText(item, TempOnly);
    return items;
}

TDefCalcView DefCalcView(const TDefCalcInput& In) {
    TDefCalcView v;
    const TLoggerType m = In.Model;
    const TBattCalcRules rules = rulesOf(m);
    // 1. The temperature-only panel.
    v.TempOnlyPanel = In.Edition != 3 && !In.Reduced &&
                      (rules.TempOnlyPanel == TTempOnlyPanel::Always ||
                       (rules.TempOnlyPanel == TTempOnlyPanel::ByVariant && LoggerHasTVariant[m]));
    v.TempOnlyVisible = true;
    v.TempOnlyEnabled = true;
    // Set even when the box ends up hidden, because the item texts below are built from it.
    v.TempOnlyChecked = In.TemplateTVariant || In.IsTVariant;
    v.Logic = In.DeckPercent;
    v.Gps = In.GpsCount;

    if (In.Reduced) {
        // 2. Only the model's figure.
        v.GroupPanel = true;
        // Reduced mode has just two outcomes: a model whose figure is not the GPS count gets the
        // time on deck. DefCalcApply splits the same way.
        if (rules.Figure == TBattCalcFigure::GpsCount)
            v.GpsVisible = true;
        else
            v.LogicVisible = true;
        return v;
    }

    // 3. The full dialog.
    v.MemoryPanel = true;
    if (rules.Figure == TBattCalcFigure::GpsCount) {
        v.GroupPanel = v.GpsVisible = true;
    } else if (rules.Figure == TBattCalcFigure::DeckPercent) {
        v.GroupPanel = v.LogicVisible = true;
    }

    // 4. The memory list and the model's extras.
    const TBattCalcMemoryList list = rules.Memory;
    v.Items = DefCalcMemoryItems(m, v.TempOnlyChecked);
    const int count = static_cast<int>(list.Items.size());
    if (count > 0) {
        int index = In.MemoryIndex;
        // With three items, an earlier choice of 5 or of -1 selects the default item, while 2 is
        // kept unless the list insists on its default.
        if (index < 0 || index >= count || list.AlwaysDefault)
            index = list.DefaultItem;
        v.ItemIndex = index;
    }
    if (rules.BurstFirmware != 0) {
        v.BurstVisible = v.BurstEnabled = true;
        v.BurstChecked = In.Firmware >= rules.BurstFirmware;
    }
    // Reuses the burst box under another caption, so it must follow the burst block, whose check
    // mark it replaces. It doesn't make the box visible itself.
    if (rules.HighResType) {
        v.BurstCaption = QStringLiteral("High Res type");
        v.BurstChecked = In.Type0Burst;
        v.TempOnlyEnabled = v.TempOnlyVisible = false;
    }
    if (rules.TempOnlyHidden)
        v.TempOnlyVisible = false;
    if (rules.CtVariant != 0) {
        v.GroupPanel = true;
        if (rules.CtBox) {
            v.CtVisible = true;
            v.CtChecked = In.ConnectedTVariant && In.VariantIndex == rules.CtVariant;
        }
    }
    return v;
}

TDefCalcResult DefCalcApply(const TDefCalcInput& In, const TDefCalcView& View, const TDefCalcChoice& Choice) {
    TDefCalcResult r;
    const TBattCalcRules rules = rulesOf(In.Model);
    // Clamped before narrowing: 300 becomes 100, where a bare cast to eight bits would give 44.
    const auto logic = static_cast<uint8_t>(std::clamp(Choice.Logic, 0, 100));
    const auto gps = static_cast<uint16_t>(std::clamp(Choice.Gps, 0, 9999));
    if (In.Reduced) {
        if (rules.Figure == TBattCalcFigure::GpsCount)
            r.GpsCount = gps;
        else
            r.DeckPercent = logic;
        return r;
    }

    if (rules.Figure == TBattCalcFigure::GpsCount)
        r.GpsCount = gps;
    if (rules.Figure == TBattCalcFigure::DeckPercent)
        r.DeckPercent = logic;
    const TBattCalcMemoryList list = rules.Memory;
    const int count = static_cast<int>(list.Items.size());
    // An index outside the list becomes item 0, not the list's default. With an empty list the
    // item is 0 too, and the size 0 below leaves the bytes to ApplyDefCalcResult.
    const int item = Choice.Item >= 0 && Choice.Item < count ? Choice.Item : 0;
    r.MemoryIndex = item;
    r.MemorySize = count > 0 ? list.Items[static_cast<std::size_t>(item)].Bytes : 0;
    if (count > 0 && list.Items[static_cast<std::size_t>(item)].Firmware != 0)
        r.Firmware = list.Items[static_cast<std::size_t>(item)].Firmware;
    // Comes after the item's firmware and overrides it: on a model with a burst level the box
    // decides.
    if (rules.BurstFirmware != 0)
        r.Firmware = Choice.Burst ? rules.BurstFirmware : rules.NoBurstFirmware;
    if (rules.HighResType)
        r.Type0Burst = Choice.Burst;
    if (rules.CtVariant != 0) {
        r.ConnectedTVariant = Choice.Ct;
        r.VariantIndex = Choice.Ct ? rules.CtVariant : 0;
    }
    // VariantIndex can be written by the CT block, by this one and by the temperature-only block.
    // The last writer wins, so their order is part of the result.
    if (rules.VariantByItem) {
        if (item == 0)
            r.VariantIndex = 1;
        else
            r.VariantIndex = In.Edition == 3 ? 1 : 0;
    }
    if (rules.FirstItemOldLayout)
        r.OldLayout19 = item == 0;

    if (View.TempOnlyPanel) {
        bool tempOnly = Choice.TempOnly;
        // Tests the firmware the recorder will have after OK: the level chosen above, or the
        // present one if nothing changes it. A listed level forces temperature only, whatever the
        // box says.
        const uint8_t fw = r.Firmware.value_or(In.Firmware);
        if (contains(rules.TempOnlyFirmware, fw))
            tempOnly = true;
        r.TemplateTVariant = tempOnly;
        // An unticked box leaves the variant the blocks above gave, if they gave one.
        if (tempOnly)
            r.VariantIndex = 1;
    }
    return r;
}

TDefCalcInput CurrentDefCalcInput(bool Reduced) {
    TDefCalcInput in;
    in.Edition = EditionIndex;
    in.Reduced = Reduced;
    in.VariantIndex = CurrentRecorder().VariantIndex;
    in.Type0Burst = CurrentRecorder().Type0BurstFirmware;
    in.DeckPercent = EstimateResults().NmsCalcData.DeckPercent;
    in.GpsCount = EstimateResults().NmsCalcData.GpsCount;
    if (CurrentLogger) {
        in.Model = CurrentLogger->GetLoggerType();
        in.Firmware = CurrentLogger->Firmware;
        in.TemplateTVariant = CurrentLogger->TemplateTVariant;
        in.IsTVariant = CurrentLogger->IsTVariant();
        in.ConnectedTVariant = CurrentLogger->ConnectedTVariant;
        // The choice belongs to the model it was made for.
        CurrentBattCalcMemorySize();
    }
    // Must be read after the reset above, or the index of another model's list would get through.
    in.MemoryIndex = BattCalcMemoryIndex;
    return in;
}

// Writes only the filled fields. The recorder's own fields are skipped when none is connected; the
// figures, the variant and the memory choice are stored either way.
void ApplyDefCalcResult(const TDefCalcResult& r) {
    if (r.DeckPercent)
        EstimateResults().NmsCalcData.DeckPercent = *r.DeckPercent;
    if (r.GpsCount)
        EstimateResults().NmsCalcData.GpsCount = *r.GpsCount;
    if (CurrentLogger) {
        if (r.Firmware)
            CurrentLogger->Firmware = *r.Firmware;
        if (r.ConnectedTVariant)
            CurrentLogger->ConnectedTVariant = *r.ConnectedTVariant;
        if (r.TemplateTVariant)
            CurrentLogger->TemplateTVariant = *r.TemplateTVariant;
    }
    if (r.Type0Burst)
        CurrentRecorder().Type0BurstFirmware = *r.Type0Burst;
    if (r.VariantIndex)
        CurrentRecorder().VariantIndex = *r.VariantIndex;
    if (r.OldLayout19) {
        // The flag is stored only if this model has a slot among the old layouts.
        if (const auto i = OldRidLayoutIndex(KvoMagneticNr))
            CurrentRecorder().OldRidLayoutFlags[static_cast<std::size_t>(*i)] = *r.OldLayout19;
    }
    if (r.MemoryIndex) {
        // After the firmware change: the model's own size may follow the firmware.
        const int32_t bytes = r.MemorySize && *r.MemorySize != 0 ? *r.MemorySize : GetMemoryCapacityBytes();
        SetBattCalcMemoryChoice(*r.MemoryIndex, bytes);
    }
}

bool BattCalcItemVisible(TLoggerType Model, bool RecorderOnline, int Edition, uint8_t Firmware) {
    const TBattCalcRules rules = rulesOf(Model);
    // Checked first, so a listed firmware hides the item in edition 3 even where the menu rule is
    // Always.
    if (Edition == 3 && contains(rules.MenuHiddenInEdition3, Firmware))
        return false;
    return rules.Menu == TBattCalcMenu::Always || (!RecorderOnline && rules.Menu == TBattCalcMenu::Offline);
}

// Returns true for the reduced dialog, false for the full one and nothing when it should not open.
// The full dialog needs NoRecorder set and none online; a model with its own figure gets the
// reduced one in the other cases, and a model without a figure gets nothing there.
std::optional<bool> BattCalcReducedMode(TLoggerType Model, bool RecorderOnline, bool NoRecorder) {
    // The GPS and logic models have a figure of their own.
    const bool ownFigure = rulesOf(Model).Figure != TBattCalcFigure::None;
    if (RecorderOnline && ownFigure)
        return true;
    if (NoRecorder && !RecorderOnline)
        return false;
    if (!NoRecorder && !RecorderOnline && ownFigure)
        return true;
    return std::nullopt;
}
