#pragma once
// The audio model: two players (music and effects) with mute and volume, and one-shot effects. The web
// client plays what this describes; headless runs only keep the state.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct AudioPlayer {
    bool mute = false;
    float volume = 1.0f;
    std::string clip;  // resource path of the looping clip, empty for none
    bool playing = false;
};

class Audio {
  public:
    AudioPlayer& music() { return music_; }
    AudioPlayer& effects() { return effects_; }
    void setMusicMute(bool m) {
        music_.mute = m;
        ++version_;
    }
    void setEffectsMute(bool m) {
        effects_.mute = m;
        ++version_;
    }
    void setMusicVolume(float v);
    void setEffectsVolume(float v);
    void playMusic(std::string clip);
    // A one-shot effect on the effects player (skipped while it is muted).
    void playOneShot(std::string_view clip);
    // One-shots since the last take, for the web view.
    std::vector<std::string> takeOneShots();
    uint64_t version() const { return version_; }

  private:
    AudioPlayer music_, effects_;
    // The one-shots not yet taken, oldest first from oneShotHead_: a ring of the most recent ones,
    // whose slots keep their buffers, since nobody takes them in a headless run and every tap plays one.
    std::vector<std::string> oneShots_;
    size_t oneShotHead_ = 0, oneShotCount_ = 0;
    uint64_t version_ = 0;
};

}  // namespace plat
