// Check plug-in: the street's ground, the hydrants (switching on, saving, the hop), the stall
// vendor (a bark knocks the sausage loose, a bite gets one, the pet's name), then, when the
// yard has them, the gardener's name for the pet and the mail carrier's letters. The hydrants
// stay on and saved; the pet goes back to the yard.
#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/core/plugins.h"
#include "engine/io/format.h"
#include "engine/io/json.h"
#include "engine/io/utf8.h"
#include "engine/scene/label3d.h"
#include "game/autotest/autotest.h"
#include "game/components/mouth_carry.h"
#include "game/core/game.h"
#include "game/core/hooks.h"
#include "game/core/i18n.h"
#include "game/main_street/hydrant.h"
#include "game/main_street/vendor.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/main_street.h"
#include "game/world/backyard.h"
#include "game/world/event_mail_carrier.h"
#include "game/world/prop.h"

namespace grivvy {

namespace {

namespace ej = engine::json;
using glm::vec3;

constexpr vec3 STREET_SPOT{-8.0f, 0.5f, 31.5f};
constexpr vec3 YARD_SPOT{0.0f, 0.5f, 4.0f};
constexpr const char* WILLING_LINE = "Oh! You want one? Okay, just one!";

std::string text_of(vec3 p) { return engine::format("(%.2f, %.2f, %.2f)", {p.x, p.y, p.z}); }

/// The pet word: its species' translated display name in lower case ("friend" without one).
std::string pet_word(const PetPawn& pet) {
    const std::string name = ej::text(pet.species(), "display_name");
    return engine::utf8::lower(tr(name.empty() ? "friend" : name));
}

bool alive(const engine::Ref<engine::Node>& n) { return n && !n->is_queued_for_deletion(); }

}  // namespace

class MainStreetCheck : public CheckPlugin {
  public:
    MainStreetCheck() : CheckPlugin("MainStreetCheck") {}

    engine::Task<> run(Autotest& t) override {
        Backyard* world = t.world.get();
        auto* street = world ? dynamic_cast<MainStreet*>(world->find_child("MainStreet")) : nullptr;
        PetPawn* pet = t.pawn.get();
        // A street that stayed idle (a town map) is as good as none.
        t._check("main_street: system attached", street && street->world && pet);
        if (!street || !street->world || !pet) co_return;
        co_await street_and_hydrants(t, *street, *pet);
        co_await vendor(t, *street, *pet);
        if (engine::Node* carrier = world->find_child("Event_mail_carrier"))
            co_await mail_carrier(t, *world, *carrier, *pet);
        t._place(YARD_SPOT, YARD_SPOT + vec3(0, 0, 4));
        co_await t._wait(0.1);
    }

  private:
    engine::Task<> street_and_hydrants(Autotest& t, MainStreet& street, PetPawn& pet) {
        // 1. The slab carries a pet put down on the far sidewalk.
        t._place(STREET_SPOT, {STREET_SPOT.x, STREET_SPOT.y, 25.0f});
        co_await t._wait(1.0);
        t._check("main_street: pawn stands on street ground", pet.global_position().y > -1.0f,
                 "pos=" + text_of(pet.global_position()));

        // 2. Both on. A hydrant that was already on (this player's save) raises nothing.
        Hydrant* yard = street.hydrant("yard");
        Hydrant* far = street.hydrant("main_street");
        const bool yard_was_on = yard && yard->active, far_was_on = far && far->active;
        street.activate_hydrant("yard");
        street.activate_hydrant("main_street");
        t._check("main_street: hydrants on",
                 (t.event_count("hydrant_on:yard") >= 1 || yard_was_on) &&
                     (t.event_count("hydrant_on:main_street") >= 1 || far_was_on));
        const Json& saved = ej::object(Game::get()->extra(), MainStreet::SAVE_ID);
        t._check("main_street: hydrants saved", ej::array(saved, "hydrants").size() >= 2, saved);

        // 3. A bite on the yard hydrant hops the pet to the street's, once the cooldown the
        // switching on started has run out.
        if (yard) {
            const vec3 at = yard->global_position();
            t._place(at + vec3(0, 0.5f, -1.5f), at + vec3(0, 0.5f, 0));
        }
        co_await t._wait(Hydrant::COOLDOWN + 0.1);
        const int hops = t.event_count("fast_travel");
        if (yard) yard->offer_item(pet);
        co_await t._wait(0.5);
        const float dist = far ? glm::length(pet.global_position() - far->global_position()) : 1e9f;
        t._check("main_street: fast travel to street hydrant",
                 t.event_count("fast_travel") > hops && dist < 3.0f,
                 engine::format("dist=%.2f", {dist}));
        co_await t._shot("main_street");
    }

