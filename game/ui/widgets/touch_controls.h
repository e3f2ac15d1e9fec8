#pragma once
#include <glm/vec2.hpp>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/color.h"
#include "engine/ui/control.h"
#include "game/ui/hud_widget.h"

namespace engine {
class Window;
}

namespace grivvy {

class PetPawn;

/// The on-screen stick, camera drag area and round buttons for player 1 on touch screens (on
/// with "--touch", where the mouse acts as a finger, or on a phone with a touch screen). It
/// never moves the pet itself: it presses and releases player 1's input actions, so every
/// verb, menu and system works unchanged. `enabled` tells the rest of the game that touch is
/// in use. Idle and invisible while the game is paused.
class TouchControls : public engine::Control, public HudWidget {
  public:
    static constexpr float STICK_RADIUS = 115.0f;      ///< px of full deflection
    static constexpr float DEADZONE = 0.14f;           ///< of full deflection
    static constexpr float ZOOMIES_AT = 0.93f;         ///< deflection that means zoomies
    static constexpr float CAM_YAW_SPEED = 0.0065f;    ///< rad per px dragged
    static constexpr float CAM_PITCH_SPEED = 0.0045f;  ///< rad per px dragged
    /// A button's touch area, in radii.
    static constexpr float HIT_SCALE = 1.15f;

    /// Touch controls are on for this HUD: worked out again at every set-up.
    static inline bool enabled = false;
    /// "--touch" on the command line, or a touch screen (the window's) on a phone.
    static bool wanted(const engine::Window* window);

    /// One round button. Its centre comes from the screen's size at every use.
    struct Button {
        std::string id;
        std::string action;  ///< the input action it presses
        std::string label;   ///< translated at set-up
        float right = 0.0f;  ///< px from the right edge to the centre
        float down = 0.0f;   ///< px from the bottom edge (or from the top, for `top`)
        float r = 0.0f;      ///< radius (px)
        engine::Color color;
        enum class Set { Play, Build, Always } set = Set::Play;
        bool top = false;  ///< sits in the top row, measured from the top edge
        bool down_now = false;
    };
    /// A button as shown now.
    struct Shown {
        std::string id;
        glm::vec2 position{0.0f};  ///< centre (px, the control's own)
        float r = 0.0f;
    };

    TouchControls();
    ~TouchControls() override;

    /// The widget's set-up with player 1's pet: nothing more than hiding unless `wanted()`.
    void setup(engine::Ref<PetPawn> pawn);
    void setup(HudHost& hud) override { setup(hud.pawn); }

    /// The ids of the buttons shown now, in table order.
    std::vector<std::string> button_ids() const;
    /// The buttons shown now: pause, photo and help always, the others of the pet's mode, and
    /// of these only those whose action exists.
    std::vector<Shown> _active_buttons() const;
    /// Presses or lets go a shown button as a finger would.
    void press_button(std::string_view id, bool pressed);
    /// Sets the stick (length at most 1; x right, y down) and applies it.
    void push_stick(glm::vec2 v);
    /// Where a button's centre is on a screen of `size` (px): the table's places, pulled down
    /// together on a short screen so no button reaches the top row.
    glm::vec2 center_of(const Button& b, glm::vec2 size) const;

    engine::Ref<PetPawn> pawn;
    std::vector<Button> buttons;
    glm::vec2 stick{0.0f};  ///< x right, y down, length at most 1
    bool _zoomies = false;

  protected:
    void input(const engine::InputEvent& event) override;
    void process(double dt) override;
    void draw(engine::Canvas& canvas) override;
    void exit_tree() override;

  private:
    struct Finger {
        enum class Kind { Button, Stick, Cam } kind = Kind::Cam;
        std::string button;
        glm::vec2 origin{0.0f}, position{0.0f};
    };

    void build_buttons();
    bool shown(const Button& b) const;
    Button* find_button(std::string_view id);
    void finger_down(int finger, glm::vec2 at);
    void finger_up(int finger);
    void finger_drag(int finger, glm::vec2 at, glm::vec2 motion);
    void turn_camera(glm::vec2 motion);
    void apply_stick();
    void send(const std::string& action, bool pressed);
    void release_buttons();
    void release_all();
    bool pet_building() const;
    /// How much the table's heights above the bottom shrink on this screen (1 when all fit).
    float height_scale(glm::vec2 size) const;

    std::map<int, Finger> fingers_;
    bool build_seen_ = false;
};

}  // namespace grivvy
