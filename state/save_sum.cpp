#include "state/save_sum.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "platform/log.h"
#include "platform/storage.h"
#include "state/savs.h"

namespace game {

namespace {

// One line of the side file: "<checksum, 8 hex digits> <size in bytes>".
struct Entry {
    uint32_t sum = 0;
    uint64_t size = 0;
    bool operator==(const Entry&) const = default;
};

Entry entryOf(std::string_view bytes) {
    return {saveChecksum(bytes), bytes.size()};
}

std::string format(const std::vector<Entry>& entries) {
    std::string out;
    for (const Entry& e : entries) {
        char line[40];
        std::snprintf(line, sizeof line, "%08x %llu\n", e.sum, static_cast<unsigned long long>(e.size));
        out += line;
    }
    return out;
}

// The entries of a side file; nothing when it is not one we wrote (one or two well-formed lines).
std::optional<std::vector<Entry>> parse(std::string_view text) {
    std::vector<Entry> entries;
    while (!text.empty()) {
        size_t end = text.find('\n');
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end + 1);
        Entry e;
        if (line.size() < 10 || line[8] != ' ') return std::nullopt;
        auto [p1, ec1] = std::from_chars(line.data(), line.data() + 8, e.sum, 16);
        auto [p2, ec2] = std::from_chars(line.data() + 9, line.data() + line.size(), e.size);
        if (ec1 != std::errc() || p1 != line.data() + 8 || ec2 != std::errc() ||
            p2 != line.data() + line.size())
            return std::nullopt;
        entries.push_back(e);
    }
    if (entries.empty() || entries.size() > 2) return std::nullopt;
    return entries;
}

// Eight tables, one for each byte of a word: eight bytes take eight look-ups but no chain of eight
// dependent steps, which is what the autosave's checksums of a whole save cost.
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr CrcTables makeCrcTables() {
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}

constexpr CrcTables kCrc = makeCrcTables();

uint32_t load32(const unsigned char* p) {
    // Little-endian whatever the machine, so the sum is the same everywhere.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Whether the side file names the file whose entry is `e`.
SaveCheck checkEntry(const plat::Storage& storage, const Entry& e) {
    if (!storage.exists(k存档校验文件)) return SaveCheck::NoSideFile;
    auto text = storage.read(k存档校验文件);
    auto entries = text ? parse(*text) : std::nullopt;
    if (!entries) {
        // Without a checksum to hold it to, the file is not trusted: on doubt nothing is written over.
        plat::log().warn("{} is not a checksum list; {} is treated as changed", k存档校验文件, k存档文件);
        return SaveCheck::Differs;
    }
    for (const Entry& known : *entries)
        if (known == e) return SaveCheck::Matches;
    return SaveCheck::Differs;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define IDLE_CRC_FOLD 1
// The same CRC by carry-less multiplication, 64 bytes a round in four lanes folded forward, then folded
// into one lane and reduced (Barrett); the constants are powers of x modulo the polynomial, reflected.
// Takes n >= 64 bytes, a multiple of 16, and the register as the table loop keeps it.
[[gnu::target("pclmul,sse2")]] inline __m128i load16(const unsigned char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// x carried 128 bits forward (the distance k stands for), added to what lies there.
[[gnu::target("pclmul,sse2")]] inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00), hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

[[gnu::target("pclmul,sse2")]] uint32_t crcFold(const unsigned char* p, size_t n, uint32_t c) {
    const __m128i k12 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i k34 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    __m128i x0 = _mm_xor_si128(load16(p), _mm_cvtsi32_si128(int(c)));
    __m128i x1 = load16(p + 16), x2 = load16(p + 32), x3 = load16(p + 48);
    size_t at = 64;
    for (; at + 64 <= n; at += 64) {
        x0 = fold(x0, k12, load16(p + at));
        x1 = fold(x1, k12, load16(p + at + 16));
        x2 = fold(x2, k12, load16(p + at + 32));
        x3 = fold(x3, k12, load16(p + at + 48));
    }
    x0 = fold(fold(fold(x0, k34, x1), k34, x2), k34, x3);
    for (; at + 16 <= n; at += 16) x0 = fold(x0, k34, load16(p + at));
    // 128 bits to 64, to 32, then the remainder.
    x0 = _mm_xor_si128(_mm_clmulepi64_si128(x0, k34, 0x10), _mm_srli_si128(x0, 8));
    x0 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x0, low32), k5, 0x00), _mm_srli_si128(x0, 4));
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x0, low32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), poly, 0x00);
    return uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(_mm_xor_si128(x0, t), 4)));
}

