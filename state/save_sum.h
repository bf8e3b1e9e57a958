#pragma once
// The side file beside Save.data: the checksum of what the game last wrote there, so a file that still
// parses but was changed on the disk is caught before it becomes the live record, or the backup.
//
// Every write of Save.data goes through writeSaveFile: first the side file, then Save.data, each a
// crash-safe replace. The side file names the new file and, when it was trusted, the one still on the
// disk, so whichever of the two a crash leaves in place matches.
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {
class Storage;
}

namespace game {

inline constexpr std::string_view k存档校验文件 = "Save.sum";

// CRC-32 (the common reflected polynomial 0xEDB88320): every one-bit and every short burst error changes it.
uint32_t saveChecksum(std::string_view bytes);

enum class SaveCheck {
    Matches,     // the side file names these bytes
    NoSideFile,  // a save from before side files: loads as it always did
    Differs,     // changed since the game wrote it, or a side file that cannot be read
};
SaveCheck checkSaveFile(const plat::Storage& storage, std::string_view bytes);

// Replaces Save.data with `bytes` (and the side file before it). False with the reason when either step
// failed; Save.data on the disk then still matches its side file.
bool writeSaveFile(plat::Storage& storage, std::string_view bytes, std::string* error = nullptr);

}  // namespace game
