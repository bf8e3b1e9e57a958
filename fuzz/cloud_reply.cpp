// Cloud-save replies as the game reads them once they have arrived whole: the four leading words, the
// download's framing, and the downloaded record, which is installed only when it loads as a save
// would; what it installs saves and loads again. Every download reply idle-services writes gives back
// the save it framed.
#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/common.h"
#include "online/cloud_protocol.h"
#include "platform/log.h"
#include "platform/utf8.h"
#include "services/protocol.h"
#include "state/record_json.h"
#include "state/save_codec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::log().set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    namespace cloud = game::云存档;
    for (std::string_view op : {"注册", "登录", "上传", "下载"})
        if (auto rest = cloud::去掉开头(reply, op); rest && op.size() + rest->size() != reply.size())
            fuzz::finding("the text after the leading word is not the rest of the reply");

    if (auto save = cloud::下载内容(reply)) {
        if (save->size() > reply.size()) fuzz::finding("a download's save is longer than its reply");
        std::string why;
        if (auto r = game::loadRecordText(*save, &why)) {
            const std::string once = game::encodeSave(*r);
            auto again = game::decodeSave(once, &why);
            if (!again || game::encodeSave(*again) != once)
                fuzz::finding("an installed download does not save and load again", why);
        } else if (why.empty()) {
            fuzz::finding("a refused download has no reason");
        }
    }

    // The server frames this text as a download: the game must find exactly it inside.
    const std::string framed = svc::wire::reply::download(reply);
    auto unframed = cloud::下载内容(framed);
    if (unframed && *unframed != reply) fuzz::finding("a framed save comes back as another text", framed);
    if (!unframed && plat::utf8::valid(reply))
        fuzz::finding("the game cannot read a download reply the server framed", framed);
    return 0;
}
