/*
 * Drains SDL's event queue on each poll and turns the events it knows into engine input events,
 * pushed at once into the scene tree. Mouse positions pass through in SDL's window units, while
 * finger positions arrive as fractions of the window and are scaled by the view size, so the size
 * has to be set before polling, as the app's frame does. Open pads and resting fingers are
 * remembered between polls, which gives them small stable numbers and lets a removed pad release
 * what it held. SDL has to outlive this object, because its destructor closes the controllers.
 */
#include "engine/app/sdl_input.h"

#include <SDL2/SDL.h>

#include <glm/common.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>

#include "engine/app/pad_numbers.h"
#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"

namespace engine {

namespace {

// Engine mouse button numbers.
constexpr int MOUSE_LEFT = 1, MOUSE_RIGHT = 2, MOUSE_MIDDLE = 3;
// The wheel has no held state, so its directions share the button numbering and arrive as a press
// and release pair.
constexpr int WHEEL_UP = 4, WHEEL_DOWN = 5, WHEEL_LEFT = 6, WHEEL_RIGHT = 7;

// SDL counts the middle button as 2 and the right as 3, the reverse of the engine, so numbers
// can't be passed straight through. 0 belongs to no engine button and tells mouse_button to drop
// the event.
int engine_button(Uint8 sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT:
            return MOUSE_LEFT;
        case SDL_BUTTON_RIGHT:
            return MOUSE_RIGHT;
        case SDL_BUTTON_MIDDLE:
            return MOUSE_MIDDLE;
        default:
            return 0;  // side buttons have no use in the game
    }
}

// Sint16 reaches one further below zero than above: 32767 gives exactly 1, but -32768 gives about
// -1.00003, which the clamp brings back to -1. No dead zone is applied here.
float axis_value(Sint16 raw) { return std::clamp(float(raw) / 32767.0f, -1.0f, 1.0f); }

// The last state reported for an open controller, kept so that pad_removed knows what to release.
// Copying a Pad copies only the handle and nothing closes it automatically, so each handle must be
// closed once by hand.
struct Pad {
    SDL_GameController* controller = nullptr;
    int device = 0;
    std::array<bool, SDL_CONTROLLER_BUTTON_MAX> held{};
    std::array<float, SDL_CONTROLLER_AXIS_MAX> axes{};
};

// The GUID tells models apart rather than single pads, so the serial is added when the pad reports
// one. The result has to stay the same across reconnects, or PadNumbers can't give the old number
// back.
std::string pad_identity(SDL_GameController* controller) {
    SDL_Joystick* joystick = SDL_GameControllerGetJoystick(controller);
    char guid[64] = {};
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof guid);
    std::string id = guid;
    if (const char* serial = SDL_GameControllerGetSerial(controller)) {
        id += '/';
        id += serial;
    }
    return id;
}

}  // namespace

struct SdlInput::Impl {
    SceneTree& tree;
    glm::ivec2 view_size{1, 1};
    bool captured = false;
    bool emulate_touch = false;
    // True between an emulated touch's press and its release; drags are sent only in that span.
    bool emulated_finger_down = false;
    PadNumbers numbers;
    // Keyed by SDL's instance id, which is new for each connection, not by the device index or the
    // engine's device number.
    std::map<SDL_JoystickID, Pad> pads;
    std::map<SDL_FingerID, int> fingers;  // SDL finger -> small touch index

    explicit Impl(SceneTree& t) : tree(t) {}

    // No releases are pushed here: the app destroys the tree before the input, so the tree
    // reference may already be dead.
    ~Impl() {
        for (auto& [id, pad] : pads) SDL_GameControllerClose(pad.controller);
    }

    void push(const InputEvent& e) { tree.push_input(e); }

    // A pure scale without an offset, so it serves movements as well as positions: 0.5 across a
    // view 1280 wide is 640.
    glm::vec2 to_window(float x, float y) const {
        return {x * float(view_size.x), y * float(view_size.y)};
    }

    void key(const SDL_KeyboardEvent& k) {
        InputEvent e;
        e.type = InputType::Key;
        // The scancode names the key's place on the keyboard, so bindings don't move with the
        // user's layout.
        e.key = int(k.keysym.scancode);
        e.pressed = k.state == SDL_PRESSED;
        e.echo = k.repeat != 0;
        push(e);
    }

    void text(const SDL_TextInputEvent& t) {
        InputEvent e;
        e.type = InputType::Text;
        e.text = t.text;
        if (!e.text.empty()) push(e);
    }

