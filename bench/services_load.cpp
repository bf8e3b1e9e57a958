// Load on idle-services over loopback: 64 or 512 clients, each logging in once and then uploading and
// downloading 30 KB saves, bounded by a round count and a time limit. Reports the upload throughput as
// a ratio to the best raw durable write rate of the same database with the same concurrency, measured
// in the same run before and after the load (SQLite: as many 30 KB rows per committed transaction as
// there are clients; PostgreSQL: parallel connections each committing one row at a time), and the
// latency of uploads and downloads without the first login.
//
// Storage: SQLite in a temporary directory; set IDLE_BENCH_STORAGE_URL=postgresql://… to load a
// PostgreSQL database instead (its raw rate is measured in the same database), where the load also
// runs against two instances sharing it. IDLE_BENCH_SERVICES_BIN names another idle-services to load,
// so that two builds can be measured one after the other on the same machine.
#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kRounds = 100;      // upload + download per client, at most
constexpr auto kLoadLimit = 20s;  // and at most this long
constexpr size_t kSaveBytes = 30 * 1024;
constexpr int kRawRows = 3000;  // per raw-rate measurement, at most
constexpr auto kRawLimit = 5s;  // and at most this long
// Parallel raw connections to PostgreSQL: as many as the clients, within what a default server
// accepts beside the instances' own pools.
constexpr int kMaxRawConnections = 48;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A 30 KB save that names its client and round, so every download can be checked.
std::string saveText(int client, int round) {
    std::string head =
        "{\"客户端\":" + std::to_string(client) + ",\"序号\":" + std::to_string(round) + ",\"填充\":\"";
    std::string out = head;
    for (size_t i = head.size(); i + 2 < kSaveBytes; ++i)
        out += char('a' + (i * 7 + size_t(client) + size_t(round)) % 26);
    return out + "\"}";
}

// One request on a fresh connection, read until the server closes, as the game's client does.
std::string talk(int port, const std::string& request) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        timeval tv{10, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        size_t sent = 0;
        while (sent < request.size()) {
            ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += size_t(n);
        }
        char buf[65536];
        ssize_t n;
        while ((n = recv(fd, buf, sizeof buf, 0)) > 0) reply.append(buf, size_t(n));
    }
    close(fd);
    return reply;
}

// The raw durable write rate with `clients` writers: rows of 30 KB committed `clients` to a
// transaction, in the same database file with the settings idle-services uses (WAL, synchronous=FULL).
double rawRateSqlite(const std::string& path, int clients) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return 0;
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE IF NOT EXISTS bench_raw(id INTEGER PRIMARY KEY, body BLOB)", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO bench_raw(body) VALUES(?1)", -1, &ins, nullptr);
    const std::string body = saveText(-1, 0);
    int done = 0;
    const auto start = Clock::now();
    while (done < kRawRows && Clock::now() - start < kRawLimit) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < clients; ++i) {
            sqlite3_bind_blob(ins, 1, body.data(), int(body.size()), SQLITE_STATIC);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) break;
        done += clients;
    }
    const double rate = done / seconds(Clock::now() - start);
    sqlite3_finalize(ins);
    sqlite3_exec(db, "DROP TABLE bench_raw", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rate;
}

// The same with parallel connections, each committing one row per statement.
double rawRatePostgres(const std::string& url, int clients) {
    PGconn* c = PQconnectdb(url.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        PQfinish(c);
        return 0;
    }
    PQclear(PQexec(c, "CREATE TABLE IF NOT EXISTS bench_raw(id BIGSERIAL PRIMARY KEY, body BYTEA)"));
    const std::string body = saveText(-1, 0);
    std::atomic<int> done{0};
    const auto start = Clock::now();
    std::vector<std::thread> writers;
    for (int w = 0; w < std::min(clients, kMaxRawConnections); ++w)
        writers.emplace_back([&] {
            PGconn* own = PQconnectdb(url.c_str());
            const char* values[] = {body.data()};
            const int lengths[] = {int(body.size())}, formats[] = {1};
            while (PQstatus(own) == CONNECTION_OK && done < kRawRows && Clock::now() - start < kRawLimit) {
                PGresult* r = PQexecParams(own, "INSERT INTO bench_raw(body) VALUES($1)", 1, nullptr, values,
                                           lengths, formats, 0);
                const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
                PQclear(r);
                if (!ok) break;
                ++done;
            }
            PQfinish(own);
        });
    for (auto& t : writers) t.join();
    const double rate = done / seconds(Clock::now() - start);
    PQclear(PQexec(c, "DROP TABLE bench_raw"));
    PQfinish(c);
    return rate;
}

