#pragma once
#include <set>
#include <string>
#include <string_view>

namespace grivvy {

/// The pet's lock (`PetPawn::control_locked`): while anyone holds it the pet does not move and
/// its verbs, gear and autonomy take no input. Several things lock a pet at once (play dead,
/// digging, the menus, the tug), so each holder takes and releases only its own hold, and the
/// lock reads true while any hold remains.
class ControlLock {
  public:
    /// The holder that setting the lock as a flag stands for (checks, tests, debugging).
    static constexpr std::string_view DIRECT = "direct";

    void hold(std::string_view holder) { holders_.emplace(holder); }
    void release(std::string_view holder) {
        if (auto it = holders_.find(holder); it != holders_.end()) holders_.erase(it);
    }
    bool held_by(std::string_view holder) const { return holders_.find(holder) != holders_.end(); }
    /// Drops every hold (a pet starting over).
    void clear() { holders_.clear(); }
    operator bool() const { return !holders_.empty(); }
    /// `lock = true` takes the direct hold, `lock = false` drops it; other holds stay.
    ControlLock& operator=(bool on) {
        if (on) hold(DIRECT);
        else release(DIRECT);
        return *this;
    }

  private:
    std::set<std::string, std::less<>> holders_;
};

}  // namespace grivvy