bool canFold() {
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return can;
}
#endif

}  // namespace

uint32_t saveChecksum(std::string_view bytes) {
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    uint32_t c = 0xFFFFFFFFu;
#ifdef IDLE_CRC_FOLD
    // A whole save is kilobytes: most of it goes through the folds, the last few bytes the tables.
    if (n >= 64 && canFold()) {
        const size_t whole = n & ~size_t(15);
        c = crcFold(p, whole, c);
        p += whole;
        n -= whole;
    }
#endif
    for (; n >= 8; p += 8, n -= 8) {
        const uint32_t lo = load32(p) ^ c, hi = load32(p + 4);
        c = kCrc[7][lo & 0xFF] ^ kCrc[6][(lo >> 8) & 0xFF] ^ kCrc[5][(lo >> 16) & 0xFF] ^ kCrc[4][lo >> 24] ^
            kCrc[3][hi & 0xFF] ^ kCrc[2][(hi >> 8) & 0xFF] ^ kCrc[1][(hi >> 16) & 0xFF] ^ kCrc[0][hi >> 24];
    }
    for (; n > 0; ++p, --n) c = kCrc[0][(c ^ *p) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

SaveCheck checkSaveFile(const plat::Storage& storage, std::string_view bytes) {
    return checkEntry(storage, entryOf(bytes));
}

namespace {

// What the last write of a directory's save left there: the entry of Save.data and the side file's
// entries, with the stamps both files had then. While a file still has its stamp it holds what was
// written, and the autosave spares reading it back and taking its checksum again. A stamp can miss a
// change made in place within the file system's clock tick; the entry kept is then still one this game
// wrote, so the side file never comes to vouch for bytes it did not write.
struct Written {
    plat::FileStamp save, side;
    Entry entry;
    std::vector<Entry> sideEntries;
};

std::mutex writtenMutex;
std::map<std::string, Written, std::less<>>& writtenByDir() {
    static std::map<std::string, Written, std::less<>> byDir;
    return byDir;
}

}  // namespace

bool writeSaveFile(plat::Storage& storage, std::string_view bytes, std::string* error) {
    std::vector<Entry> entries{entryOf(bytes)};
    std::optional<Written> known;
    {
        std::lock_guard lock(writtenMutex);
        auto& byDir = writtenByDir();
        if (auto it = byDir.find(storage.dir()); it != byDir.end()) known = it->second;
    }
    // The file on the disk stays acceptable while it is being replaced, if it was acceptable before: a
    // crash between the two replaces, or a failed second one, leaves it in place.
    const auto saveStamp = storage.stamp(k存档文件);
    std::optional<Entry> old;
    if (known && saveStamp == known->save)
        old = known->entry;
    else if (auto current = storage.read(k存档文件))
        old = entryOf(*current);
    if (old && *old != entries[0]) {
        const bool sideKnown = known && storage.stamp(k存档校验文件) == known->side;
        const bool named = sideKnown ? std::find(known->sideEntries.begin(), known->sideEntries.end(),
                                                 *old) != known->sideEntries.end()
                                     : checkEntry(storage, *old) != SaveCheck::Differs;
        if (named) entries.push_back(*old);
    }
    std::lock_guard lock(writtenMutex);
    writtenByDir().erase(std::string(storage.dir()));
    // A side file that did not land must not be followed by a Save.data it does not name.
    if (!storage.replace(k存档校验文件, format(entries), error)) return false;
    if (!storage.replace(k存档文件, bytes, error)) return false;
    const auto save = storage.stamp(k存档文件), side = storage.stamp(k存档校验文件);
    if (save && side) writtenByDir()[storage.dir()] = {*save, *side, entries[0], entries};
    return true;
}

}  // namespace game