    engine::Task<> vendor(Autotest& t, MainStreet& street, PetPawn& pet) {
        const engine::Ref<Vendor> vendor = street.vendor;
        // 4. A full bark 2 m away knocks the sausage loose.
        if (Vendor* v = vendor.get()) {
            const vec3 at = v->global_position();
            t._place(at + vec3(0, 0.5f, -3.0f), at + vec3(0, 0.5f, 0));
        }
        co_await t._wait(0.1);
        if (Vendor* v = vendor.get())
            v->on_bark(1.0f, v->global_position() + vec3(0, 0, -2.0f), &pet);
        co_await t._wait(0.6);
        Prop* dropped = vendor ? vendor->last_dropped.get() : nullptr;
        t._check("main_street: startled vendor drops a sausage",
                 dropped && dropped->item_id == "sausage" && !dropped->held_by);

        // 5. Calm again with a sausage in hand, a bite gets one without a chase.
        co_await t._wait(1.0);
        Vendor* v = vendor.get();
        engine::RigidBody3D* given = nullptr;
        if (v) {
            v->state = "idle";
            if (!v->sausage) v->_restock();
            given = v->offer_item(pet);
        }
        t._check("main_street: vendor shares a sausage (no chase)",
                 given && v && v->state != "chase", "state=" + (v ? v->state : std::string()));
        const std::string line = v && v->bubble ? v->bubble->text() : std::string();
        t._check("main_street: vendor line is a translated, willing line",
                 v && v->bubble && v->bubble->visible() && line == tr(WILLING_LINE), line);
        const std::string name = v ? v->_pet_name(&pet) : std::string();
        t._check("main_street: vendor names the pet by its species", v && name == pet_word(pet),
                 name);
        if (given) given->queue_free();
    }

    engine::Task<> mail_carrier(Autotest& t, Backyard& world, engine::Node& node, PetPawn& pet) {
        // 6. The gardener's word for the pet.
        if (engine::Node* gardener = world.find_child("Gardener")) {
            auto* namer = dynamic_cast<PetNamer*>(gardener);
            const std::string name = namer ? namer->_pet_name(&pet) : std::string();
            t._check("npc: gardener names the pet by its species", name == pet_word(pet), name);
        }
        auto* mail = dynamic_cast<EventMailCarrier*>(&node);
        if (!mail) co_return;
        engine::Ref<engine::Node> keep(&node);
        // A visit at the porch; a full bark scatters the letters.
        mail->_arrive();
        mail->set_global_position(mail->_porch);
        mail->state = "deliver";
        mail->_t = 5.0f;
        const vec3 at = mail->global_position();
        t._place(at + vec3(0, 0.3f, 3.0f), at + vec3(0, 0.3f, 0));
        co_await t._wait(0.1);
        if (!keep) co_return;
        mail->on_bark(1.0f, mail->global_position() + vec3(0, 0, 1.0f), &pet);
        std::vector<engine::Ref<engine::Node>> letters;
        for (const engine::Ref<Prop>& letter : mail->_letters)
            if (letter) letters.emplace_back(letter.get());
        t._check("mail: bark scatters letters", mail->state == "scattered" && !letters.empty(),
                 "state=" + mail->state);

        // 7. It waits while a pet is near a letter, leaves once the pet is away, and what is
        // left behind stays in the yard.
        co_await t._wait(0.8);
        if (!keep) co_return;
        mail->_t = 0.0f;
        co_await t._wait(0.4);
        if (!keep) co_return;
        t._check("mail: waits while a pet is near a letter", mail->state == "scattered",
                 "state=" + mail->state);
        t._place({0.0f, 0.3f, 12.0f}, {0.0f, 0.3f, 14.0f});
        // The other players' pets go too: one may stand by a letter or have fetched one.
        for (size_t i = 0; i < world.pawns.size(); ++i) {
            PetPawn* other = world.pawns[i].get();
            if (!other || other == &pet) continue;
            if (auto* bite = other->get_component_as<Bite>("bite")) bite->drop();
            other->set_global_position({1.5f * float(i), 0.3f, 14.0f});
            other->velocity = vec3(0.0f);
        }
        co_await t._wait(0.4);
        if (!keep) co_return;
        t._check("mail: leaves once the pet is away", mail->state == "walk_out",
                 "state=" + mail->state);
        mail->set_global_position(mail->_start);
        co_await t._wait(0.2);
        if (!keep) co_return;
        int left = 0;
        for (const auto& letter : letters) left += alive(letter);
        t._check("mail: left-behind letters stay as yard toys",
                 mail->state == "away" && left == int(letters.size()),
                 engine::format("state=%s alive=%d/%d", {mail->state, left, int(letters.size())}));

        // 8. The yard tidied and the carrier kept away for the rest of the run.
        for (auto* list : {&mail->_letters, &mail->_yard_letters}) {
            for (const engine::Ref<Prop>& letter : *list)
                if (letter) letter->queue_free();
            list->clear();
        }
        mail->_t = 600.0f;
    }
};

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::MainStreetCheck);
