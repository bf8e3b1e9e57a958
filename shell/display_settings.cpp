/*
 * Turns the stored text-size step into a drawing percentage and applies the stored number
 * notation.
 */
#include "shell/display_settings.h"

#include "battle/number_format.h"
#include "platform/engine.h"

namespace game {

int 文字大小档(const plat::SettingsStore& s) {
    const int v = s.get(k文字大小);
    return v >= 0 && v < k文字大小档数 ? v : 0;
}

int 文字缩放百分比(const plat::SettingsStore& s) {
    constexpr int kPercent[k文字大小档数] = {100, 115, 130};
    // The step is already in range: a stored 7 draws at 100.
    return kPercent[文字大小档(s)];
}

void 应用显示设置(plat::Engine& engine) {
    设置记法(记法自(engine.settings().get(k数字记法)));
}

}  // namespace game
