#include <stb/stb_image.h>

#include <chrono>
#include <thread>

#include "engine/app/window.h"
#include "engine/io/image_codec.h"
#include "engine/io/utf8.h"
#include "engine/net/loopback_server.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/text_edit.h"
#include "engine/ui/ui_server.h"
#include "game/core/core_fixture.h"
#include "game/pause_menu/hold_ring.h"
#include "game/ui/widgets/report_box.h"
#include "game/world/world_fixture.h"
#include "support/net_ports.h"

using namespace grivvy;
using engine::net::LoopbackServer;

namespace {

namespace ej = engine::json;

// The body sent with status 200 wherever a test wants a report to count as delivered.
constexpr const char* DELIVERED = R"({"ok":true,"id":7})";

/// A window that is only there: it has a size and keeps the pointer's state.
struct StandInWindow : engine::WindowBackend {
    bool captured = false;
    glm::ivec2 window_size() const override { return {1280, 720}; }
    glm::ivec2 drawable_size() const override { return {1280, 720}; }
    void set_mouse_captured(bool on) override { captured = on; }
    bool mouse_captured() const override { return captured; }
    void set_emulate_touch_from_mouse(bool) override {}
    bool has_touch_screen() const override { return false; }
    std::vector<int> connected_pads() const override { return {}; }
};

/// The report box on its own under a plain scene, on the shipped data, stepped in real time.
struct ReportBoxTest : CoreFixture {
    // The scene owns the box; this pointer dangles once a test removes the box from the scene and
    // resets it.
    ReportBox* box = nullptr;