struct Server {
    pid_t pid = -1;
    int port = 0;
};

Server startServer(const std::string& dataDir, const std::string& url) {
    const std::string log = dataDir + "/services.log";
    const char* other = std::getenv("IDLE_BENCH_SERVICES_BIN");
    std::vector<std::string> args = {
        other && *other ? other : IDLE_SERVICES_BIN, "--data-dir", dataDir, "--set",
        "listen.save=127.0.0.1:0", "--set", "listen.http=127.0.0.1:0",
        // A load test may raise the per-address guards: every client is 127.0.0.1.
        "--set", "limits.requests_per_minute=100000000", "--set", "limits.max_connections_per_address=100000",
        "--set", "security.hash_queue=1000"};
    if (!url.empty()) args.insert(args.end(), {"--set", "storage.url=" + url});
    Server s;
    s.pid = fork();
    if (s.pid == 0) {
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    static const std::regex ready(R"(cloud save: listening on [^ ]+:(\d+))");
    const auto end = Clock::now() + 20s;
    while (Clock::now() < end && s.port == 0) {
        std::smatch m;
        std::string text = readFile(log);
        if (std::regex_search(text, m, ready)) s.port = std::stoi(m[1]);
        std::this_thread::sleep_for(10ms);
    }
    return s;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = size_t(std::ceil(p * double(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

std::string storageUrl() {
    const char* envUrl = std::getenv("IDLE_BENCH_STORAGE_URL");
    return envUrl ? envUrl : "";
}

void BM_CloudSaveLoad(benchmark::State& state) {
    const std::string url = storageUrl();
    const int kClients = int(state.range(0));
    const int instances = int(state.range(1));
    static int runs = 0;  // accounts of one repetition never meet those of another
    const auto dir =
        std::filesystem::temp_directory_path() / ("idle-services-bench." + std::to_string(getpid()));
    for (auto _ : state) {
        std::filesystem::create_directories(dir);
        const std::string dbPath = (dir / "accounts.db").string();
        auto rawRate = [&] {
            return url.empty() ? rawRateSqlite(dbPath, kClients) : rawRatePostgres(url, kClients);
        };
        const double rawBefore = rawRate();

        std::vector<Server> servers;
        for (int i = 0; i < instances; ++i) {
            const auto own = dir / ("instance" + std::to_string(i));
            std::filesystem::create_directories(own);
            // One SQLite file for every instance; PostgreSQL is shared through the URL.
            servers.push_back(startServer(instances == 1 ? dir.string() : own.string(), url));
        }
        bool started = true;
        for (const Server& s : servers) started = started && s.port != 0;
        if (!started) {
            for (const Server& s : servers)
                if (s.pid > 0) kill(s.pid, SIGTERM), waitpid(s.pid, nullptr, 0);
            state.SkipWithError("idle-services did not start");
            break;
        }
        // Clients spread over the instances, as a load balancer would spread them.
        auto portOf = [&](int client) { return servers[size_t(client) % servers.size()].port; };
        const std::string run = std::to_string(getpid()) + "r" + std::to_string(runs++);
        auto account = [&](int i) { return "b" + run + "_" + std::to_string(i); };

        // Set-up, not measured: every client registers and logs in once.
        std::atomic<int> errors{0};
        {
            std::vector<std::thread> ts;
            for (int t = 0; t < 8; ++t)
                ts.emplace_back([&, t] {
                    for (int i = t; i < kClients; i += 8) {
                        if (talk(portOf(i), "注册" + account(i) + "注册的分割符号pw结束") !=
                            "注册注册成功，请登录绑定账号")
                            ++errors;
                        if (talk(portOf(i), "登录" + account(i) + "登录的分割符号pw结束") != "登录登陆成功")
                            ++errors;
                    }
                });
            for (auto& t : ts) t.join();
        }

        std::mutex m;
        std::vector<double> uploadMs, downloadMs;
        std::atomic<int> uploads{0}, downloads{0};
        const auto start = Clock::now();
        const auto stopAt = start + kLoadLimit;
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&, c] {
                std::vector<double> up, down;
                for (int r = 0; r < kRounds && Clock::now() < stopAt; ++r) {
                    const std::string save = saveText(c, r);
                    auto t0 = Clock::now();
                    std::string reply =
                        talk(portOf(c), "上传" + account(c) +
                                            "上传的分割符号pw上传的分割符号头验证上传的分割符号" + save +
                                            "上传的分割符号尾验证结束");
                    auto t1 = Clock::now();
                    if (reply != "上传上传成功") {
                        ++errors;
                        continue;
                    }
                    ++uploads;
                    up.push_back(seconds(t1 - t0) * 1000);
                    reply = talk(portOf(c), "下载" + account(c) + "下载的分割符号pw结束");
                    auto t2 = Clock::now();
                    if (reply.size() != save.size() + 30 || reply.compare(18, save.size(), save) != 0) {
                        ++errors;
                        continue;
                    }
                    ++downloads;
                    down.push_back(seconds(t2 - t1) * 1000);
                }
                std::lock_guard lock(m);
                uploadMs.insert(uploadMs.end(), up.begin(), up.end());
                downloadMs.insert(downloadMs.end(), down.begin(), down.end());
            });
        for (auto& t : clients) t.join();
        const double elapsed = seconds(Clock::now() - start);
        for (const Server& s : servers) {
            kill(s.pid, SIGTERM);
            waitpid(s.pid, nullptr, 0);
        }

        // The disk is faster at one moment than another: the load is held against the mean of the raw
        // rates on both sides of it, and both are reported.
        const double rawAfter = rawRate();
        const double raw = (rawBefore + rawAfter) / 2;
        const double uploadRate = uploads / elapsed;
        state.SetIterationTime(elapsed);
        state.counters["clients"] = kClients;
        state.counters["instances"] = instances;
        state.counters["raw_before_per_s"] = rawBefore;
        state.counters["raw_after_per_s"] = rawAfter;
        state.counters["uploads"] = uploads.load();
        state.counters["downloads"] = downloads.load();
        state.counters["errors"] = errors.load();
        state.counters["raw_writes_per_s"] = raw;
        state.counters["uploads_per_s"] = uploadRate;
        state.counters["ratio"] = raw > 0 ? uploadRate / raw : 0;
        state.counters["p50_upload_ms"] = percentile(uploadMs, 0.50);
        state.counters["p99_upload_ms"] = percentile(uploadMs, 0.99);
        state.counters["p50_download_ms"] = percentile(downloadMs, 0.50);
        state.counters["p99_download_ms"] = percentile(downloadMs, 0.99);
        std::fprintf(stderr,
                     "cloud save load (%s, %d instance(s)): %d clients, %d uploads and %d downloads of %zu "
                     "bytes in %.2f s, %d "
                     "errors\n"
                     "  raw durable writes %.1f/s (before %.1f, after %.1f); uploads %.1f/s; ratio %.2f\n"
                     "  upload p50 %.2f ms p99 %.2f ms; download p50 %.2f ms p99 %.2f ms\n",
                     url.empty() ? "SQLite" : "PostgreSQL", instances, kClients, uploads.load(),
                     downloads.load(), kSaveBytes, elapsed, errors.load(), raw, rawBefore, rawAfter,
                     uploadRate, raw > 0 ? uploadRate / raw : 0, percentile(uploadMs, 0.5),
                     percentile(uploadMs, 0.99), percentile(downloadMs, 0.5), percentile(downloadMs, 0.99));
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// 64 and 512 clients on one instance; on PostgreSQL also on two instances sharing the database.
const bool registered = [] {
    auto* b = benchmark::RegisterBenchmark("BM_CloudSaveLoad", BM_CloudSaveLoad);
    b->ArgNames({"clients", "instances"})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    for (int clients : {64, 512}) {
        b->Args({clients, 1});
        if (!storageUrl().empty()) b->Args({clients, 2});
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
