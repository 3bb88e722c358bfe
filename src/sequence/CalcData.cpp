#include "sequence/CalcData.h"

#include "core/CurrentLogger.h"
#include "core/IdDecoding.h"

#include <QString>
#include <array>

int32_t BattCalcMemoryIndex = -1;
int32_t BattCalcMemorySize = 0;

namespace {

using Item = TBattCalcMemoryItem;

constexpr std::array<Item, 5> model0{{{130, 87, 174, 130859},
                                      {260, 175, 350, 261927},
                                      {525, 349, 698, 524063},
                                      {790, 524, 1048, 786199},
                                      {1050, 700, 1400, 1048351}}};
constexpr std::array<Item, 3> model2{{{65, 22, 44, 65214}, {130, 43, 86, 130751}, {260, 87, 174, 261821}}};
constexpr std::array<Item, 2> model4{{{65, 21, 43, 65215}, {130, 43, 87, 130751}}};
constexpr std::array<Item, 4> model5{
    {{130, 43, 86, 130746}, {260, 87, 174, 261821}, {390, 130, 260, 392874}, {790, 262, 524, 786101}}};
constexpr std::array<Item, 2> model6and10{{{200, 43, 86, 195864}, {390, 87, 174, 392478}}};
constexpr std::array<Item, 2> model7{{{130, 30, 60, 130749}, {260, 54, 108, 261741}}};
constexpr std::array<Item, 2> model9{{{390, 125, 250, 392874}, {790, 251, 502, 786101}}};
constexpr std::array<Item, 2> model11and14{{{260, 43, 86, 261561}, {525, 87, 174, 523705}}};
constexpr std::array<Item, 2> model15{{{1050, 350, 700, 1048064, 13}, {2100, 700, 1400, 2096640, 14}}};
constexpr std::array<Item, 3> model16{{{64, 3, 5, 0, 5}, {128, 5, 10, 16064, 8}, {512, 21, 43, 65216, 9}}};
constexpr std::array<Item, 2> model17{{{260, 29, 87, 261575}, {390, 43, 130, 392379}}};
constexpr std::array<Item, 2> model19{{{260, 17, 87, 261575, 4}, {390, 26, 130, 392379, 5}}};
constexpr std::array<Item, 1> model22{{{65, 26, 52, 65215}}};
constexpr std::array<Item, 2> heartModels{{{65, 21, 43, 0}, {130, 43, 86, 131070}}};
constexpr std::array<Item, 2> model25{{{33000, 3300, 4125, 33554432}, {66000, 6600, 8250, 67108864}}};

TLoggerType battCalcModel = KvoBrivoNr;
bool battCalcModelSet = false;

int32_t modelMemorySize() {
    return GetMemoryCapacityBytes();
}

} // namespace

TBattCalcMemoryList BattCalcMemoryList(TLoggerType Model) {
    switch (Model) {
    case MoorlinMiniNr:
        return {model0, 2, false};
    case KvoBrivoNr:
        return {model2, 0, false};
    case KvoTarvoNr:
        return {model4, 0, true};
    case KvoPelorNr:
        return {model5, 1, false};
    case KvoCTDNr:
    case KvoLogicCTDNr:
        return {model6and10, 1, false};
    case KvoGPSNr:
        return {model7, 1, false};
    case KvoLogicNr:
        return {model9, 1, false};
    case KvoPRNr:
    case KvoLogicPRNr:
        return {model11and14, 1, false};
    case KvoCompassNr:
        return {model11and14, 0, false};
    case KvoBrivoFNr:
        return {model15, 0, false};
    case KvoVeskNr:
        return {model16, 2, true};
    case KvoTiltNr:
        return {model17, 1, false};
    case KvoMagneticNr:
        return {model19, 0, false};
    case KvoBirdNr:
        return {model22, 0, true};
    case KvoHeartNr:
    case KvoHeartRFnr:
    case KvoBrivoHRTnr:
        return {heartModels, 1, false};
    case MoorlinCTDnr:
        return {model25, 0, false};
    default:
        return {};
    }
}

int32_t BattCalcItemBytes(TLoggerType Model, int Item) {
    const TBattCalcMemoryList list = BattCalcMemoryList(Model);
    // Model 33 has no list but stores as the heart models do (item 0 applies).
    if (Model == VriskTxNr)
        return modelMemorySize();
    if (Item < 0 || static_cast<std::size_t>(Item) >= list.Items.size())
        return modelMemorySize();
    const int32_t bytes = list.Items[static_cast<std::size_t>(Item)].Bytes;
    return bytes != 0 ? bytes : modelMemorySize();
}

QString BattCalcItemText(const TBattCalcMemoryItem& Item, bool TempOnly) {
    return QString::number(Item.SizeKb) + QStringLiteral(" kb / ") +
           QString::number(TempOnly ? Item.TempOnlyKMeas : Item.NormalKMeas) + QStringLiteral(" kmeas");
}

int32_t CurrentBattCalcMemorySize() {
    if (!CurrentLogger)
        return BattCalcMemorySize;
    const TLoggerType model = CurrentLogger->GetLoggerType();
    if (!battCalcModelSet || battCalcModel != model) {
        battCalcModel = model;
        battCalcModelSet = true;
        BattCalcMemoryIndex = -1;
        BattCalcMemorySize = modelMemorySize();
    }
    return BattCalcMemorySize;
}

void SetBattCalcMemoryChoice(int32_t Index, int32_t Bytes) {
    if (CurrentLogger) {
        battCalcModel = CurrentLogger->GetLoggerType();
        battCalcModelSet = true;
    }
    BattCalcMemoryIndex = Index;
    BattCalcMemorySize = Bytes;
}

void ResetBattCalcMemory() {
    BattCalcMemoryIndex = -1;
    BattCalcMemorySize = 0;
    battCalcModelSet = false;
    battCalcModel = KvoBrivoNr;
}
