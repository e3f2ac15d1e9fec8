#pragma once
#include "game/core/records.h"

namespace engine {
class Button;
class Label;
}  // namespace engine

namespace grivvy {

/// The pause menu (the node "PauseMenu") as the self-check's sharing and report checks drive
/// it: opening and closing, its settings record, the share row and the report row.
class PauseMenuHooks {
  public:
    virtual ~PauseMenuHooks() = default;
    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    /// Closes the menu and opens the report box.
    virtual void open_report() = 0;
    /// The settings record being edited (`settings`).
    virtual Json& menu_settings() = 0;
    /// The share row's toggle (`_share`), the line under it (`_share_sub`), its hold ring's
    /// progress (`_share_ring`) and whether its hold is down (`_share_down`).
    virtual engine::Button* share_toggle() = 0;
    virtual engine::Label* share_sub() = 0;
    virtual float share_ring_progress() const = 0;
    virtual void set_share_down(bool down) = 0;
    /// The row that opens the report box (`_report`).
    virtual engine::Button* report_row() = 0;
};

}  // namespace grivvy
