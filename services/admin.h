#pragma once
// `idle-services admin …`: looks at and repairs stored uploads directly in the database, beside or
// without a running server.
#include <iosfwd>
#include <string>
#include <vector>

#include "services/config.h"

namespace svc {

// Runs `args` (after "admin"): "list ACCOUNT" or "restore ACCOUNT N". Returns the exit status: 0 done,
// 1 failed (unknown account, no such upload, storage error), 2 bad usage.
int runAdmin(const std::vector<std::string>& args, const ServicesConfig& config, const std::string& dataDir,
             std::ostream& out, std::ostream& err);

// "YYYY-MM-DD HH:MM:SS" of milliseconds since the epoch, in UTC+8.
std::string utc8Text(int64_t unixMs);

}  // namespace svc
