#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"
#include "game/core/hooks.h"
#include "game/core/records.h"

namespace grivvy {

class PetPawn;

/// A pet's needs and mood: a few motives (tummy, slurp, play, snooze by default), each a level
/// from 0 to 100 that fades by the minute and is refilled by need stations, water, lying down,
/// naps and game events. From them come how hard the tail wags, a speed factor for a sad pet,
/// the most urgent need for the need icon and whether a station for it is near. It nags when a
/// need is low, pays for bringing one back from very low, and puts the pet to sleep when its
/// nap motive runs out. Made for a species with a `needs` section.
class Needs : public engine::Node, public Satisfiable, public NapState, public MoodSource {
  public:
    struct DefaultMotive {
        const char* motive;
        float start;
        const char* telegraph;
    };
    /// The motives of a species that names none, in this order.
    static constexpr std::array<DefaultMotive, 4> DEFAULT_MOTIVES{{
        {"tummy", 80.0f, "*tummy rumble*"},
        {"slurp", 80.0f, "*pant pant*"},
        {"play", 60.0f, "*bored sigh*"},
        {"snooze", 90.0f, "*big yawn*"},
    }};
    static constexpr float DEFAULT_WANTING = 40.0f;
    /// Points a minute a motive fades when the species gives it no rate.
    static constexpr float DEFAULT_DECAY_PER_MIN = 3.0f;
    /// Bones paid for bringing a need back from very low.
    static constexpr int RESCUE_BONES = 2;
    /// A refill must bring this many points to count as a rescue (never a per-frame trickle).
    static constexpr float RESCUE_MIN_GAIN = 5.0f;
    /// Input can end a nap only in its last seconds (s).
    static constexpr float NAP_WAKE_WINDOW = 3.0f;
    /// How near a station must be to count (m).
    static constexpr float STATION_RADIUS = 4.5f;
    /// The first nag comes this long after the start (s).
    static constexpr float FIRST_NAG = 6.0f;

    /// One motive and its level (0..100).
    struct Motive {
        std::string name;
        float level = 0.0f;
    };

    Needs();
    ~Needs() override;

    engine::Ref<PetPawn> pawn;  ///< the parent, set when the component enters the tree
    /// The motives in the species' order, with their levels.
    std::vector<Motive> motives;
    float wanting = DEFAULT_WANTING;     ///< a motive below this is wanted
    std::string nap_motive = "snooze";   ///< empty makes the pet nap; lying refills it
    std::string water_motive = "slurp";  ///< water refills it
    bool napping = false;                ///< asleep
    float _nap_t = 0.0f;                 ///< nap time left (s)

    /// The level of motive `k`; `missing` for a motive the pet does not have.
    float level(std::string_view k, float missing = 100.0f) const;
    /// Sets the level of a motive the pet has (clamped to 0..100); nothing for another.
    void set_level(std::string_view k, float value);
    bool has_motive(std::string_view k) const;

    /// The mean level / 100 (1 with no motives): how hard the tail wags.
    float tail_wag() const override;
    /// The wanted motive with the lowest level (the earliest on a tie); empty when none is.
    std::string urgent() const;
    /// The HUD icon kind of motive `k`, empty when it has none.
    std::string icon_for(std::string_view k) const;
    /// 0..1: 1 - level / wanting; a motive the pet lacks counts as full.
    float urgency(std::string_view k) const;
    /// A station that refills `k` stands within `radius` (m), or `k` is the water motive and
    /// the pet is in water.
    bool station_near(std::string_view k, float radius = STATION_RADIUS) const;
    /// The top-speed factor of the mood: 1 unless the mood is low and the species slows.
    float mood_mult() const;
    /// Adds `amount` (may be negative) to motive `k`; a big refill from very low is a rescue.
    void gain(std::string_view k, float amount);
    /// A need station's refill: motive to points.
    void satisfy(const Json& adverts) override;

    // NapState: how play dead sees the nap.
    bool is_napping() const override { return napping; }
    float nap_time_left() const override { return _nap_t; }
    void end_nap() override { napping = false; }

  protected:
    void enter_tree() override;
    void exit_tree() override;
    void physics_process(double dt) override;

  private:
    /// The species' `needs` section (re-read each time: its values may be rewritten live).
    const Json& config() const;
    void decay(float dt);
    /// One napping frame; false once the nap is over.
    void nap_step(float dt);
    void fall_asleep();
    /// Ends the nap with the wake line; `get_up` gets a still flopped pet up.
    void wake(bool get_up);
    void nag(float dt);
    void on_event(const std::string& name);
    bool flopped() const;
    Motive* find(std::string_view k);
    const Motive* find(std::string_view k) const;

    std::vector<std::string> telegraphs_;  // per motive, "" for none
    std::vector<std::string> icons_;       // per motive, "" for none
    float nag_timer_ = FIRST_NAG;
    // A nap in progress as this component counts it, whoever ends it.
    bool asleep_ = false;
    bool nap_flopped_ = false;  // the nap laid the pet down as a ragdoll
    int event_connection_ = 0;
};

}  // namespace grivvy
