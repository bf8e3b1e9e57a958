#include "services/server.h"

#include <sys/resource.h>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <csignal>

#include "services/accounts.h"
#include "services/context.h"
#include "services/http_server.h"
#include "services/net.h"
#include "services/save_server.h"
#include "services/tls.h"
#include "services/web_files.h"

namespace svc {

namespace asio = boost::asio;

// Declared in dependency order: whatever a callback may reach is declared before the io_context, so it
// is still there while the io_context destroys handlers it never ran.
struct Server::Parts {
    Parts(const ServicesConfig& c, const std::string& dataDir, spdlog::logger& log)
        : connections{{c.maxConnections, c.maxConnectionsPerAddress, c.unservedGraceMs},
                      {c.maxConnections, c.maxConnectionsPerAddress, c.unservedGraceMs}},
          httpRate(c.httpRequestsPerMinute),
          time(c.timeFixed.empty() ? std::nullopt : parseUtc8Local(c.timeFixed), c.timeOffsetSeconds),
          login(c.loginClientIds, c.loginMode, int64_t(c.loginTokenSeconds) * 1000),
          playTime(c.loginClientIds, c.playtimeRule, c.playtimeDenyUsers),
          store([url = c.storageUrl, dataDir] { return openStore(url, dataDir); }, c.storageReaders,
                [&log](const std::string& line) { log.error("{}", line); }),
          saveRate(store, c.requestsPerMinute),
          hashPool(c.hashWorkers, size_t(c.hashQueue)),
          io(c.ioThreads),
          signals(io.first(), SIGTERM, SIGINT) {}

    Metrics metrics;
    ConnectionPools connections;
    RateLimiter httpRate;
    TimeSource time;
    LoginStandIn login;
    PlayTimeStandIn playTime;
    Store store;
    RequestRate saveRate;
    WorkerPool hashPool;
    std::unique_ptr<Accounts> accounts;
    std::unique_ptr<ServerContext> ctx;
    std::unique_ptr<asio::ssl::context> tls;  // the HTTP port's, when settings name its files
    NetworkThreads io;
    std::unique_ptr<SaveListener> saveListener;
    std::unique_ptr<HttpListener> httpListener;
    asio::signal_set signals;
    std::unique_ptr<asio::steady_timer> shutdownTimer;
    bool stopping = false;
};

Server::Server(ServicesConfig config, std::string dataDir, std::shared_ptr<spdlog::logger> log)
    : config_(std::move(config)), dataDir_(std::move(dataDir)), log_(std::move(log)) {}

Server::~Server() {
    if (!parts_) return;
    parts_->io.stop();
    // No thread may call back into a session once the io_context goes.
    parts_->hashPool.stop();
    parts_->store.stop();
}

bool Server::start(std::string& error) {
    std::signal(SIGPIPE, SIG_IGN);
    raiseDescriptorLimit();
    parts_ = std::make_unique<Parts>(config_, dataDir_, *log_);
    Parts& p = *parts_;
    if (!p.store.start(error)) {
        error = "storage: " + error;
        return false;
    }
    log_->info("storage: {}",
               config_.storageUrl.empty() ? dataDir_ + "/accounts.db" : redactedUrl(config_.storageUrl));
    log_->info("network threads: {}", p.io.count());
    if (redactedUrl(config_.storageUrl) != config_.storageUrl)
        log_->warn("storage.url holds a password: give it through PGPASSWORD or a password file instead");
    if (config_.argon2Opslimit < 2 || config_.argon2MemlimitKib < 19456)
        log_->warn("password hashing below 2 passes and 19 MiB: for tests only");
    AccountRules rules;
    rules.cost = {static_cast<unsigned long long>(config_.argon2Opslimit),
                  size_t(config_.argon2MemlimitKib) * 1024};
    rules.login.accountFailures = config_.accountFailures;
    rules.login.addressFailures = config_.addressFailures;
    rules.login.windowMs = int64_t(config_.failureWindowSeconds) * 1000;
    rules.login.lockMs = int64_t(config_.lockoutSeconds) * 1000;
    rules.login.firstDelayMs = int64_t(config_.accountDelaySeconds) * 1000;
    rules.login.deviceMs = int64_t(config_.knownDeviceDays) * 86400 * 1000;
    rules.cacheEntries = size_t(config_.loginCacheEntries);
    rules.cacheTtlMs = int64_t(config_.loginCacheSeconds) * 1000;
    p.accounts = std::make_unique<Accounts>(p.store, p.hashPool, rules, p.metrics);
    p.ctx = std::make_unique<ServerContext>(ServerContext{config_, p.store, *p.accounts, p.metrics,
                                                          p.connections, p.saveRate, p.httpRate, p.time,
                                                          p.login, p.playTime, *log_});
    p.saveListener = std::make_unique<SaveListener>(p.io, *p.ctx);
    const std::string phone = phoneBuildFolder(config_.webRoot);
    if (!WebFiles(phone).serving()) {
        if (!config_.webRoot.empty()) {
            error = "web.root: no folder at " + config_.webRoot;
            return false;
        }
        log_->info("phone build: none at {}, / is not served", phone);
    } else {
        log_->info("phone build: serving {}", phone);
    }
    if (!config_.tlsCertificate.empty()) {
        std::string warning;
        p.tls = makeTlsContext(config_.tlsCertificate, config_.tlsKey, error, warning);
        if (!p.tls) return false;
        if (!warning.empty()) log_->warn("{}", warning);
    }
    p.httpListener = std::make_unique<HttpListener>(p.io, *p.ctx, p.tls.get(), phone);
    if (!p.saveListener->bind(config_.listenSave, error)) {
        error = "listen.save: " + error;
        return false;
    }
    if (!p.httpListener->bind(config_.listenHttp, error)) {
        error = "listen.http: " + error;
        return false;
    }
    return true;
}

void Server::raiseDescriptorLimit() {
    // Every connection takes a descriptor; the soft limit is often far below what both pools allow.
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return;
    if (r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &r);
        ::getrlimit(RLIMIT_NOFILE, &r);
    }
    const rlim_t wanted = rlim_t(config_.maxConnections) * 2 + 256;
    if (r.rlim_cur != RLIM_INFINITY && r.rlim_cur < wanted)
        log_->warn("open files limited to {}, below the {} that both connection pools may need", r.rlim_cur,
                   wanted);
}

