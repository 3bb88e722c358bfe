#include "sequence/DefCalc.h"

#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/EstimateRecords.h"
#include "core/GlobalVariables.h"
#include "core/IdDecoding.h"
#include "recorder/MemoryImages.h"
#include "sequence/CalcData.h"

#include <algorithm>

namespace {

bool isModel(TLoggerType m, std::initializer_list<int> models) {
    return std::find(models.begin(), models.end(), static_cast<int>(m)) != models.end();
}

bool gpsOrLogic(TLoggerType m) {
    return isModel(m, {7, 9, 10, 14});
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
    // 1. The temperature-only panel: models with that variant (not 6 or 25), and 0 and 17 for
    // their burst box.
    v.TempOnlyPanel = In.Edition != 3 && !In.Reduced && m != MoorlinCTDnr &&
                      (isModel(m, {0, 17}) || (LoggerHasTVariant[m] && m != KvoCTDNr));
    v.TempOnlyVisible = true;
    v.TempOnlyEnabled = true;
    v.TempOnlyChecked = In.TemplateTVariant || In.IsTVariant;
    v.Logic = In.DeckPercent;
    v.Gps = In.GpsCount;

    if (In.Reduced) {
        // 2. Only the model's figure.
        v.GroupPanel = true;
        if (m == KvoGPSNr)
            v.GpsVisible = true;
        else
            v.LogicVisible = true;
        return v;
    }

    // 3. The full dialog.
    v.MemoryPanel = true;
    if (m == KvoGPSNr) {
        v.GroupPanel = v.GpsVisible = true;
    } else if (isModel(m, {9, 10, 14})) {
        v.GroupPanel = v.LogicVisible = true;
    }

    // 4. The memory list and the model's extras.
    const TBattCalcMemoryList list = BattCalcMemoryList(m);
    v.Items = DefCalcMemoryItems(m, v.TempOnlyChecked);
    const int count = static_cast<int>(list.Items.size());
    if (count > 0) {
        int index = In.MemoryIndex;
        if (index < 0 || index >= count || list.AlwaysDefault)
            index = list.DefaultItem;
        v.ItemIndex = index;
    }
    switch (m) {
    case MoorlinMiniNr:
        v.BurstVisible = v.BurstEnabled = true;
        v.BurstCaption = QStringLiteral("High Res type");
        v.BurstChecked = In.Type0Burst;
        v.TempOnlyEnabled = v.TempOnlyVisible = false;
        break;
    case KvoPelorNr:
        v.BurstVisible = v.BurstEnabled = true;
        v.BurstChecked = In.Firmware > 13;
        break;
    case KvoCTDNr:
        v.GroupPanel = v.CtVisible = true;
        v.CtChecked = In.ConnectedTVariant && In.VariantIndex == 3;
        break;
    case KvoLogicCTDNr:
        v.GroupPanel = true;
        break;
    case KvoTiltNr:
        v.BurstVisible = v.BurstEnabled = true;
        v.BurstChecked = In.Firmware > 4;
        v.TempOnlyVisible = false;
        break;
    case MoorlinCTDnr:
        v.GroupPanel = v.CtVisible = true;
        v.CtChecked = In.ConnectedTVariant && In.VariantIndex == 4;
        break;
    default:
        break;
    }
    return v;
}

TDefCalcResult DefCalcApply(const TDefCalcInput& In, const TDefCalcView& View, const TDefCalcChoice& Choice) {
    TDefCalcResult r;
    const TLoggerType m = In.Model;
    const auto logic = static_cast<uint8_t>(std::clamp(Choice.Logic, 0, 100));
    const auto gps = static_cast<uint16_t>(std::clamp(Choice.Gps, 0, 9999));
    if (In.Reduced) {
        if (m == KvoGPSNr)
            r.GpsCount = gps;
        else
            r.DeckPercent = logic;
        return r;
    }

    if (m == KvoGPSNr)
        r.GpsCount = gps;
    if (isModel(m, {9, 10, 14}))
        r.DeckPercent = logic;
    const TBattCalcMemoryList list = BattCalcMemoryList(m);
    const int count = static_cast<int>(list.Items.size());
    const int item = Choice.Item >= 0 && Choice.Item < count ? Choice.Item : 0;
    r.MemoryIndex = item;
    r.MemorySize = count > 0 ? list.Items[static_cast<std::size_t>(item)].Bytes : 0;
    if (count > 0 && list.Items[static_cast<std::size_t>(item)].Firmware != 0)
        r.Firmware = list.Items[static_cast<std::size_t>(item)].Firmware;
    switch (m) {
    case MoorlinMiniNr:
        r.Type0Burst = Choice.Burst;
        r.Firmware = Choice.Burst ? 22 : 17;
        break;
    case KvoPelorNr:
        r.Firmware = Choice.Burst ? 14 : 12;
        break;
    case KvoCTDNr:
    case KvoLogicCTDNr:
        r.ConnectedTVariant = Choice.Ct;
        r.VariantIndex = Choice.Ct ? 3 : 0;
        break;
    case MoorlinCTDnr:
        r.ConnectedTVariant = Choice.Ct;
        r.VariantIndex = Choice.Ct ? 4 : 0;
        break;
    case KvoVeskNr:
        if (item == 0)
            r.VariantIndex = 1;
        else
            r.VariantIndex = In.Edition == 3 ? 1 : 0;
        break;
    case KvoTiltNr:
        r.Firmware = Choice.Burst ? 5 : 4;
        break;
    case KvoMagneticNr:
        r.OldLayout19 = item == 0;
        break;
    default:
        break;
    }

    if (View.TempOnlyPanel) {
        bool tempOnly = Choice.TempOnly;
        const uint8_t fw = r.Firmware.value_or(In.Firmware);
        // Those firmware levels of model 16 exist only as the temperature recorder.
        if (m == KvoVeskNr && (fw == 5 || fw == 7 || fw == 10))
            tempOnly = true;
        r.TemplateTVariant = tempOnly;
        if (tempOnly)
            r.VariantIndex = 1;
    }
    return r;
}

TDefCalcInput CurrentDefCalcInput(bool Reduced) {
    TDefCalcInput in;
    in.Edition = EditionIndex;
    in.Reduced = Reduced;
    in.VariantIndex = VariantIndex;
    in.Type0Burst = Type0BurstFirmware;
    in.DeckPercent = NmsCalcData.DeckPercent;
    in.GpsCount = NmsCalcData.GpsCount;
    if (CurrentLogger) {
        in.Model = CurrentLogger->GetLoggerType();
        in.Firmware = CurrentLogger->Firmware;
        in.TemplateTVariant = CurrentLogger->TemplateTVariant;
        in.IsTVariant = CurrentLogger->IsTVariant();
        in.ConnectedTVariant = CurrentLogger->ConnectedTVariant;
        // The choice belongs to the model it was made for.
        CurrentBattCalcMemorySize();
    }
    in.MemoryIndex = BattCalcMemoryIndex;
    return in;
}

void ApplyDefCalcResult(const TDefCalcResult& r) {
    if (r.DeckPercent)
        NmsCalcData.DeckPercent = *r.DeckPercent;
    if (r.GpsCount)
        NmsCalcData.GpsCount = *r.GpsCount;
    if (CurrentLogger) {
        if (r.Firmware)
            CurrentLogger->Firmware = *r.Firmware;
        if (r.ConnectedTVariant)
            CurrentLogger->ConnectedTVariant = *r.ConnectedTVariant;
        if (r.TemplateTVariant)
            CurrentLogger->TemplateTVariant = *r.TemplateTVariant;
    }
    if (r.Type0Burst)
        Type0BurstFirmware = *r.Type0Burst;
    if (r.VariantIndex)
        VariantIndex = *r.VariantIndex;
    if (r.OldLayout19) {
        if (const auto i = OldRidLayoutIndex(KvoMagneticNr))
            OldRidLayoutFlags[static_cast<std::size_t>(*i)] = *r.OldLayout19;
    }
    if (r.MemoryIndex) {
        // After the firmware change: the model's own size may follow the firmware.
        const int32_t bytes = r.MemorySize && *r.MemorySize != 0 ? *r.MemorySize : GetMemoryCapacityBytes();
        SetBattCalcMemoryChoice(*r.MemoryIndex, bytes);
    }
}

bool BattCalcItemVisible(TLoggerType Model, bool RecorderOnline, int Edition, uint8_t Firmware) {
    if (Edition == 3 && Model == KvoVeskNr && (Firmware == 5 || Firmware == 7))
        return false;
    return gpsOrLogic(Model) || (!RecorderOnline && isModel(Model, {0, 2, 4, 5, 6, 11, 12, 15, 16, 17, 19, 25})) ||
           isModel(Model, {23, 26, 29});
}

std::optional<bool> BattCalcReducedMode(TLoggerType Model, bool RecorderOnline, bool NoRecorder) {
    if (RecorderOnline && gpsOrLogic(Model))
        return true;
    if (NoRecorder && !RecorderOnline)
        return false;
    if (!NoRecorder && !RecorderOnline && gpsOrLogic(Model))
        return true;
    return std::nullopt;
}
