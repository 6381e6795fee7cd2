#pragma once
// Animation controllers with bool parameters, and audio sources.
#include <map>
#include <string>

#include "engine/Component.hpp"

namespace engine {

class Animator : public Behaviour<Animator> {
  public:
    std::string controller;  // which animation set the drawing uses
    void SetBool(const std::string& name, bool value) { bools_[name] = value; }
    bool GetBool(const std::string& name) const {
        auto it = bools_.find(name);
        return it != bools_.end() && it->second;
    }

  private:
    std::map<std::string, bool> bools_;
};

class AudioSource : public Behaviour<AudioSource> {
  public:
    AudioSource() = default;
    explicit AudioSource(std::string clip) : clip(std::move(clip)) {}
    std::string clip;  // clip id
    float pitch = 1;
    float volume = 1;
    /// Plays the clip through the runtime's audio output.
    void Play();
    int playCount() const { return playCount_; }

  private:
    int playCount_ = 0;
};

}  // namespace engine