    void mouse_button(const SDL_MouseButtonEvent& b) {
        int button = engine_button(b.button);
        if (button == 0) return;
        InputEvent e;
        e.type = InputType::MouseButton;
        e.button = button;
        e.pressed = b.state == SDL_PRESSED;
        e.position = {float(b.x), float(b.y)};
        e.emulated = b.which == SDL_TOUCH_MOUSEID;
        push(e);
        // Mouse events that SDL made from a touch are skipped, or one touch would come back as a
        // second. Comparing with the flag passes only real changes: if emulation is turned on
        // while the button is held, the later release finds the flag false and sends no stray
        // lift.
        if (emulate_touch && !e.emulated && button == MOUSE_LEFT &&
            e.pressed != emulated_finger_down) {
            emulated_finger_down = e.pressed;
            InputEvent t;
            t.type = InputType::Touch;
            t.finger = 0;
            t.pressed = e.pressed;
            t.position = e.position;
            t.emulated = true;
            push(t);
        }
    }

    void mouse_motion(const SDL_MouseMotionEvent& m) {
        InputEvent e;
        e.type = InputType::MouseMotion;
        e.position = {float(m.x), float(m.y)};
        e.relative = {float(m.xrel), float(m.yrel)};
        e.emulated = m.which == SDL_TOUCH_MOUSEID;
        push(e);
        if (emulate_touch && emulated_finger_down && !e.emulated) {
            InputEvent d;
            d.type = InputType::Drag;
            d.finger = 0;
            d.position = e.position;
            d.relative = e.relative;
            d.emulated = true;
            push(d);
        }
    }

    void wheel_click(int button, glm::vec2 at, bool emulated) {
        InputEvent e;
        e.type = InputType::MouseButton;
        e.button = button;
        e.position = at;
        e.emulated = emulated;
        e.pressed = true;
        push(e);
        e.pressed = false;
        push(e);
    }

