/*
 * Both functions look up the global record anew on each call, so they follow whichever record is
 * live and report its absence instead of dereferencing null.
 */
#include "app/record_access.h"

#include "state/record.h"
#include "state/record_json.h"

namespace app {

std::optional<std::string> liveRecordJson() {
    const auto& live = game::全局数据::数据;
    if (!live) return std::nullopt;
    return game::recordJson(*live);
}

bool setLiveRecordField(std::string_view field, std::string_view json, std::string& error) {
    auto& live = game::全局数据::数据;
    if (!live) {
        error = "no live record";
        return false;
    }
    return game::setRecordField(*live, field, json, &error);
}

}  // namespace app
