// The crash-safe replace beside a hand-written durable write of the same bytes (temporary file, write,
// fsync, rename, fsync of the directory), both in one run on the same disk; the goal is that ours
// costs at most 1.2 times the raw sequence. An in-place write with fsync (not crash-safe) is measured
// too, to show what the safety itself costs.
//
// Files go to $IDLE_BENCH_DIR, else a fresh directory under the current one (a real disk, unlike a
// tmpfs /tmp, where fsync costs nothing).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/log.h"
#include "platform/random.h"
#include "platform/storage.h"

namespace {

const std::string& benchDir() {
    static const std::string dir = [] {
        std::string d;
        if (const char* env = std::getenv("IDLE_BENCH_DIR"); env && *env)
            d = env;
        else
            d = (std::filesystem::current_path() / "storage-bench").string();
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// Bytes like a scrambled save: printable text with some multi-byte characters.
std::string saveLikeBytes(size_t n) {
    plat::Random r(7);
    std::string s;
    s.reserve(n + 4);
    while (s.size() < n) {
        if (r.range(0, 10) == 0)
            s += "金币";
        else
            s += char(r.range(0x20, 0x7f));
    }
    s.resize(n);
    return s;
}

bool rawDurableWrite(const std::string& dir, const std::string& name, const std::string& bytes) {
    const std::string target = dir + "/" + name, tmp = target + ".raw";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tmp.c_str(), target.c_str()) == 0;
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return false;
    ok = ::fsync(dfd) == 0 && ok;
    ::close(dfd);
    return ok;
}

bool rawInPlaceWrite(const std::string& dir, const std::string& name, const std::string& bytes) {
    const std::string target = dir + "/" + name;
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    ok = ::fsync(fd) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

void BM_CrashSafeReplace(benchmark::State& state) {
    plat::Storage storage(benchDir());
    const std::string bytes = saveLikeBytes(size_t(state.range(0)));
    for (auto _ : state)
        if (!storage.replace("Save.data", bytes)) state.SkipWithError("replace failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_RawDurableWrite(benchmark::State& state) {
    const std::string bytes = saveLikeBytes(size_t(state.range(0)));
    for (auto _ : state)
        if (!rawDurableWrite(benchDir(), "Raw.data", bytes)) state.SkipWithError("raw write failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_RawInPlaceWrite(benchmark::State& state) {
    const std::string bytes = saveLikeBytes(size_t(state.range(0)));
    for (auto _ : state)
        if (!rawInPlaceWrite(benchDir(), "InPlace.data", bytes)) state.SkipWithError("in-place write failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

// Both writes alternate within one benchmark, so disk drift hits them alike; the counters give the
// mean of each and their ratio.
void BM_CrashSafeOverRawRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    plat::Storage storage(benchDir());
    const std::string bytes = saveLikeBytes(size_t(state.range(0)));
    double safe = 0, raw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        bool ok = storage.replace("Pair.data", bytes);
        auto t1 = Clock::now();
        ok = rawDurableWrite(benchDir(), "PairRaw.data", bytes) && ok;
        auto t2 = Clock::now();
        if (!ok) state.SkipWithError("write failed");
        safe += std::chrono::duration<double, std::micro>(t1 - t0).count();
        raw += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["safe_us"] = safe / n;
    state.counters["raw_us"] = raw / n;
    state.counters["ratio"] = raw > 0 ? safe / raw : 0;
}

BENCHMARK(BM_CrashSafeReplace)->Arg(30 << 10)->Arg(100 << 10)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RawDurableWrite)->Arg(30 << 10)->Arg(100 << 10)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RawInPlaceWrite)->Arg(30 << 10)->Arg(100 << 10)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CrashSafeOverRawRatio)
    ->Arg(30 << 10)
    ->Arg(100 << 10)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    plat::initLog();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    if (!std::getenv("IDLE_BENCH_DIR")) std::filesystem::remove_all(benchDir(), ec);
    return 0;
}
