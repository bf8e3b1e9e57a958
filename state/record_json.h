#pragma once
// The record as JSON text, driven by one field table per saved type (record_json.cpp), so that writing,
// reading and setting a field by name never disagree about a field.
#include <string>
#include <string_view>
#include <vector>

#include "state/record.h"
#include "state/save_scramble.h"

namespace game {

// Compact JSON of the record, keys in declaration order; `绑定密码` is never written.
std::string recordJson(const 基础& r);
// The same text after the save's un-escaping step (unescapeUnicode(recordJson(r)), written in one pass):
// the save file's text before scrambling, and the text the cloud save exchanges.
std::string saveJson(const 基础& r);
// The save text scrambled with the ASCII key `key` (asciiSaveKey) as it is written, into `out` (whose
// buffer is reused): the same bytes as scrambling saveJson(r), without a second pass over the text.
// False when the scrambling failed, which valid field names never make it.
bool scrambledSaveJson(const 基础& r, const SaveKey& key, std::string& out);

// Reads a record by the reader rules: unknown keys skipped, missing keys keep the construction
// defaults, arrays take the length in the text, integers accepted for doubles. No validation beyond
// the text itself (see validateRecord). On failure `out` is left as it was.
bool parseRecordJson(std::string_view json, 基础& out, std::string* error);

// Sets one top-level field from a JSON value (the headless driver's `set`). Refuses an unknown key, a
// value of the wrong type and a value that would leave an index out of range, with a message, leaving
// the record unchanged; arrays shorter than the game indexes are padded as after a load.
bool setRecordField(基础& r, std::string_view key, std::string_view jsonValue, std::string* error);

// The keys of 基础 in declaration order, `绑定密码` included.
std::vector<std::string_view> recordFieldNames();

}  // namespace game
