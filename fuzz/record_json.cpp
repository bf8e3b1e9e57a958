// The record's JSON reader on any text: it refuses with a reason and leaves the record as it was, or it
// reads a record whose written text reads back to the same record. Both written forms (escaped and the
// save's un-escaped one) must read to the same thing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/common.h"
#include "state/record_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string fresh = game::saveJson(game::基础{});
    game::基础 r;
    std::string why;
    if (!game::parseRecordJson(text, r, &why)) {
        if (why.empty()) fuzz::finding("a refused text has no reason");
        if (game::saveJson(r) != fresh) fuzz::finding("a refused text changed the record");
        return 0;
    }
    const std::string saved = game::saveJson(r);
    for (const std::string& written : {saved, game::recordJson(r)}) {
        game::基础 back;
        if (!game::parseRecordJson(written, back, &why))
            fuzz::finding("written text does not read: " + why, written);
        if (game::saveJson(back) != saved) fuzz::finding("written text reads to another record", written);
    }
    return 0;
}