    // The order counts: the scene is changed and stepped before current_scene() is asked for a
    // child, and setup() runs before the box sees its first frame.
    void make() {
        engine::io::set_game_dir({});
        start();
        tree->change_scene_to(std::make_unique<engine::Node>("Root"));
        tree->step();
        box = tree->current_scene()->make_child<ReportBox>();
        box->setup(nullptr);
        tree->step();
    }
    // Checks the condition before the clock, so one that already holds costs no step, and returns
    // false on timeout. With a condition that is never true it is a plain wait: `pump_until([] {
    // return false; }, 0.2)` steps the tree for about 0.2 seconds. The short sleep gives the
    // network real time to move between frames.
    template <class F>
    bool pump_until(F done, double seconds = 5.0) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            tree->step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    engine::io::fs::path queue_path() const {
        return engine::io::user_path(ReportBox::PENDING_FILE);
    }
    // Puts the file down without going through the box. It takes any JSON, so a test can plant
    // entries that are no report, such as a bare 42.
    void write_queue(const Json& entries) {
        user_file(std::string(ReportBox::PENDING_FILE), engine::json::dump_compact(entries));
    }
    static Json note(const char* text) { return Json{{"kind", "bug"}, {"text", text}}; }
    // Matches part of a line, and looks through all the lines the console has gathered so far, not
    // just the newest.
    bool said(const std::string& text) const {
        return std::any_of(console.begin(), console.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    // Sends one edge of a click. A hold is a press, some tree steps, then a release; without steps
    // in between no time passes for the button.
    void mouse(glm::vec2 at, bool pressed) {
        engine::InputEvent e;
        e.type = engine::InputType::MouseButton;
        e.button = 1;
        e.pressed = pressed;
        e.position = at;
        tree->push_input(e);
    }
    glm::vec2 centre_of(engine::Control& c) {
        engine::Rect2 r = c.global_rect();
        return r.position + r.size * 0.5f;
    }
};

/// The width and height in a JPEG's frame header.
glm::ivec2 jpeg_size(const std::vector<uint8_t>& jpeg) {
    int w = 0, h = 0, n = 0;
    // Reads the header without decoding the pixels. Bytes that are no image, or none at all, give
    // 0 by 0, so a failed encoding shows up as a wrong size in the comparison.
    if (!stbi_info_from_memory(jpeg.data(), int(jpeg.size()), &w, &h, &n)) return {0, 0};
    return {w, h};
}

}  // namespace

TEST_F(ReportBoxTest, ANoteIsCutByCharactersNeverInsideOne) {
    make();
    box->open();
    std::string long_note;
    // This letter takes two bytes in UTF-8, so the note is 700 characters but 1400 bytes. The 600
    // that are kept make 1200 bytes; a limit counted in bytes would give another length and could
    // split a letter.
    for (int i = 0; i < 700; ++i) long_note += "ç";
    box->set_text(long_note);
    EXPECT_EQ(engine::utf8::length(box->text()), 600u);
    EXPECT_EQ(engine::utf8::sanitize(box->text()), box->text()) << "valid UTF-8";
    EXPECT_EQ(box->_counter->text(), "600/600");
    // The report carries the cut text, not the 700 characters that were passed in.
    EXPECT_EQ(ej::text(box->build_report(), "text"), box->text());
}

TEST_F(ReportBoxTest, HoldingSendForASecondSendsAndATapDoesNot) {
    LoopbackServer server;
    ASSERT_GT(server.start({200, DELIVERED}), 0);
    make();
    box->server_url = server.base_url();
    box->open();
    box->set_text("the gnome moved");
    const glm::vec2 send = centre_of(*box->_send);

    // Three steps are far short of the full hold. The 20 steps after the release let the ring run
    // back to exactly 0, so that taps cannot add up to a send.
    mouse(send, true);
    tree->step(3);
    mouse(send, false);
    tree->step(20);
    EXPECT_EQ(box->_ring->progress(), 0.0f);
    EXPECT_EQ(server.request_count(), 0u);

    mouse(send, true);
    // At 60 steps a second, 30 steps fill half of the one-second ring. The next 35 bring the hold
    // to 65, past the 60 it needs, before the button is let go.
    tree->step(30);
    EXPECT_NEAR(box->_ring->progress(), 0.5f, 0.05f);
    tree->step(35);
    mouse(send, false);
    ASSERT_TRUE(pump_until([&] { return !box->is_open(); }));
    // Exactly one: holding on for a few steps after the ring is full must not send the note twice.
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(box->sent_ok, 1);
    EXPECT_FALSE(tree->paused());
}

TEST_F(ReportBoxTest, AQueueThatCannotBeWrittenIsReportedNotSaved) {
    make();
    ASSERT_TRUE(engine::io::make_dirs(queue_path()));  // a folder where the file should go
    // Nobody listens on this port, so the send fails and the note heads for the queue, where the
    // write fails as well.
    box->server_url = "http://127.0.0.1:" + std::to_string(closed_port());
    box->open();
    box->set_text("no server and no room");
    // True only means that the send has begun. How it ended is known some frames later, hence the
    // wait for the console line.
    ASSERT_TRUE(box->send_now());
    ASSERT_TRUE(pump_until([&] { return said("[Report] could not write"); }));
    // One more frame after the message, so the box has finished reacting before its state is read.
    tree->step();
    EXPECT_TRUE(box->is_open()) << "the note is still there to try again";
    EXPECT_EQ(box->_send->text(), "Hold to send");
    EXPECT_FALSE(box->_send->disabled());
    EXPECT_TRUE(said("[Report] could not write reports_pending.json"));
    EXPECT_FALSE(said("saved, I'll send it"));
}

TEST_F(ReportBoxTest, AQueueFileThatIsNoListIsSetAsideNotWrittenOver) {
    make();
    // A list cut off in the middle, which does not parse. The box has to start a new queue without
    // losing these bytes.
    user_file(std::string(ReportBox::PENDING_FILE), "{\"half\": [");
    box->server_url = "http://127.0.0.1:" + std::to_string(closed_port());
    box->open();
    box->set_text("queued over a broken file");
    ASSERT_TRUE(box->send_now());
    ASSERT_TRUE(pump_until([&] { return !box->is_open(); }));
    const Json queue = box->pending();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(ej::text(queue[0], "text"), "queued over a broken file");
    // The old content must survive unchanged under the same name with ".bad" added. A missing file
    // reads as an empty string here and fails the comparison.
    EXPECT_EQ(engine::io::read_file(queue_path().string() + ".bad").value_or(""), "{\"half\": [");
    EXPECT_FALSE(box->is_open());
}

TEST_F(ReportBoxTest, ReSendingDropsWhatTheServerRefusesAndStopsAtWhatMayWorkLater) {
    LoopbackServer server;
    ASSERT_GT(server.start(), 0);
    // The quotes are part of the search, so a whole text value has to match. A 400 means the
    // server will never take the report, a 503 that it may do so later; the rest are accepted.
    server.set_responder([](const LoopbackServer::Request& r) {
        if (r.body.find("\"refused\"") != std::string::npos)
            return LoopbackServer::Reply{400, R"({"ok":false})"};
        if (r.body.find("\"later\"") != std::string::npos) return LoopbackServer::Reply{503, ""};
        return LoopbackServer::Reply{200, DELIVERED};
    });
    make();
    box->server_url = server.base_url();
    // Traced through: "refused" gets 400 and is dropped, 42 is dropped without a request, "fine"
    // is delivered, "later" gets 503 and stops the run, and "last" is never tried. Five entries,
    // three requests, two left in their old order.
    write_queue(Json::array({note("refused"), 42, note("fine"), note("later"), note("last")}));
    box->flush_pending();
    ASSERT_TRUE(
        pump_until([&] { return server.request_count() >= 3 && box->pending().size() == 2; }));
    // Keeps stepping after the expected state is reached, so that a fourth request arriving late
    // would still be counted.
    pump_until([] { return false; }, 0.2);
    EXPECT_EQ(server.request_count(), 3u) << "refused, fine, later; then it stops";
    const Json rest = box->pending();
    ASSERT_EQ(rest.size(), 2u);
    EXPECT_EQ(ej::text(rest[0], "text"), "later");
    EXPECT_EQ(ej::text(rest[1], "text"), "last");

    // Without the responder nothing is refused any more, so both remaining notes go out. An
    // emptied queue means no file at all, not a file with an empty list.
    server.set_responder({});
    box->flush_pending();
    ASSERT_TRUE(pump_until([&] { return !engine::io::exists(queue_path()); }));
}

TEST_F(ReportBoxTest, AReportOnItsWayWhenTheBoxGoesStaysInTheQueue) {
    SilentPort silent;
    make();
    box->server_url = silent.url();
    write_queue(Json::array({note("waiting")}));
    box->flush_pending();  // the queued note hangs at the server
    tree->step();
    // remove_child() hands over ownership and reset() destroys the box at once, in the middle of
    // its request. `box` must not be used after this.
    tree->current_scene()->remove_child(box).reset();
    // Read straight from disk, as there is no box left to ask. A missing or broken file becomes a
    // null value of size 0 and fails the check below.
    Json queue =
        engine::json::parse(engine::io::read_file(queue_path()).value_or("")).value_or(Json());
    ASSERT_EQ(queue.size(), 1u);

    auto* fresh = tree->current_scene()->make_child<ReportBox>();
    fresh->setup(nullptr);
    // Clears away the first note, so the one entry found later can only be the note typed into the
    // second box, which was never in the queue before.
    engine::io::remove_file(queue_path());
    fresh->server_url = silent.url();
    fresh->open();
    fresh->set_text("sent as the scene goes");
    ASSERT_TRUE(fresh->send_now());
    tree->step();
    tree->current_scene()->remove_child(fresh).reset();
    queue = engine::json::parse(engine::io::read_file(queue_path()).value_or("")).value_or(Json());
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(ej::text(queue[0], "text"), "sent as the scene goes");
    // The second box was open when it was destroyed; it must not leave the game paused behind it.
    EXPECT_FALSE(tree->paused());
}

TEST_F(ReportBoxTest, CancelWhileSendingDropsTheReport) {
    // A server that never answers keeps the box in its sending state for as long as the test needs
    // to look at it and cancel.
    SilentPort silent;
    make();
    box->server_url = silent.url();
    box->open();
    box->set_text("never mind");
    ASSERT_TRUE(box->send_now());
    EXPECT_EQ(box->_send->text(), "Sending...");
    EXPECT_TRUE(box->_send->disabled());
    box->cancel();
    // Time for a late result to do harm: the cancelled note must neither reopen the box nor turn
    // up in the queue. This differs from a box that is destroyed while sending, which keeps its
    // note.
    pump_until([] { return false; }, 0.2);
    EXPECT_FALSE(box->is_open());
    EXPECT_FALSE(tree->paused());
    EXPECT_FALSE(engine::io::exists(queue_path()));
}

TEST_F(ReportBoxTest, TheScreenshotIsOfTheGameBeforeTheWindowShows) {
    make();
    engine::os::set_display_server_name("offscreen");
    StandInWindow backend;
    auto& window = tree->server<engine::Window>();
    window.attach(&backend);

    box->open();
    EXPECT_TRUE(window.capture_pending()) << "asked for the next frame";
    EXPECT_EQ(box->modulate().a, 0.0f) << "that frame does not show the window";
    // The frame comes back: the game under a see-through box.
    engine::Image frame(1280, 720, engine::Color{0.2f, 0.6f, 0.3f, 1.0f});
    // These three calls play the renderer: take the request, hand in the picture with its frame
    // number, then announce that the frame was drawn. The box becomes opaque only after the last
    // one.
    ASSERT_TRUE(window.take_capture_request());
    window.store_capture(frame, tree->process_frames());
    tree->frame_was_drawn();
    EXPECT_EQ(box->modulate().a, 1.0f) << "shown once the picture is taken";
    box->set_text("with a picture");
    box->server_url = "http://127.0.0.1:" + std::to_string(closed_port());
    ASSERT_TRUE(box->send_now());
    // The report can be read right after send_now(), so it does not matter that the port is
    // closed.
    const std::string shot = ej::text(box->last_sent(), "screenshot");
    auto bytes = engine::io::base64_decode(shot);
    ASSERT_TRUE(bytes);
    // 1280 by 720 halved, which brings the width to 640 and keeps the shape.
    EXPECT_EQ(jpeg_size(*bytes), glm::ivec2(640, 360));
    // The backend lives on this test's stack, so the window has to let go of it before the test
    // returns. The display name goes back too, for the tests that follow.
    window.attach(nullptr);
    engine::os::set_display_server_name("headless");
}

TEST(ReportShotTest, NoPictureOfAMissingTinyOrBlackFrameAndWideOnesAreScaledDown) {
    using engine::Color;
    EXPECT_TRUE(ReportBox::shot_jpeg(engine::Image()).empty());
    // One short side is enough for a refusal: 7 pixels wide, although 300 high.
    EXPECT_TRUE(ReportBox::shot_jpeg(engine::Image(7, 300, Color{1, 1, 1, 1})).empty());
    EXPECT_TRUE(
        ReportBox::shot_jpeg(engine::Image(800, 600, Color{0.01f, 0.01f, 0.02f, 1})).empty());
    // 1920 shrinks to 640, a factor of 3, and 1081 / 3 = 360.33 becomes 360. The picture of 320 by
    // 200 below is already narrower than 640 and is not enlarged.
    const auto wide = ReportBox::shot_jpeg(engine::Image(1920, 1081, Color{0.5f, 0.4f, 0.3f, 1}));
    EXPECT_EQ(jpeg_size(wide), glm::ivec2(640, 360));
    const auto small = ReportBox::shot_jpeg(engine::Image(320, 200, Color{0.5f, 0.4f, 0.3f, 1}));
    EXPECT_EQ(jpeg_size(small), glm::ivec2(320, 200));
}

namespace {
struct ReportRoundTrip : WorldFixture {};
}  // namespace

TEST_F(ReportRoundTrip, ANoteWrittenWhileTheServerIsDownIsDeliveredAtTheNextStart) {
    // The first run: the server is down, so the note waits in the queue after quitting.
    start_world({"--server=http://127.0.0.1:" + std::to_string(closed_port())});
    auto* box = dynamic_cast<ReportBox*>(hud_widget("ReportBox"));
    ASSERT_NE(box, nullptr);
    box->open();
    box->set_text("the sprinkler soaked the cake");
    ASSERT_TRUE(box->send_now());
    // At most 500 steps with 2 ms of sleep each, about a second or more, so a box that never
    // closes fails a check instead of hanging the run.
    for (int i = 0; i < 500 && box->is_open(); ++i) {
        tree->step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Destroying the tree stands for quitting the game. `box` goes with it; only the file carries
    // the note on.
    tree.reset();
    const auto queue = engine::io::user_path(ReportBox::PENDING_FILE);
    ASSERT_TRUE(engine::io::exists(queue));

    // The next start, with the server up: the queue goes out and the file goes.
    LoopbackServer server;
    ASSERT_GT(server.start({200, DELIVERED}), 0);
    // Nobody opens a box or flushes the queue in this run, so starting up has to do it. The note
    // goes to the address given now, not to the one it was written under.
    start_world({"--server=" + server.base_url()});
    for (int i = 0; i < 500 && engine::io::exists(queue); ++i) {
        tree->step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(engine::io::exists(queue));
    ASSERT_EQ(server.request_count(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/api/v1/report");
    auto body = engine::json::parse(server.requests()[0].body).value_or(Json());
    EXPECT_EQ(ej::text(body, "text"), "the sprinkler soaked the cake");
}
