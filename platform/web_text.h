#pragma once
// Web texts shared by the game's web view and the services' file serving: the media type of a file by
// its name, and percent-decoding of a URL's path or query.
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The Content-Type of a file by its extension (any case); empty when it is none we serve.
std::string_view mimeType(std::string_view fileName);

// `s` with its ASCII letters in lower case: schemes, host names, header names and tokens.
std::string asciiLower(std::string_view s);

// Undoes %XX escapes; `query` also reads '+' as a space (paths keep '+'). Nothing for a broken escape.
std::optional<std::string> percentDecode(std::string_view s, bool query);

}  // namespace plat
