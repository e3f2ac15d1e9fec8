/*
 * Builds and runs the two-photo album window. setup() builds the control tree once and hides it;
 * after that open_book(), turn() and a language change while the album is showing all go through
 * show_page(), which reads the photo list afresh and fills the existing slots. process() polls
 * input each frame and either closes the book or turns a page. The control lock taken on opening
 * is remembered in locked_pet_, so closing and leaving the tree can both give it back through
 * release_pet().
 */
#include "game/ui/widgets/scrapbook.h"

#include <algorithm>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/json.h"
#include "engine/ui/containers.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/texture.h"
#include "game/core/game.h"
#include "game/core/i18n.h"
#include "game/pawn/pet_pawn.h"
#include "game/systems/scrapbook_album.h"
#include "game/ui/prompts.h"

namespace grivvy {

namespace ej = engine::json;
using engine::Color;

namespace {

constexpr Color DIM{0.0f, 0.0f, 0.0f, 0.6f};
constexpr std::string_view PAGE_COLOR = "#f3e6c8", COVER_COLOR = "#7a4e2d";
constexpr std::string_view INK = "#5a3a22", STICKER_INK = "#d2452b", CAPTION_INK = "#3a3a3a";
constexpr float COVER_BORDER = 6.0f, CORNER = 14.0f, MARGIN = 18.0f;
constexpr float FRAME_MARGIN = 10.0f, FRAME_SHADOW = 6.0f;
constexpr float SLOT_GAP = 44.0f;
constexpr int TITLE_SIZE = 30, FOOTER_SIZE = 20, STICKER_SIZE = 22, CAPTION_SIZE = 17;
constexpr float TURN_PITCH = 1.4f;

// set_rotation() is given radians while the tilt is kept in degrees: 2 degrees becomes about
// 0.035.
float radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }

/// A label in the screen font in ink on paper: no outline.
engine::Label* ink_label(engine::Control& parent, int size, std::string_view color) {
    engine::Label* label = HudHost::_label(parent, size, Color::hex(color));
    label->set_outline_size(0);
    label->set_horizontal_alignment(engine::HAlign::Center);
    return label;
}

}  // namespace

ScrapbookViewer::ScrapbookViewer() : engine::Control("ScrapbookViewer") {}

ScrapbookViewer::~ScrapbookViewer() = default;

void ScrapbookViewer::setup(HudHost& hud) {
    pawn_ = hud.pawn;
    add_to_group(GROUP);
    build();
    hide();
    // A hidden album needs no refresh on a language change, because open_book() writes every text
    // again through show_page().
    if (I18n* i18n = I18n::get())
        i18n->language_changed.connect(this, [this](const std::string&) {
            if (visible()) show_page();
        });
}

void ScrapbookViewer::build() {
    set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    set_mouse_filter(engine::MouseFilter::Ignore);
    auto* dim = make_child<engine::ColorRect>(DIM, "Dim");
    dim->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);

    // The album: a paper page in a leather cover, centred.
    auto* window = make_child<engine::PanelContainer>("Window");
    engine::StyleBoxFlat page_style = engine::StyleBoxFlat::filled(Color::hex(PAGE_COLOR), CORNER);
    page_style.set_border_width_all(COVER_BORDER);
    page_style.border_color = Color::hex(COVER_COLOR);
    page_style.set_content_margin_all(MARGIN);
    window->set_style(page_style);
    // Anchored at the middle of the screen and moved back by half its size: 780 x 460 gives
    // offsets of -390 and -230.
    HudHost::_pin(*window, 0.5f, 0.5f, -WINDOW.x / 2, -WINDOW.y / 2, WINDOW.x, WINDOW.y);
    auto* column = window->make_child<engine::VBoxContainer>("Page");
    column->set_mouse_filter(engine::MouseFilter::Ignore);
    column->set_separation(10.0f);
    title = ink_label(*column, TITLE_SIZE, INK);

    auto* row = column->make_child<engine::HBoxContainer>("Photos");
    row->set_mouse_filter(engine::MouseFilter::Ignore);
    row->set_alignment(engine::BoxContainer::Alignment::Center);
    row->set_separation(SLOT_GAP);
    row->set_v_size_flags(engine::size_flags::EXPAND_FILL);
    // The slots are filled by hand, one per side with opposite tilts, so a larger PER_PAGE needs
    // more calls here; show_page() skips a slot whose frame is null. Two frames of 320 + 2 * 10 px
    // and the 44 px gap take 724 px of the 744 px that the page margins leave, so a wider
    // thumbnail or gap soon outgrows the window.
    slots[0] = build_slot(*row, -TILT_DEG);
    slots[1] = build_slot(*row, TILT_DEG);

    footer = ink_label(*column, FOOTER_SIZE, INK);
}

