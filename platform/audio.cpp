#include "platform/audio.h"

#include <cmath>

namespace plat {

namespace {

// Nobody takes one-shots in a headless run; keep only the most recent ones.
constexpr size_t kMaxPendingOneShots = 64;

float clampVolume(float v) {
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

void Audio::playOneShot(std::string clip) {
    if (effects_.mute || clip.empty()) return;
    if (oneShots_.size() >= kMaxPendingOneShots) oneShots_.erase(oneShots_.begin());
    oneShots_.push_back(std::move(clip));
}

std::vector<std::string> Audio::takeOneShots() {
    std::vector<std::string> out;
    out.swap(oneShots_);
    return out;
}

}  // namespace plat
