#pragma once
// The HOST:PORT form of every address in the settings files.
#include <string>
#include <string_view>

namespace plat {

// "HOST:PORT" with a non-empty host (a name, IPv4, or [IPv6]) and a port in [minPort, 65535]. The host
// comes out without the brackets of an IPv6 address.
bool parseHostPort(std::string_view text, int minPort, std::string* host = nullptr, int* port = nullptr);

}  // namespace plat
