/*
 * Carries out the two admin commands on stored uploads: listing them and choosing which one the
 * account downloads. Arguments are checked completely before the storage is opened, so a usage
 * error never touches the database. Both commands then share the account lookup and the same
 * newest-first list, which is why a number printed by one can be given to the other. Exceptions
 * from the storage end in one handler and become exit status 1.
 */
#include "services/admin.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ostream>

#include "services/store.h"

namespace svc {
namespace {

// The stage a save has reached, to tell uploads apart; empty when the text does not say.
std::string stageOf(const std::string& body) {
    // Parsing with exceptions off turns bad text into a discarded value, which is not an object. A
    // stage of 12 gives "12"; 12.5 or a missing key gives "".
    auto doc = nlohmann::json::parse(body, nullptr, false);
    if (doc.is_object()) {
        auto it = doc.find("关卡");
        if (it != doc.end() && it->is_number_integer()) return std::to_string(it->get<int64_t>());
    }
    return "";
}

const char* kUsage =
    "usage: idle-services admin list ACCOUNT\n"
    "       idle-services admin restore ACCOUNT N   (N from the list: 1 is the newest upload)\n";

}  // namespace

std::string utc8Text(int64_t unixMs) {
    int64_t secs = unixMs / 1000 + 8 * 3600;
    int64_t days = secs / 86400, rem = secs % 86400;
    // Division truncates towards zero, so a time before the epoch leaves a negative rest: -1
    // second becomes day -1 with 86399 seconds.
    if (rem < 0) rem += 86400, --days;
    // Civil date from days since 1970-01-01.
    days += 719468;
    // Years are counted from 1 March in blocks of 400 years, or 146097 days, which puts the leap
    // day at the end of a year. Day 0 is 719468 after the shift: era 4, doe 135080, yoe 369, doy
    // 306, mp 10, hence 1 January.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year, so they belong to the next civil one: 369 +
    // 1600 + 1 = 1970.
    const int64_t y = int64_t(yoe) + era * 400 + (m <= 2);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02d:%02d:%02d", static_cast<long long>(y), m, d,
                  int(rem / 3600), int(rem / 60 % 60), int(rem % 60));
    return buf;
}

int runAdmin(const std::vector<std::string>& args, const ServicesConfig& config, const std::string& dataDir,
             std::ostream& out, std::ostream& err) {
    const bool list = args.size() == 2 && args[0] == "list";
    const bool restore = args.size() == 3 && args[0] == "restore";
    if (!list && !restore) {
        err << kUsage;
        return 2;
    }
    size_t n = 0;
    if (restore) {
        const std::string& t = args[2];
        // The length and digit tests come before std::stoul, which therefore cannot throw here,
        // outside the try block. "007" passes as 7; "0", "-1" and "1234" are refused.
        if (t.empty() || t.size() > 3 || t.find_first_not_of("0123456789") != std::string::npos ||
            std::stoul(t) == 0) {
            err << "restore: N must be a number from 1 to " << kKeptUploads << ", got '" << t << "'\n"
                << kUsage;
            return 2;
        }
        n = std::stoul(t);
    }
    try {
        auto db = openStore(config.storageUrl, dataDir);
        auto account = db->findAccount(args[1]);
        if (!account) {
            err << "no account named '" << args[1] << "'\n";
            return 1;
        }
        auto saves = db->listSaves(account->id);
        if (list) {
            if (saves.empty()) {
                out << "account '" << args[1] << "' has no uploads\n";
                return 0;
            }
            out << "uploads of account '" << args[1] << "', newest first (UTC+8):\n";
            for (size_t i = 0; i < saves.size(); ++i) {
                const SaveRow& s = saves[i];
                std::string stage = stageOf(s.body);
                out << "  " << i + 1 << "  " << utc8Text(s.createdMs) << "  " << s.body.size() << " bytes"
                    << (stage.empty() ? "" : "  stage " + stage) << (s.current ? "  (downloaded now)" : "")
                    << "\n";
            }
            return 0;
        }
        // N may be well formed and still exceed what this account has, such as 3 with two uploads.
        if (n > saves.size()) {
            err << "account '" << args[1] << "' has " << saves.size() << " upload"
                << (saves.size() == 1 ? "" : "s") << ", no upload " << n << "\n";
            return 1;
        }
        const SaveRow& chosen = saves[n - 1];
        // Success is printed only after the commit; an exception on the way skips the message and
        // returns 1.
        db->begin();
        db->setCurrentSave(account->id, chosen.id);
        db->commit();
        out << "account '" << args[1] << "' now downloads upload " << n << " of "
            << utc8Text(chosen.createdMs) << " (UTC+8, " << chosen.body.size() << " bytes)\n";
        return 0;
    } catch (const std::exception& e) {
        err << "storage: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace svc
