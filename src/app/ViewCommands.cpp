#include "app/ViewCommands.h"

#include <array>

namespace {

bool isOneOf(TLoggerType Model, std::initializer_list<int> Models) {
    for (int m : Models)
        if (static_cast<int>(Model) == m)
            return true;
    return false;
}

std::array<std::function<void()>, 6>& hooks() {
    static std::array<std::function<void()>, 6> h;
    return h;
}

} // namespace

TViewMenuState View1Click(const TViewMenuInput& In) {
    TViewMenuState s;
    s.SoundItemsVisible = isOneOf(In.Model, {13, 21});
    s.RecorderInfoEnabled = In.RecorderLoaded;
    const bool measurement = In.RecorderLoaded || In.SequenceNumber > 0;
    s.DataTrendEnabled = measurement;
    s.SoundItemsEnabled = measurement;
    s.MeasurementDataEnabled = measurement;
    s.OnlineMeasurements = isOneOf(In.Model, {0, 1, 2, 4, 5, 6, 8, 15, 16, 22, 25, 30, 31, 32, 33, 34, 35});
    return s;
}

QString ConversionInformationExtension(int Tag) {
    static const char* const table[] = {".CIT", ".DAB", ".DAT", ".TSD", ".ROC", ".TNR", ".MNR", ".MHN", ".ACC",
                                        ".MAG", ".BPD", ".BCD", ".A90", ".BMD", ".BAD", ".HAT", ".BTD"};
    if (Tag < 1 || Tag > 17)
        return {};
    return QString::fromLatin1(table[Tag - 1]);
}

QString MemoText(const QString& Selected, const QString& All) {
    QString text = Selected.isEmpty() ? All : Selected;
    text.remove(u'\r');
    text.replace(QStringLiteral("\n\t"), QStringLiteral("\n"));
    if (text.startsWith(u'\t'))
        text.remove(0, 1);
    return text;
}

TPrintRoute PrintRoute(TActiveChild Active) {
    switch (Active) {
    case TActiveChild::Text:
        return TPrintRoute::Report;
    case TActiveChild::Chart:
        return TPrintRoute::Chart;
    default:
        return TPrintRoute::Nothing;
    }
}

TPrintRoute PreviewRoute(TActiveChild Active) {
    return Active == TActiveChild::Chart ? TPrintRoute::Chart : TPrintRoute::Nothing;
}

void SetViewHook(TViewHook Hook, std::function<void()> Handler) { hooks()[static_cast<std::size_t>(Hook)] = std::move(Handler); }
bool HasViewHook(TViewHook Hook) { return static_cast<bool>(hooks()[static_cast<std::size_t>(Hook)]); }
bool RunViewHook(TViewHook Hook) {
    const auto& h = hooks()[static_cast<std::size_t>(Hook)];
    if (!h)
        return false;
    h();
    return true;
}
void ResetViewHooks() {
    for (auto& h : hooks())
        h = nullptr;
}
