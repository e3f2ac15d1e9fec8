#pragma once
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/scene/node3d.h"
#include "game/core/hooks.h"
#include "game/world/world_hooks.h"

namespace grivvy {

class Prop;
class SpeechBubble;

/// The mail carrier's numbers, read from its yard-event record with defaults.
struct MailCarrierConfig {
    std::string id = "mail_carrier";        ///< node name "Event_<id>" and the events' suffix
    std::string name = "Special Delivery";  ///< English event name, translated in the toast
    int bones = 3;                          ///< paid once per visit
    float first_delay = 8.0f;               ///< s from start to the first visit
    float repeat_delay = 60.0f;             ///< s from the end of one visit to the next
    int letters = 3;                        ///< letters that fly out when startled, 0 to 12

    static MailCarrierConfig from(const Json& record);
};

/// The mail carrier, a yard event: a person who walks in from where it starts to the porch at
/// regular intervals, hands over the mail and walks off again. A bark on the way in or at the
/// porch startles it: the letters fly out as loose "letter" props and it waits for the pets to
/// bring them back; the first letter back in a visit pays. Letters nobody brings back stay in
/// the yard as toys. It has no collision: it moves by setting its position.
class EventMailCarrier : public engine::Node3D, public YardEventScript, public BarkReactor {
  public:
    static constexpr float SPEED = 2.2f;  ///< m/s walking
    static constexpr float RETURN_RADIUS =
        1.7f;  ///< m: a pet with a letter this close hands it over
    static constexpr float WAIT_FOR_LETTERS =
        35.0f;  ///< s after a scare before it thinks of leaving
    static constexpr float PET_NEAR_LETTER =
        8.0f;                                   ///< m: a pet this close to a loose letter is busy
    static constexpr float MAX_WAIT = 120.0f;   ///< s in "scattered" at most
    static constexpr int MAX_YARD_LETTERS = 9;  ///< letters kept lying in the yard
    static constexpr int MAX_LETTERS = 12;      ///< the most letters a record may ask for
    /// Velocity changes (m/s per unit of direction) of the letters' launch and of the gusts:
    /// a full bark's letters land within a few metres and stay by the porch.
    static constexpr float LAUNCH_SPEED = 1.8f;
    static constexpr float GUST_SPEED = 1.0f;

    EventMailCarrier();
    ~EventMailCarrier() override;

    /// Keeps the record's numbers, names the node, builds the look, invisible until the first
    /// visit.
    void setup(const Json& record) override;
    /// Scatters the letters: only walking in or at the porch, and only from close enough.
    void on_bark(float strength, glm::vec3 origin, engine::Node* from) override;
    /// A visit begins (last visit's letters settle into the yard first).
    void _arrive();

    MailCarrierConfig def;
    /// "away", "walk_in", "deliver", "scattered" or "walk_out".
    std::string state = "away";
    /// The state timer, counting down every physics frame (s).
    float _t = 0.0f;
    /// Where it shows up and walks off to (its position on entering the tree), and the porch.
    glm::vec3 _start{0.0f};
    glm::vec3 _porch{0.0f, 0.0f, -8.2f};
    /// The letters that flew out in this visit, and those of earlier visits still in the yard.
    std::vector<engine::Ref<Prop>> _letters;
    std::vector<engine::Ref<Prop>> _yard_letters;
    float waited = 0.0f;  ///< s in "scattered" this visit
    float nudge = 0.0f;   ///< s until it repeats "I'll wait right here!"
    int returned = 0;     ///< letters handed back this visit
    bool paid = false;    ///< the visit's reward is paid
    float wind = 0.0f;    ///< s until the next gust
    float hop = 0.0f;     ///< 0..1, hop animation phase
    engine::Ref<engine::Node3D> visual, bundle;
    engine::Ref<SpeechBubble> bubble;

    /// Letters of this visit still lying about or carried (not freed).
    int letters_left() const;

  protected:
    void enter_tree() override;
    void physics_process(double dt) override;

  private:
    void build_look();
    void say(const std::string& text, float seconds);
    bool walk_to(glm::vec3 p, float dt);
    void scatter(glm::vec3 origin);
    void gusts();
    void take_back();
    bool busy() const;
    void leave(const std::string& line);
    void tidy();
};

}  // namespace grivvy
