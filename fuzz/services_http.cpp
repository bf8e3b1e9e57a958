// The HTTP side of idle-services (network time, the login and play-time stand-ins, health, metrics, the
// group page): any bytes on a connection get HTTP replies or a closed connection, never a crash or a
// connection left hanging. The query reader and the stand-ins are also handed the input directly,
// without HTTP around it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/services_server.h"
#include "services/stand_ins.h"

namespace {

fuzz::ServicesInProcess* services;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    services = new fuzz::ServicesInProcess;  // lives as long as the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const svc::Query q = svc::parseQuery(input);
    static svc::LoginStandIn login({"idle-game-local"}, "ok", 7200 * 1000);
    static const svc::PlayTimeStandIn playTime({"idle-game-local"}, "list", {"minor"});
    for (const svc::StandInReply& r : {login.login(q, 0), login.profile(q, 0), playTime.check(q)})
        if (r.status < 200 || r.status > 599 || r.body.empty() || r.body.front() != '{' ||
            r.body.back() != '}')
            fuzz::finding("a stand-in reply that is not a JSON object with a status", r.body);

    const std::string reply = fuzz::exchange(services->httpPort(), input);
    // An answer is HTTP/1.1 with a status line and headers; a connection may also close unanswered.
    if (!reply.empty() && (!reply.starts_with("HTTP/1.1 ") || reply.find("\r\n\r\n") == std::string::npos))
        fuzz::finding("an answer that is not HTTP/1.1", reply);
    return 0;
}
