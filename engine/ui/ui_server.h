#pragma once
#include <functional>
#include <glm/vec2.hpp>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/ui/control.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/geometry.h"

namespace engine {

/// How the window's content is scaled to the window.
enum class ContentStretch {
    Disabled,  ///< virtual size = window size / factor
    Keep,      ///< the base size, scaled to fit with bars on two sides
    Expand,    ///< the base size, widened or heightened to the window's shape
};

/// How an input event stands against an interface action ("ui_accept", "ui_up", ...).
enum class ActionEdge { None, Pressed, Released };

/// Key codes (USB HID usage ids) the interface reads by itself.
namespace ui_keys {
inline constexpr int RETURN = 40, ESCAPE = 41, BACKSPACE = 42, TAB = 43, SPACE = 44;
inline constexpr int HOME = 74, DELETE = 76, END = 77;
inline constexpr int RIGHT = 79, LEFT = 80, DOWN = 81, UP = 82, KP_ENTER = 88;
inline constexpr int LEFT_SHIFT = 225, RIGHT_SHIFT = 229;
}  // namespace ui_keys

/// The tree's 2D interface: it lays out every control, draws the visible ones into one draw
/// list (by canvas layer, then z index, then tree order), and takes the interface's stage of
/// input dispatch: the pointer goes to the topmost control under it (mouse filters, clipping,
/// pause), keys, text and actions to the focused control, and the ui actions move the focus.
/// It is made on first use (`UiServer::of(tree)`, or when a control enters the tree) and
/// installs itself with `set_gui_input_stage`.
///
/// Layout is in virtual pixels: the window size is mapped through the content scale (a base
/// size, a stretch rule and a factor), and pointer positions are mapped back.
class UiServer : public TreeServer {
  public:
    using ActionTest = std::function<ActionEdge(const InputEvent&, std::string_view action)>;

    explicit UiServer(SceneTree& tree);
    ~UiServer() override;
    static UiServer& of(SceneTree& tree) { return tree.server<UiServer>(); }
    SceneTree& tree() const { return tree_; }

    // ---- screen and content scale ----
    /// The window's size in window units (what pointer events use); 1280 x 720 until told.
    void set_window_size(glm::vec2 size);
    glm::vec2 window_size() const { return window_size_; }
    /// The base size of the content (1280 x 720 by default); zero disables the stretch.
    void set_content_scale_size(glm::vec2 base);
    glm::vec2 content_scale_size() const { return base_size_; }
    void set_content_stretch(ContentStretch stretch);
    ContentStretch content_stretch() const { return stretch_; }
    /// Extra scale on top (1.25 makes everything a quarter larger); at least 0.1.
    void set_content_scale_factor(float factor);
    float content_scale_factor() const { return factor_; }
    /// The screen's size in virtual pixels, what top controls anchor against.
    glm::vec2 virtual_size() const { return virtual_size_; }
    /// From virtual pixels to window units.
    const Transform2D& screen_transform() const { return screen_; }
    glm::vec2 window_to_virtual(glm::vec2 window_point) const;

    // ---- interface actions ----
    /// The test that tells whether an event is a ui action (the game's input map installs
    /// one); an empty function restores the default: Action events by name, the arrows,
    /// Return, Space, Escape, Tab and Shift+Tab, and the pad's A, B and D-pad.
    void set_action_test(ActionTest test) { action_test_ = std::move(test); }
    ActionEdge action_edge(const InputEvent& event, std::string_view action) const;
    /// Whether the event presses the action (a key repeat only with `allow_echo`).
    bool is_action_pressed(const InputEvent& event, std::string_view action,
                           bool allow_echo = false) const;
    bool is_action_released(const InputEvent& event, std::string_view action) const;

    // ---- state ----
    Control* focus_owner() const { return focus_.get(); }
    /// The control under the pointer (the last one the pointer entered).
    Control* hovered_control() const { return hovered_.get(); }
    /// The pointer's last position, virtual px.
    glm::vec2 mouse_position() const { return mouse_; }
    /// Whether a mouse button (1 left, 2 right, 3 middle) is held now.
    bool is_mouse_button_pressed(int button) const;
    /// The control that would take a click at `point` (virtual px), or null.
    Control* control_at(glm::vec2 point);

    // ---- frame work ----
    /// Places every control now (also done every frame and when a size is read after a
    /// change).
    void update_layout();
    bool layout_dirty() const { return layout_dirty_; }
    /// Lays out, draws what must be redrawn, and returns the frame's triangles in window
    /// units. The renderer calls it once a frame; headless nobody needs to.
    const DrawList& draw_list();
    /// The interface stage of input dispatch; true when a control took the event.
    bool dispatch(const InputEvent& event);

    void input_event(const InputEvent& event) override;
    void pre_frame(double dt) override;

  private:
    friend class Control;
    friend class CanvasLayer;
    struct Entry {
        Control* control = nullptr;
        CanvasLayer* layer = nullptr;
    };

    void add_node(Node* node);
    void remove_node(Node* node);
    void control_exiting(Control* control);
    void visibility_lost(Control* control);
    void set_focus(Control* control);
    void mark_layout() { layout_dirty_ = true; }
    void mark_order() { order_dirty_ = true; }
    void refresh_screen();
    void ensure_order();
    void visit(Node* node, CanvasLayer* layer);
    void layout_subtree(Control* control);
    Control* pick(glm::vec2 point);
    bool deliver(Control* target, const InputEvent& event, bool pointer);
    void set_hovered(Control* control);
    void validate_state();
    bool focusable(const Control* c, bool by_keyboard) const;
    Control* find_neighbor(Control* from, Side side, int depth = 0);
    Control* find_next(Control* from, bool forward);
    ActionEdge default_action_test(const InputEvent& event, std::string_view action) const;
    Rect2 clip_of(const Control* c) const;

    SceneTree& tree_;
    glm::vec2 window_size_{1280.0f, 720.0f};
    glm::vec2 base_size_{1280.0f, 720.0f};
    ContentStretch stretch_ = ContentStretch::Expand;
    float factor_ = 1.0f;
    glm::vec2 virtual_size_{1280.0f, 720.0f};
    Transform2D screen_;
    Transform2D screen_inverse_;

    ActionTest action_test_;
    bool shift_left_ = false, shift_right_ = false;
    unsigned mouse_buttons_ = 0;
    glm::vec2 mouse_{0.0f};

    // Nodes that are, or hold below them, a control or a layer: how many each holds.
    std::unordered_map<const Node*, int> carriers_;
    bool order_dirty_ = true;
    std::vector<Entry> tree_order_;
    std::vector<Control*> draw_order_;
    bool layout_dirty_ = true;
    bool in_layout_ = false;

    Ref<Control> focus_, hovered_, mouse_capture_;
    std::map<int, Ref<Control>> touch_capture_;
    bool accepted_ = false;
    DrawList frame_;
};

}  // namespace engine
