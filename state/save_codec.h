#pragma once
// The save file's encoding: JSON text, then un-escaping, then scrambling with the save key on UTF-16
// code units, stored as UTF-8. Every writer of Save.data and Save.data1 goes through encodeSave, every
// reader through decodeSave.
#include <memory>
#include <string>
#include <string_view>

#include "state/record.h"
#include "state/save_scramble.h"

namespace game {

// The configured key (GameConfig).
const SaveKey& currentSaveKey();

// Turns \uXXXX escapes back into the characters they stand for, so that Chinese keys and texts stand
// as themselves. Only real escapes count: a backslash that is itself escaped ("\\u0041" as a player typed
// it) is left alone. Units below 0x20, the quote, the backslash and lone surrogates stay escaped, so the
// result is still standard JSON and valid UTF-8 and reads back to the same strings.
std::string unescapeUnicode(std::string_view json);

// Exclusive or of each UTF-16 unit with the key unit at its index modulo 7; its own inverse. Input
// that is not valid UTF-8 is read with U+FFFD in place of each bad byte.
std::string scramble(std::string_view utf8, const SaveKey& key);

// The bytes of a save file for the record (`绑定密码` is never part of them).
std::string encodeSave(const 基础& r, const SaveKey& key = currentSaveKey());
// The same into `out`, whose buffer a writer that saves again and again keeps for the next time.
void encodeSave(const 基础& r, const SaveKey& key, std::string& out);

// A save file's bytes back to a record: unscrambles, parses and validates (validateRecord). Null with
// the reason in `error` when the file does not hold a loadable record.
std::shared_ptr<基础> decodeSave(std::string_view bytes, std::string* error,
                                 const SaveKey& key = currentSaveKey());

// The same for the unscrambled JSON text the cloud save exchanges.
std::shared_ptr<基础> loadRecordText(std::string_view json, std::string* error);

}  // namespace game
