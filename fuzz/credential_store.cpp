// The credential file as a disk may hold it: loading never fails the game and never loses the file, a
// secret stored afterwards is there on the next start, and the file stays readable by its owner only.
#include <sys/stat.h>

#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/common.h"
#include "fuzz/stores.h"
#include "platform/credential_store.h"
#include "platform/log.h"
#include "platform/storage.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    plat::log().set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::clearScratch();
    plat::Storage storage(fuzz::scratchDir());
    const std::string file = storage.path("credentials.json");
    if (!fuzz::writeFile(file, bytes)) fuzz::finding("cannot write the scratch file");
    {
        plat::CredentialStore store(storage);
        fuzz::requireKept(bytes, "credentials");
        const auto before = store.get("道友");
        if (!store.put("账号", "口令\"\\\n")) fuzz::finding("credentials: storing a secret failed");
        plat::CredentialStore reopened(storage);
        if (reopened.get("账号") != std::optional<std::string>("口令\"\\\n"))
            fuzz::finding("credentials: a stored secret is lost on the next start");
        if (reopened.get("道友") != before)
            fuzz::finding("credentials: a secret read from the file changed after another was stored");
        struct stat st;
        if (::stat(file.c_str(), &st) != 0 || (st.st_mode & 077) != 0)
            fuzz::finding("credentials: the file is readable by others");
    }
    return 0;
}
