/*
 * Holds one play at a time as a voice id in the mixer. Outside the tree `play` is only noted, and
 * `attach` starts it once a mixer is known; `detach` ends it. The mixer reports a play that ran
 * out through `voice_ended`.
 */
#include "engine/audio/audio_player.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_mixer.h"
#include "engine/core/scene_tree.h"

namespace engine {

AudioEmitter::~AudioEmitter() {
    // The node part is gone already: touch only the mixer.
    if (!mixer_) return;
    if (voice_) mixer_->stop_voice(voice_);
    mixer_->unregister_emitter(this);
}

void AudioEmitter::set_volume_db(float db) { volume_db_ = std::isfinite(db) ? db : -80.0f; }

void AudioEmitter::set_pitch_scale(float scale) {
    pitch_scale_ = std::isfinite(scale) ? std::clamp(scale, 0.01f, 16.0f) : 1.0f;
}

void AudioEmitter::play(double from_seconds) {
    if (!std::isfinite(from_seconds) || from_seconds < 0.0) from_seconds = 0.0;
    if (!mixer_) {
        pending_play_ = true;
        pending_from_ = from_seconds;
        return;
    }
    start_voice(from_seconds);
}

void AudioEmitter::stop() {
    pending_play_ = false;
    if (voice_ && mixer_) mixer_->stop_voice(voice_);
    voice_ = 0;
    position_ = 0.0;
}

void AudioEmitter::start_voice(double from_seconds) {
    // The old play is cleared first, so an early return below leaves the player stopped.
    if (voice_) mixer_->stop_voice(voice_);
    voice_ = 0;
    position_ = 0.0;
    if (!stream_) return;
    AudioStream::Pick pick = stream_->pick();
    if (!pick.wav || pick.wav->frames() == 0) return;
    // Set before the mixer call below, which reads it for the new voice's pitch.
    pick_pitch_ = pick.pitch > 0.0 ? pick.pitch : 1.0;
    pick_rate_ = pick.wav->mix_rate();
    position_ = from_seconds;
    voice_ = mixer_->start_voice(*this, pick.wav, from_seconds * pick_rate_);
}

void AudioEmitter::voice_ended() {
    // State is reset before the signal, so a handler sees a stopped player and a `play` it makes
    // is not wiped afterwards.
    voice_ = 0;
    position_ = 0.0;
    Ref<Node> self(&emitter_node());
    finished.emit();
    // A listener may have freed the node, or played it again.
    if (self && free_when_finished_ && !is_playing()) self->queue_free();
}

void AudioEmitter::attach() {
    SceneTree* tree = emitter_node().tree();
    if (!tree) return;
    mixer_ = &tree->server<AudioMixer>();
    mixer_->register_emitter(this);
    if (pending_play_) {
        pending_play_ = false;
        start_voice(pending_from_);
    }
}

// Unlike a play that runs out, this emits no `finished`.
void AudioEmitter::detach() {
    // A player that leaves the tree stops, as nothing could hear it.
    if (!mixer_) return;
    if (voice_) mixer_->stop_voice(voice_);
    voice_ = 0;
    position_ = 0.0;
    mixer_->unregister_emitter(this);
    mixer_ = nullptr;
}

float AudioPlayer3D::gain_at(float distance) const {
    // Negative and NaN distances count as 0, so they give full volume.
    if (!(distance >= 0.0f)) distance = 0.0f;
    if (max_distance_ > 0.0f && distance > max_distance_) return 0.0f;
    // Never above 1: with unit size 10, distance 5 gives 1 and distance 20 gives 0.5, or 0.25 when
    // squared.
    const float ratio = unit_size_ / std::max(distance, unit_size_);
    switch (attenuation_) {
        case Attenuation::InverseDistance:
            return ratio;
        case Attenuation::InverseSquare:
            return ratio * ratio;
        case Attenuation::Disabled:
            return 1.0f;
    }
    return 1.0f;
}

float AudioPlayer3D::spatial_gain(const AudioMixer& mixer) const {
    const float d = mixer.nearest_listener_distance(global_position());
    return d < 0.0f ? 1.0f : gain_at(d);
}

}  // namespace engine
