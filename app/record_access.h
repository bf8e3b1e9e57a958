#pragma once
// The live record as the driver's "record" and "set" see it.
#include <optional>
#include <string>
#include <string_view>

namespace app {

// The live record as the save writer's JSON text.
std::optional<std::string> liveRecordJson();
// Sets one top-level field of the live record from JSON text; false with the reason, record unchanged.
bool setLiveRecordField(std::string_view field, std::string_view json, std::string& error);

}  // namespace app
