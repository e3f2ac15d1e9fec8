// The shipped town "pimbora" played headless: every chunk of it builds, and a pet that runs
// 2 km in a straight line across the map has the chunks ahead of it loaded and those behind it
// freed, with the number of chunks bounded and no memory growth past the first kilometre.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <glm/geometric.hpp>

#include "game/core/map_folder.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/pimbora_city.h"
#include "game/world/world_fixture.h"

using namespace grivvy;
using glm::vec2;
using glm::vec3;

namespace {

/// The process's resident memory (MB), from /proc.
double resident_mb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

vec2 centre_of(const std::string& key, float size) {
    auto cell = map_folder::parse_chunk_key(key);
    return {(float(cell->x) + 0.5f) * size, (float(cell->y) + 0.5f) * size};
}

struct ShippedCity : WorldFixture {
    PimboraCity* city = nullptr;
    void SetUp() override {
        WorldFixture::SetUp();
        start_world({"--map=pimbora"});
        city = dynamic_cast<PimboraCity*>(world->find_child("PimboraCity"));
        ASSERT_NE(city, nullptr);
        ASSERT_TRUE(city->active);
    }
};

}  // namespace

TEST_F(ShippedCity, EveryChunkBuilds) {
    for (const std::string& key : city->manifest.chunks) {
        SCOPED_TRACE(key);
        std::unique_ptr<engine::Node3D> chunk = city->build_chunk(key);
        ASSERT_NE(chunk, nullptr);
        EXPECT_GT(chunk->child_count(), 0);
    }
    EXPECT_GT(city->manifest.chunks.size(), 100u);
}

TEST_F(ShippedCity, ARunOfTwoKilometresStreamsAheadAndFreesBehind) {
    constexpr float SPEED = 12.0f;  // m/s, a pet on zoomies
    constexpr float RUN = 2000.0f;
    const vec2 start(900.0f, -1000.0f), dir = glm::normalize(vec2(-0.6f, 0.8f));
    PetPawn* pet = world->pawn.get();
    ASSERT_NE(pet, nullptr);
    // The pet keeps its place between the test's moves (buildings would stop a real run).
    pet->control_locked.hold("test");

    const float size = city->manifest.chunk_size;
    const float load = city->load_radius() + PimboraCity::CELL_REACH * size;
    const float unload = city->unload_radius() + PimboraCity::CELL_REACH * size;
    const int yard_children = world->child_count();
    int max_loaded = 0, max_children = 0, checks = 0;
    double memory_at_1km = 0.0;
    const int frames = int(RUN / SPEED * 60.0f);
    for (int f = 0; f <= frames; ++f) {
        const float travelled = SPEED * float(f) / 60.0f;
        const vec2 at = start + dir * travelled;
        pet->set_global_position({at.x, 1.0f, at.y});
        tree->step();
        max_loaded = std::max(max_loaded, city->loaded_count());
        max_children = std::max(max_children, world->child_count());
        if (f % 30 != 0 || travelled < 30.0f) continue;
        // Twice a second, after the first metres: what is near is there, what is far is gone.
        ++checks;
        for (const std::string& key : city->manifest.chunks) {
            float d = glm::length(centre_of(key, size) - at);
            bool is_loaded = city->loaded.contains(key);
            if (d < load - 2.0f * SPEED) {
                EXPECT_TRUE(is_loaded) << key << " ahead at " << travelled;
            } else if (d > unload + 0.4f * SPEED) {
                EXPECT_FALSE(is_loaded) << key << " behind at " << travelled;
            }
        }
        if (f == int(1000.0f / SPEED * 60.0f) / 30 * 30) memory_at_1km = resident_mb();
    }
    const double memory_at_2km = resident_mb();
    EXPECT_GT(checks, 100);
    EXPECT_LE(max_loaded, 32) << "chunks in the world at once";
    EXPECT_LE(max_children, yard_children + 32) << "nodes under the world";
    EXPECT_EQ(city->loaded_count(), [&] {
        int n = 0;
        for (auto& c : world->children())
            n += c->name().starts_with("Chunk_") && !c->is_queued_for_deletion();
        return n;
    }());
    std::printf("loaded at most %d chunks; resident %.1f MB at 1 km, %.1f MB at 2 km\n", max_loaded,
                memory_at_1km, memory_at_2km);
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps freed memory in quarantine, so only a plain build measures this.
    EXPECT_LT(memory_at_2km - memory_at_1km, 4.0) << "MB grown over the second kilometre";
#endif
}
