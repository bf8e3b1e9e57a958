// The save file's bytes as a player's disk or an editor may leave them: decodeSave must refuse what it
// cannot load with a reason, and whatever it loads must save and load again to the same bytes. The same
// input is also read as the unscrambled text a cloud download delivers, and as a pasted export text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/common.h"
#include "state/record_json.h"
#include "state/save_codec.h"
#include "state/save_text.h"

namespace {

void checkReload(const game::基础& loaded, const char* what) {
    const std::string once = game::encodeSave(loaded);
    std::string why;
    auto again = game::decodeSave(once, &why);
    if (!again) fuzz::finding(std::string(what) + ": a loaded record does not load after saving", why);
    if (game::encodeSave(*again) != once)
        fuzz::finding(std::string(what) + ": saving a reloaded record gives other bytes", once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string why;
    if (auto r = game::decodeSave(bytes, &why)) {
        checkReload(*r, "save file");
    } else if (why.empty()) {
        fuzz::finding("a refused save file has no reason");
    }
    why.clear();
    if (auto r = game::loadRecordText(bytes, &why)) {
        checkReload(*r, "cloud text");
        const std::string text = game::saveJson(*r);
        auto again = game::loadRecordText(text, &why);
        if (!again || game::saveJson(*again) != text)
            fuzz::finding("cloud text: the exchanged text of a loaded record does not read back", text);
    } else if (why.empty()) {
        fuzz::finding("a refused cloud text has no reason");
    }
    game::导出文本问题 problem{};
    if (auto carried = game::解码导出文本(bytes, &problem)) {
        if (game::解码导出文本(game::编码导出文本(*carried)) != carried)
            fuzz::finding("export text: the bytes of an accepted text do not carry again", *carried);
        why.clear();
        if (auto r = game::decodeSave(*carried, &why)) checkReload(*r, "export text");
    } else if (problem == game::导出文本问题::无) {
        fuzz::finding("a refused export text has no reason");
    }
    return 0;
}
