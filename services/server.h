#pragma once
// idle-services put together: the store, the hash pool, accounts, both listeners and the signals that
// stop them.
#include <spdlog/logger.h>
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <memory>
#include <string>

#include "services/config.h"

namespace svc {

class Server {
  public:
    Server(ServicesConfig config, std::string dataDir, std::shared_ptr<spdlog::logger> log);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Opens the store and binds both listeners, logging "listening on HOST:PORT" for each; false with
    // `error` set when any of it fails.
    bool start(std::string& error);
    // Serves until SIGTERM or SIGINT (or stop()), then lets open requests finish for a few seconds.
    void run();
    // Thread-safe: begins the same orderly stop as a signal.
    void stop();

  private:
    struct Parts;
    void raiseDescriptorLimit();
    void beginShutdown();
    void waitForSessions(int64_t untilMs);

    ServicesConfig config_;
    std::string dataDir_;
    std::shared_ptr<spdlog::logger> log_;
    std::unique_ptr<Parts> parts_;  // torn down in an order that keeps every callback's target alive
};

}  // namespace svc