ScrapbookViewer::Slot ScrapbookViewer::build_slot(engine::Control& row, float tilt_deg) {
    Slot slot;
    auto* frame = row.make_child<engine::PanelContainer>("Frame");
    engine::StyleBoxFlat white = engine::StyleBoxFlat::filled(engine::colors::WHITE, 3.0f);
    white.set_content_margin_all(FRAME_MARGIN);
    white.shadow_size = FRAME_SHADOW;
    white.shadow_color = {0.0f, 0.0f, 0.0f, 0.35f};
    white.shadow_offset = {3.0f, 4.0f};
    frame->set_style(white);
    frame->set_v_size_flags(engine::size_flags::SHRINK_CENTER);
    frame->set_rotation(radians(tilt_deg));
    slot.column = frame;

    auto* stack = frame->make_child<engine::VBoxContainer>("Stack");
    stack->set_mouse_filter(engine::MouseFilter::Ignore);
    stack->set_separation(6.0f);
    auto* picture = stack->make_child<engine::TextureRect>("Picture");
    picture->set_custom_minimum_size(glm::vec2(THUMB));
    picture->set_mouse_filter(engine::MouseFilter::Ignore);
    slot.picture = picture;
    slot.sticker = ink_label(*stack, STICKER_SIZE, STICKER_INK);
    slot.caption = ink_label(*stack, CAPTION_SIZE, CAPTION_INK);
    // Fixes the caption's minimum width to the picture's, so that a long caption has a width to
    // wrap at.
    slot.caption->set_custom_minimum_size({float(THUMB.x), 0.0f});
    slot.caption->set_autowrap(true);
    return slot;
}

// ---- opening, closing, pages ----

void ScrapbookViewer::open_book() {
    show();
    if (engine::SceneTree* t = tree()) opened_frame_ = t->process_frames();
    // Starts at the end of the album: with 5 photos page_count() is 3, so page becomes 2.
    page = page_count() - 1;
    show_page();
    // The album holds player 1's pet by its own name: a hold someone else has stays theirs.
    if (PetPawn* pet = pawn_.get(); pet && !pet->control_locked.held_by(LOCK)) {
        // locked_pet_ is set only together with a hold taken here. When LOCK was already held it
        // keeps its earlier value, so opening twice neither holds twice nor loses the pet to
        // release.
        pet->control_locked.hold(LOCK);
        locked_pet_ = pet;
    }
    if (Game* game = Game::get()) game->play_sfx("chime");
}

void ScrapbookViewer::close_book() {
    hide();
    // Lets go of the page's textures while the album is closed; show_page() loads them again on
    // the next opening.
    for (Slot& slot : slots)
        if (engine::TextureRect* picture = slot.picture.get()) picture->set_texture(nullptr);
    release_pet();
}

// Can be called repeatedly: the reset makes a second call do nothing. It releases the pet that was
// locked, not whatever pawn_ refers to by now.
void ScrapbookViewer::release_pet() {
    if (PetPawn* pet = locked_pet_.get()) pet->control_locked.release(LOCK);
    locked_pet_.reset();
}

// Covers an album that leaves the tree while still open, which would otherwise leave the pet
// locked.
void ScrapbookViewer::exit_tree() { release_pet(); }

int ScrapbookViewer::page_count() const {
    const Game* game = Game::get();
    const int photos = game ? int(scrapbook_album::photos(game->extra()).size()) : 0;
    // Integer rounding up: 5 photos give (5 + 1) / 2 = 3 pages. None gives 0, raised to 1 so that
    // an empty album still has a page to show.
    return std::max(1, (photos + PER_PAGE - 1) / PER_PAGE);
}

void ScrapbookViewer::process(double) {
    engine::SceneTree* t = tree();
    // The press that opened the album does not also close it.
    if (!visible() || !t || t->process_frames() == opened_frame_) return;
    const engine::InputMap& input = engine::InputMap::of(*t);
    // Closing is tested first and returns, so a page turn pressed in the same frame is dropped.
    if (input.is_action_just_pressed("bark") || input.is_action_just_pressed("scrapbook")) {
        close_book();
        return;
    }
    if (input.is_action_just_pressed("move_left") && page > 0)
        turn(-1);
    else if (input.is_action_just_pressed("move_right") && page < page_count() - 1)
        turn(+1);
}

