#pragma once
// The save's scrambling under a key whose units are all below 0x80 (the only keys the game ships), done
// in place on UTF-8 and resumable, so that the save writer can scramble its text piece by piece as it
// writes it. Such a key unit changes only the low seven bits of a UTF-16 unit, which in UTF-8 sit in the
// last byte and the lowest bit of the byte before it: the text keeps its length and stays valid UTF-8.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace game {

using SaveKey = std::array<char16_t, 7>;

// Whether every unit of the key is below 0x80.
bool asciiSaveKey(const SaveKey& key);

class AsciiKeyScrambler {
  public:
    static constexpr size_t kLen = std::tuple_size_v<SaveKey>;

    // `key` must be an ASCII key (asciiSaveKey); the first unit scrambled takes key unit `phase`.
    explicit AsciiKeyScrambler(const SaveKey& key, size_t phase = 0);

    // Scrambles n bytes of valid UTF-8 in place, going on with the key where the last call stopped.
    // False, with the bytes partly changed, when they are not valid UTF-8.
    bool apply(char* text, size_t n);
    const SaveKey& key() const { return key_; }
    // The key unit the next UTF-16 unit takes.
    size_t phase() const { return k_; }
    // Moves on by `units` UTF-16 units without touching any text (text scrambled elsewhere).
    void skip(size_t units) { k_ = (k_ + units) % kLen; }

  private:
    unsigned next() {
        const unsigned c = pattern_[k_];
        if (++k_ == kLen) k_ = 0;
        return c;
    }
    // The key repeated, so that the units from index k on read pattern_[k], pattern_[k + 1], ...
    unsigned char pattern_[kLen + 8];
    SaveKey key_;
    size_t k_;
};

// A text of whole characters scrambled ahead for each key unit it may start at, so that a writer that
// puts the same texts again and again (the field names) copies them instead of scrambling them.
struct PrescrambledText {
    std::array<std::string, AsciiKeyScrambler::kLen> byPhase;
    size_t units = 0;  // its length in UTF-16 units
};
// False when `utf8` is not valid UTF-8.
bool prescramble(std::string_view utf8, const SaveKey& key, PrescrambledText& out);

}  // namespace game