    void wheel(const SDL_MouseWheelEvent& w) {
        int dx = w.x, dy = w.y;
        // With flipped scrolling SDL reports both signs reversed; negating restores them, so a
        // flipped y of -1 becomes 1 and counts as WHEEL_UP.
        if (w.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
        glm::vec2 at{float(w.mouseX), float(w.mouseY)};
        bool emulated = w.which == SDL_TOUCH_MOUSEID;
        if (dy > 0) wheel_click(WHEEL_UP, at, emulated);
        if (dy < 0) wheel_click(WHEEL_DOWN, at, emulated);
        if (dx < 0) wheel_click(WHEEL_LEFT, at, emulated);
        if (dx > 0) wheel_click(WHEEL_RIGHT, at, emulated);
    }

    void pad_added(int device_index) {
        SDL_GameController* controller = SDL_GameControllerOpen(device_index);
        if (!controller) return;
        // The index passed in is only good for opening the pad; later events name it by instance
        // id.
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        if (pads.count(id)) {
            // Already open (SDL announces pads present at start-up too): drop the extra ref.
            SDL_GameControllerClose(controller);
            return;
        }
        Pad pad;
        pad.controller = controller;
        pad.device = numbers.connect(int(id), pad_identity(controller));
        pads[id] = pad;
    }

    void pad_removed(SDL_JoystickID id) {
        auto it = pads.find(id);
        if (it == pads.end()) return;
        // Copied because erasing destroys the entry. The pad leaves the map and gives up its
        // number before the releases go out, so code reacting to them no longer finds it among the
        // connected pads.
        Pad pad = it->second;
        pads.erase(it);
        numbers.disconnect(int(id));
        SDL_GameControllerClose(pad.controller);
        // Let go of whatever the pad held, so no action stays pressed after it is gone.
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            if (pad.held[b]) pad_button(pad.device, b, false);
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
            if (pad.axes[a] != 0.0f) pad_axis(pad.device, a, 0.0f);
    }

    void pad_button(int device, int button, bool pressed) {
        InputEvent e;
        e.type = InputType::JoypadButton;
        e.device = device;
        e.button = button;
        e.pressed = pressed;
        push(e);
    }

    void pad_axis(int device, int axis, float value) {
        InputEvent e;
        e.type = InputType::JoypadMotion;
        e.device = device;
        e.axis = axis;
        e.axis_value = value;
        push(e);
    }

    void controller_button(const SDL_ControllerButtonEvent& b) {
        auto it = pads.find(b.which);
        if (it == pads.end() || b.button >= SDL_CONTROLLER_BUTTON_MAX) return;
        bool pressed = b.state == SDL_PRESSED;
        // Recorded before pushing, so that pad_removed can undo it; the check above keeps the
        // index inside the array.
        it->second.held[b.button] = pressed;
        pad_button(it->second.device, b.button, pressed);
    }

    void controller_axis(const SDL_ControllerAxisEvent& a) {
        auto it = pads.find(a.which);
        if (it == pads.end() || a.axis >= SDL_CONTROLLER_AXIS_MAX) return;
        float value = axis_value(a.value);
        it->second.axes[a.axis] = value;
        pad_axis(it->second.device, a.axis, value);
    }

    // Returns the finger's index, giving a new finger the lowest free one if `make` is set, else
    // -1. With indices 0 and 1 in use, lifting 0 lets the next finger take 0 while the other keeps
    // 1.
    int finger_index(SDL_FingerID id, bool make) {
        auto it = fingers.find(id);
        if (it != fingers.end()) return it->second;
        if (!make) return -1;
        auto taken = [&](int i) {
            for (auto& [f, j] : fingers)
                if (j == i) return true;
            return false;
        };
        int index = 0;
        while (taken(index)) ++index;
        fingers[id] = index;
        return index;
    }

    void finger(const SDL_TouchFingerEvent& f) {
        if (f.touchId == SDL_MOUSE_TOUCHID) return;  // we make our own from the mouse
        InputEvent e;
        e.position = to_window(f.x, f.y);
        if (f.type == SDL_FINGERMOTION) {
            e.finger = finger_index(f.fingerId, true);
            e.type = InputType::Drag;
            e.relative = to_window(f.dx, f.dy);
        } else {
            bool down = f.type == SDL_FINGERDOWN;
            e.finger = finger_index(f.fingerId, down);
            if (e.finger < 0) return;  // a lift we never saw land
            e.type = InputType::Touch;
            e.pressed = down;
            // Freed only after the index is stored in the event, so the lift carries the number
            // its press had.
            if (!down) fingers.erase(f.fingerId);
        }
        push(e);
    }

    // Returns false when the window is to close.
    bool handle(const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_QUIT:
                return false;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_CLOSE) return false;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                key(ev.key);
                break;
            case SDL_TEXTINPUT:
                text(ev.text);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                mouse_button(ev.button);
                break;
            case SDL_MOUSEMOTION:
                mouse_motion(ev.motion);
                break;
            case SDL_MOUSEWHEEL:
                wheel(ev.wheel);
                break;
            case SDL_CONTROLLERDEVICEADDED:
                // `which` is a device index when a pad is added but an instance id when it is
                // removed, hence the different parameters.
                pad_added(ev.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                pad_removed(ev.cdevice.which);
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                controller_button(ev.cbutton);
                break;
            case SDL_CONTROLLERAXISMOTION:
                controller_axis(ev.caxis);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION:
                finger(ev.tfinger);
                break;
            default:
                break;
        }
        return true;
    }
};

SdlInput::SdlInput(SceneTree& tree) : impl_(std::make_unique<Impl>(tree)) {}
SdlInput::~SdlInput() = default;

bool SdlInput::poll() {
    bool open = true;
    SDL_Event ev;
    // A close request doesn't stop the draining, so events queued behind it still reach the tree.
    while (SDL_PollEvent(&ev))
        if (!impl_->handle(ev)) open = false;
    return open;
}

// Kept to at least 1 each way, so a window reporting size 0 can't collapse finger positions to
// zero.
void SdlInput::set_view_size(glm::ivec2 size) { impl_->view_size = glm::max(size, glm::ivec2(1)); }

void SdlInput::set_mouse_captured(bool on) {
    impl_->captured = on;
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

bool SdlInput::mouse_captured() const { return impl_->captured; }

void SdlInput::set_emulate_touch_from_mouse(bool on) {
    impl_->emulate_touch = on;
    if (!on) impl_->emulated_finger_down = false;
}

bool SdlInput::emulate_touch_from_mouse() const { return impl_->emulate_touch; }

// Only direct devices count, where the finger touches the picture itself; trackpads are also touch
// devices to SDL.
bool SdlInput::has_touch_screen() const {
    for (int i = 0, n = SDL_GetNumTouchDevices(); i < n; ++i)
        if (SDL_GetTouchDeviceType(SDL_GetTouchDevice(i)) == SDL_TOUCH_DEVICE_DIRECT) return true;
    return false;
}

std::vector<int> SdlInput::connected_pads() const { return impl_->numbers.connected(); }

}  // namespace engine
