/*
 * Keeps a description of the sound wanted instead of playing it. The setters here raise a version
 * number with each call, while one-shots leave it alone and wait in a fixed ring until they are
 * taken.
 */
#include "platform/audio.h"

#include <cmath>

namespace plat {

namespace {

// Nobody takes one-shots in a headless run; keep only the most recent ones.
constexpr size_t kMaxPendingOneShots = 64;

float clampVolume(float v) {
    // NaN fails both comparisons below and would come through unclamped.
    if (std::isnan(v)) return 0.0f;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

void Audio::setMusicVolume(float v) {
    music_.volume = clampVolume(v);
    ++version_;
}

void Audio::setEffectsVolume(float v) {
    effects_.volume = clampVolume(v);
    ++version_;
}

void Audio::playMusic(std::string clip) {
    music_.clip = std::move(clip);
    music_.playing = !music_.clip.empty();
    ++version_;
}

void Audio::playOneShot(std::string_view clip) {
    if (effects_.mute || clip.empty()) return;
    // Sized on first use; taking moves the strings out but leaves the 64 slots in place.
    if (oneShots_.empty()) oneShots_.resize(kMaxPendingOneShots);
    size_t slot = oneShotHead_;
    // When full, the new clip overwrites the head slot and the head moves on, so reading from the
    // head stays oldest first.
    if (oneShotCount_ < kMaxPendingOneShots)
        slot = (oneShotHead_ + oneShotCount_++) % kMaxPendingOneShots;
    else
        oneShotHead_ = (oneShotHead_ + 1) % kMaxPendingOneShots;  // the oldest gives way
    oneShots_[slot].assign(clip);
}

std::vector<std::string> Audio::takeOneShots() {
    std::vector<std::string> out;
    out.reserve(oneShotCount_);
    for (size_t i = 0; i < oneShotCount_; ++i)
        out.push_back(std::move(oneShots_[(oneShotHead_ + i) % kMaxPendingOneShots]));
    oneShotHead_ = oneShotCount_ = 0;
    return out;
}

}  // namespace plat