// Does no range check of its own: process() tests the ends first, so that no sound plays when
// there is no page to turn to.
void ScrapbookViewer::turn(int by) {
    page += by;
    show_page();
    if (Game* game = Game::get()) game->play_sfx("step", std::nullopt, TURN_PITCH);
}

void ScrapbookViewer::show_page() {
    const Game* game = Game::get();
    const std::vector<const Json*> photos =
        game ? scrapbook_album::photos(game->extra()) : std::vector<const Json*>{};
    // Counted from the list just fetched, so the page number, the footer and the indexes below
    // agree. The clamp keeps page valid if the list has shrunk since the last show.
    const int pages = std::max(1, (int(photos.size()) + PER_PAGE - 1) / PER_PAGE);
    page = std::clamp(page, 0, pages - 1);
    if (title)
        title->set_text(photos.empty()
                            ? trf("My Scrapbook: take a photo with %s!", {Prompts::tag("photo", 0)})
                            : tr("My Scrapbook"));
    if (footer)
        footer->set_text(trf("<  %s  >     %s", {trf("Page %d of %d", {page + 1, pages}),
                                                 trf("%s close", {Prompts::tag("bark", 0)})}));
    for (int k = 0; k < PER_PAGE; ++k) {
        Slot& slot = slots[size_t(k)];
        engine::PanelContainer* column = slot.column.get();
        if (!column) continue;
        // Page 2 with k = 1 gives index 5; in an album of 5 photos that is past the end, so the
        // right frame is hidden and its old contents are left alone.
        const size_t index = size_t(page) * PER_PAGE + size_t(k);
        column->set_visible(index < photos.size());
        if (index >= photos.size()) continue;
        show_photo(slot, *photos[index]);
        // Tilted about its middle.
        column->set_pivot_offset(column->size() * 0.5f);
    }
}

void ScrapbookViewer::show_photo(Slot& slot, const Json& entry) {
    // The lines: the system's texts, or the raw keys translated while it is missing.
    const bool system = tree() && tree()->first_node_in_group(Scrapbook::GROUP);
    if (engine::Label* sticker = slot.sticker.get())
        sticker->set_text(system ? Scrapbook::sticker_text(entry)
                                 : tr(ej::text(entry, "sticker", "Best %s Ever")));
    if (engine::Label* caption = slot.caption.get())
        caption->set_text(system ? Scrapbook::caption_text(entry) : tr(ej::text(entry, "caption")));
    // The picture, read from disk now.
    engine::TextureRect* picture = slot.picture.get();
    if (!picture) return;
    scrapbook_album::Photo photo = scrapbook_album::load_photo(ej::text(entry, "file"));
    switch (photo.state) {
        case scrapbook_album::PhotoState::Placeholder:
            // Slots are reused from page to page, so the stretch mode is set again with each new
            // texture; otherwise a photo could inherit the placeholder's mode. 80 x 45 fills 320 x
            // 180 at exactly four times its size.
            picture->set_stretch(engine::TextureRect::Stretch::Scale);
            picture->set_texture(engine::PixelTexture::solid(PLACEHOLDER.x, PLACEHOLDER.y,
                                                             Color::hex(PLACEHOLDER_COLOR)));
            break;
        case scrapbook_album::PhotoState::Unreadable:
            // Clears the picture left from the previous page, which would otherwise appear above
            // this entry's sticker and caption.
            picture->set_texture(nullptr);
            break;
        case scrapbook_album::PhotoState::Picture:
            // Scaled down to the slot before the texture is made, so the texture holds 320 x 180
            // pixels whatever the file's size. The image is then moved out, and photo.image must
            // not be used afterwards.
            photo.image.resize(THUMB.x, THUMB.y, engine::Image::Interpolation::Bilinear);
            picture->set_stretch(engine::TextureRect::Stretch::KeepAspectCentered);
            picture->set_texture(std::make_shared<engine::PixelTexture>(std::move(photo.image)));
            break;
    }
}

}  // namespace grivvy

GRIVVY_PLUGIN(grivvy::ScrapbookViewer);
