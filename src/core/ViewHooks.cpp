/*
 * Holds one handler per TViewHook value, indexed by the enum's number, so the array size must
 * match the enum.
 */
#include "core/ViewHooks.h"

#include <array>
#include <cstddef>
#include <utility>

namespace {

std::array<std::function<void()>, 6>& hooks() {
    // Built on first use, so registration works even during static initialisation.
    static std::array<std::function<void()>, 6> h;
    return h;
}

} // namespace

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