void Server::run() {
    Parts& p = *parts_;
    p.signals.async_wait([this](boost::system::error_code ec, int sig) {
        if (ec) return;
        log_->info("signal {}: stopping", sig);
        beginShutdown();
    });
    p.saveListener->start();
    p.httpListener->start();
    // Scripts wait for these lines, one per listener, once it accepts.
    log_->info("cloud save: listening on {}", endpointText(p.saveListener->endpoint()));
    log_->info("http: listening on {}{}", endpointText(p.httpListener->endpoint()), p.tls ? " (TLS)" : "");
    p.io.run();
    p.hashPool.stop();
    p.store.stop();
    log_->info("stopped");
}

void Server::stop() {
    if (!parts_) return;
    asio::post(parts_->io.first(), [this] { beginShutdown(); });
}

void Server::beginShutdown() {
    Parts& p = *parts_;
    if (p.stopping) return;
    p.stopping = true;
    boost::system::error_code ignored;
    p.signals.cancel(ignored);
    p.saveListener->close();
    p.httpListener->close();
    // Requests in flight get a few seconds to be answered (an upload being committed among them).
    waitForSessions(steadyMs() + 5000);
}

void Server::waitForSessions(int64_t untilMs) {
    Parts& p = *parts_;
    if (p.connections.active() == 0 || steadyMs() >= untilMs) {
        p.io.stop();
        return;
    }
    if (!p.shutdownTimer) p.shutdownTimer = std::make_unique<asio::steady_timer>(p.io.first());
    p.shutdownTimer->expires_after(std::chrono::milliseconds(20));
    p.shutdownTimer->async_wait([this, untilMs](boost::system::error_code ec) {
        if (!ec) waitForSessions(untilMs);
    });
}

}  // namespace svc
