#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/core/color.h"
#include "game/world/world_fixture.h"

/// The world with its feature systems, and what the game announced meanwhile: each game event
/// with its data, and each toast.
struct SystemsFixture : WorldFixture {
    std::vector<std::pair<std::string, grivvy::Json>> events;
    std::vector<std::string> toasts;

    /// Builds the world (see `start_world`), listening from before it starts.
    void start_yard(std::vector<std::string> args = {}, bool shipped = true,
                    std::function<void()> before = {}) {
        start_world(std::move(args), shipped, [this, before] {
            game().game_event.connect([this](const std::string& name, const grivvy::Json& data) {
                events.emplace_back(name, data);
            });
            game().toast.connect(
                [this](const std::string& text, engine::Color) { toasts.push_back(text); });
            if (before) before();
        });
    }
    /// How often an event was raised so far.
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& e : events) n += e.first == name;
        return n;
    }
    /// The names of the events raised so far, in order.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : events) out.push_back(e.first);
        return out;
    }
    bool toasted(const std::string& text) const {
        return std::find(toasts.begin(), toasts.end(), text) != toasts.end();
    }
};
