// The settings store's file as a disk may hold it: loading never fails the game and never loses the
// file, and a value set afterwards is there on the next start.
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/common.h"
#include "fuzz/stores.h"
#include "platform/log.h"
#include "platform/settings_store.h"
#include "platform/storage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::log().set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::clearScratch();
    plat::Storage storage(fuzz::scratchDir());
    if (!fuzz::writeFile(storage.path("settings.json"), bytes))
        fuzz::finding("cannot write the scratch file");
    {
        plat::SettingsStore store(storage);
        fuzz::requireKept(bytes, "settings");
        const int before = store.get("上传次数", -7);
        store.set("自动点击", 123456);
        plat::SettingsStore reopened(storage);
        if (reopened.get("自动点击") != 123456)
            fuzz::finding("settings: a value set is lost on the next start");
        if (reopened.get("上传次数", -7) != before)
            fuzz::finding("settings: a value read from the file changed after another was set");
    }
    return 0;
}
