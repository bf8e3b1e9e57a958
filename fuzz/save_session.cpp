// The cloud-save protocol of idle-services on a real connection: any bytes get one reply that starts
// with the operation's word and fits the client's read, or a closed connection; never a crash, and never
// a connection left hanging.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/services_server.h"
#include "services/protocol.h"

namespace {

fuzz::ServicesInProcess* services;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    services = new fuzz::ServicesInProcess;  // lives as long as the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string reply = fuzz::exchange(services->savePort(), input);
    if (reply.empty()) return 0;
    namespace wire = svc::wire;
    const std::string_view op = std::string_view(reply).substr(0, wire::kOpBytes);
    if (op != wire::opWord(wire::Op::Register) && op != wire::opWord(wire::Op::Login) &&
        op != wire::opWord(wire::Op::Upload) && op != wire::opWord(wire::Op::Download))
        fuzz::finding("a reply that does not start with an operation word", reply);
    if (!input.starts_with(op)) fuzz::finding("a reply for another operation than the request's", reply);
    const bool download = op == wire::opWord(wire::Op::Download) &&
                          std::string_view(reply).substr(wire::kOpBytes).starts_with(wire::kDownloadTag);
    if (reply.size() > (download ? wire::kMaxDownloadReply : wire::kMaxReplyRead))
        fuzz::finding("a reply longer than the client reads", reply);
    return 0;
}
