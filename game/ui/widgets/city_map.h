#pragma once
#include <cstdint>
#include <glm/vec2.hpp>
#include <vector>

#include "engine/ui/control.h"
#include "engine/ui/geometry.h"
#include "game/systems/town_map_data.h"
#include "game/ui/hud_widget.h"

namespace grivvy {

/// The town mini-map at the bottom left, on a town map only: the roads, parks and water of the
/// whole map, read once when the HUD is built, centred on player 1's pet and unrotated (x to
/// the right, z down), with the yard's house, every pet as a dot in its player's colour with
/// its facing, and a compass to the map's north. Without a map, or when the map has no
/// manifest, it stays hidden and does no work for the rest of the scene.
class CityMap : public engine::Control, public HudWidget {
  public:
    static constexpr float SIZE = 220.0f;  ///< px, a square
    /// From the map's centre to its edge (m).
    static constexpr float VIEW_RADIUS = 260.0f;
    /// Pixels a metre.
    static constexpr float SCALE = SIZE / 2 / VIEW_RADIUS;
    /// From the left edge, and its top above the bottom (px).
    static constexpr float LEFT = 16.0f, ABOVE_BOTTOM = 440.0f;
    /// How far inside the edges the house and the pets are kept (px).
    static constexpr float HOME_INSET = 10.0f, PET_INSET = 6.0f;

    /// A park or water outline with its triangles worked out once.
    struct Area {
        std::vector<glm::vec2> pts;       ///< world (x, z), m
        std::vector<std::uint32_t> tris;  ///< three indices into `pts` per triangle
        engine::Rect2 bounds;             ///< of `pts`
    };
    /// A road as a line of a width.
    struct Line {
        std::vector<glm::vec2> pts;  ///< world (x, z), m
        float w = 0.0f;              ///< m
        engine::Rect2 bounds;        ///< of `pts`, grown by half the width
    };

    CityMap();
    void setup(HudHost& hud) override;

    /// No map for this scene: hidden, no frame work.
    bool inert = true;
    /// The map's north in the ground plane, unit length.
    glm::vec2 north{0.0f, -1.0f};
    /// What is drawn: only the areas that can be filled and the roads of two points or more.
    std::vector<Area> parks, water;
    std::vector<Line> roads;

    /// Keeps what the map draws of a town's outline.
    void load(const town_map::Outline& outline);
    /// The world point (x, z) the view is centred on: player 1's pet, else the origin.
    glm::vec2 centre() const;
    /// Where the world point (x, z) shows, with the view centred on `centre` (px).
    static glm::vec2 to_map(glm::vec2 world, glm::vec2 centre);
    /// `p` kept `inset` px inside the square.
    static glm::vec2 inside(glm::vec2 p, float inset);

  protected:
    void process(double dt) override;
    void draw(engine::Canvas& canvas) override;

  private:
    void draw_areas(engine::Canvas& canvas, const std::vector<Area>& areas, engine::Color color,
                    glm::vec2 c, const engine::Rect2& view) const;
    void draw_roads(engine::Canvas& canvas, glm::vec2 c, const engine::Rect2& view) const;
    void draw_home(engine::Canvas& canvas, glm::vec2 c) const;
    void draw_pets(engine::Canvas& canvas, glm::vec2 c) const;
    void draw_compass(engine::Canvas& canvas) const;

    /// The HUD, an ancestor: it outlives its widgets.
    HudHost* hud_ = nullptr;
};

}  // namespace grivvy
