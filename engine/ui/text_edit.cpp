/*
 * Edits multi-line text held as code points, with a caret index that runs from 0 to the text's
 * length. Edits and setters mark the line table as dirty, and lines() rebuilds it when it is next
 * needed. Caret movement, clicks and drawing share that table and the same glyph measuring, which
 * keeps the caret on the drawn letters. User edits end in edited(), which emits text_changed;
 * set_text changes the text without the signal. Scrolling is settled during drawing, where the
 * caret's row is brought into view.
 */
#include "engine/ui/text_edit.h"

#include <algorithm>
#include <cmath>

#include "engine/io/utf8.h"
#include "engine/text/font.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_server.h"

namespace engine {
namespace {

// Turns away control characters except the newline. A carriage return is dropped, so pasted "\r\n"
// line ends become plain "\n".
bool typable(char32_t c) {
    return c == U'\n' || (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0));
}

// Keys that type something: letters and digits, space and punctuation, the keypad's digits and
// signs (not Return, Escape, Backspace, Tab nor the keypad's Enter).
bool printable_key(int key) {
    return (key >= 4 && key <= 39) || (key >= 44 && key <= 56) ||
           (key >= 84 && key <= 99 && key != 88);
}

}  // namespace

TextEdit::TextEdit(std::string name) : Control(std::move(name)) {
    set_focus_mode(FocusMode::All);
    style_ = StyleBoxFlat::filled({0.06f, 0.06f, 0.08f, 0.9f}, 4.0f);
    style_.set_content_margin_all(6.0f);
    StyleBoxFlat focus;
    focus.draw_center = false;
    focus.set_border_width_all(2.0f);
    focus.border_color = {1.0f, 1.0f, 1.0f, 0.75f};
    focus.set_corner_radius_all(4.0f);
    focus_style_ = focus;
}

std::string TextEdit::text() const { return utf8::encode(text_); }

void TextEdit::set_text(std::string_view text) {
    text_.clear();
    for (char32_t c : utf8::decode(text))
        if (typable(c) || c == U'\t') text_.push_back(c);
    // The caret keeps its index and moves only if the new text is shorter.
    caret_ = std::min(caret_, text_.size());
    lines_dirty_ = true;
    update_minimum_size();
    moved();
}

void TextEdit::set_caret(size_t index) {
    caret_ = std::min(index, text_.size());
    moved();
}

void TextEdit::insert_text_at_caret(std::string_view text) {
    std::u32string add;
    for (char32_t c : utf8::decode(text))
        if (typable(c)) add.push_back(c);
    // Input that filters down to nothing leaves the text alone and emits no signal.
    if (add.empty()) return;
    text_.insert(caret_, add);
    caret_ += add.size();
    edited();
}

// Counts paragraphs, not wrapped rows: an empty text has 1 line and "a\nb\n" has 3.
int TextEdit::line_count() const {
    return 1 + static_cast<int>(std::count(text_.begin(), text_.end(), U'\n'));
}

int TextEdit::visual_line_count() const {
    (void)size();  // lays out first, so the wrap width is current
    return static_cast<int>(lines().size());
}

void TextEdit::set_placeholder(std::string text) {
    placeholder_ = std::move(text);
    queue_redraw();
}

// The minimum size does not depend on wrapping, so it needs no update here.
void TextEdit::set_wrap(bool on) {
    wrap_ = on;
    lines_dirty_ = true;
    queue_redraw();
}

void TextEdit::set_font(Font font) {
    font_ = font;
    lines_dirty_ = true;
    update_minimum_size();
    queue_redraw();
}

void TextEdit::set_font_size(int px) {
    font_size_ = std::clamp(px, FontLibrary::MIN_SIZE, FontLibrary::MAX_SIZE);
    lines_dirty_ = true;
    update_minimum_size();
    queue_redraw();
}

void TextEdit::set_font_color(Color c) {
    font_color_ = c;
    queue_redraw();
}

void TextEdit::set_placeholder_color(Color c) {
    placeholder_color_ = c;
    queue_redraw();
}

void TextEdit::set_caret_color(Color c) {
    caret_color_ = c;
    queue_redraw();
}

// The box's margins set the content width, so a new style can change where lines break.
void TextEdit::set_style(const StyleBoxFlat& box) {
    style_ = box;
    lines_dirty_ = true;
    update_minimum_size();
    queue_redraw();
}

void TextEdit::set_focus_style(std::optional<StyleBoxFlat> box) {
    focus_style_ = std::move(box);
    queue_redraw();
}

Rect2 TextEdit::content() const {
    return style_.content_rect(Rect2(glm::vec2(0.0f), placed_size()));
}

void TextEdit::size_changed() { lines_dirty_ = true; }

// The signal goes last, so handlers see the finished text, caret and a table marked for
// rebuilding.
void TextEdit::edited() {
    lines_dirty_ = true;
    update_minimum_size();
    moved();
    text_changed.emit();
}

// Forgets the column that Up and Down aim for; -1 means none is set.
void TextEdit::moved() {
    wanted_x_ = -1.0f;
    queue_redraw();
}

// Splits the text into half-open ranges. A newline belongs to no range, and a wrapped row ends
// where the next one starts. There is at least one row, even for empty text, which callers rely on
// when they index or clamp. The returned reference is to the cache itself, so its contents change
// when a later call rebuilds it.
const std::vector<TextEdit::Line>& TextEdit::lines() const {
    // Width 0 stands for no wrapping and skips the measuring loop below.
    float width = wrap_ ? content().size.x : 0.0f;
    if (!lines_dirty_ && width == lines_width_) return lines_;
    lines_dirty_ = false;
    lines_width_ = width;
    lines_.clear();
    FontLibrary& lib = FontLibrary::shared();
    size_t p = 0;
    for (;;) {
        size_t stop = text_.find(U'\n', p);
        size_t end = stop == std::u32string::npos ? text_.size() : stop;
        // Greedy breaks: after the last space that fits, else inside a word that is too long.
        size_t start = p;
        float x = 0.0f;
        size_t after_space = std::u32string::npos;
        for (size_t i = p; i < end && width > 0.0f; ++i) {
            float w = lib.advance(font_, font_size_, text_[i]);
            if (i > start) w += lib.kerning(font_, font_size_, text_[i - 1], text_[i]);
            // Spaces may hang over the edge, so a row does not begin with the space that
            // overflowed. Requiring i > start leaves at least one character in a row, even if that
            // glyph is wider than the control.
            if (x + w > width && i > start && text_[i] != U' ') {
                // With glyphs 10 px wide, width 40 and no kerning, "ab cd" overflows at d; the cut
                // goes to 3, after the space, giving 0..3 and 3..5. "abcde" has no space and is
                // cut at 4.
                size_t cut =
                    (after_space != std::u32string::npos && after_space > start) ? after_space : i;
                lines_.push_back({start, cut, false});
                start = cut;
                after_space = std::u32string::npos;
                x = 0.0f;
                // The cut may lie before i, so the part already moved to the new row is measured
                // again.
                for (size_t k = start; k <= i; ++k) {
                    x += lib.advance(font_, font_size_, text_[k]);
                    if (k > start) x += lib.kerning(font_, font_size_, text_[k - 1], text_[k]);
                }
            } else {
                x += w;
            }
            if (text_[i] == U' ') after_space = i + 1;
        }
        lines_.push_back({start, end, true});
        if (stop == std::u32string::npos) break;
        p = stop + 1;
    }
    return lines_;
}

// An index on a wrap boundary belongs to the row that starts there, while one at the end of a
// paragraph stays on that row. In the split 0..3 and 3..5, index 3 is on the second row and index
// 5 at its end.
int TextEdit::line_of(size_t index) const {
    const auto& ls = lines();
    for (size_t i = 0; i < ls.size(); ++i) {
        if (index >= ls[i].start &&
            (index < ls[i].end || (index == ls[i].end && ls[i].paragraph_end)))
            return static_cast<int>(i);
    }
    return static_cast<int>(ls.size()) - 1;
}

float TextEdit::x_in_line(const Line& line, size_t index) const {
    FontLibrary& lib = FontLibrary::shared();
    float x = 0.0f;
    for (size_t k = line.start; k < index && k < line.end; ++k) {
        if (k > line.start) x += lib.kerning(font_, font_size_, text_[k - 1], text_[k]);
        x += lib.advance(font_, font_size_, text_[k]);
    }
    return x;
}

// Picks the gap nearest to x by comparing with the middle of each glyph. With 10 px glyphs x = 14
// gives the gap after the first and x = 16 the one after the second; a negative x gives the row's
// start.
size_t TextEdit::index_at(const Line& line, float x) const {
    FontLibrary& lib = FontLibrary::shared();
    float pen = 0.0f;
    for (size_t k = line.start; k < line.end; ++k) {
        float w = lib.advance(font_, font_size_, text_[k]);
        if (k > line.start) pen += lib.kerning(font_, font_size_, text_[k - 1], text_[k]);
        if (x < pen + w * 0.5f) return k;
        pen += w;
    }
    // The end of a wrapped line is the start of the next one: stay before its trailing space.
    if (!line.paragraph_end && line.end > line.start && text_[line.end - 1] == U' ')
        return line.end - 1;
    return line.end;
}

// Asks for one row whatever the text, since longer text scrolls.
glm::vec2 TextEdit::compute_minimum_size() const {
    float line = FontLibrary::shared().metrics(font_, font_size_).line_height;
    return style_.minimum_size() + glm::vec2(line, std::ceil(line));
}

void TextEdit::gui_input(const InputEvent& event) {
    if (event.type == InputType::MouseButton && event.button == 1 && event.pressed) {
        const auto& ls = lines();
        Rect2 c = content();
        float lh = FontLibrary::shared().metrics(font_, font_size_).line_height;
        int row = scroll_ + static_cast<int>(
                                std::floor((event.position.y - c.position.y) / std::max(lh, 1.0f)));
        // Clicks above or below the text go to the first or last row.
        row = std::clamp(row, 0, static_cast<int>(ls.size()) - 1);
        caret_ = index_at(ls[row], event.position.x - c.position.x);
        moved();
        accept_event();
        return;
    }
    if (event.type == InputType::Text) {
        insert_text_at_caret(event.text);
        accept_event();
        return;
    }
    if (event.type != InputType::Key) return;
    if (!event.pressed) {
        // Typed characters arrive as Text events, yet the matching key events are accepted as
        // well, on release here and on press in the default case, so that they count as handled by
        // this control.
        if (printable_key(event.key)) accept_event();
        return;
    }
    // The cases below read this table before they change the text, as a rebuild would alter it
    // under the reference.
    const auto& ls = lines();
    int row = line_of(caret_);
    switch (event.key) {
        case ui_keys::BACKSPACE:
            if (caret_ > 0) {
                text_.erase(caret_ - 1, 1);
                // Moved before edited(), so that the signal's handlers find the caret within the
                // shortened text.
                --caret_;
                edited();
            }
            break;
        case ui_keys::DELETE:
            if (caret_ < text_.size()) {
                text_.erase(caret_, 1);
                edited();
            }
            break;
        case ui_keys::LEFT:
            // At the start of the text the caret stays, but the key is still accepted.
            if (caret_ > 0) set_caret(caret_ - 1);
            break;
        case ui_keys::RIGHT:
            if (caret_ < text_.size()) set_caret(caret_ + 1);
            break;
        case ui_keys::HOME:
            set_caret(ls[row].start);
            break;
        case ui_keys::END:
            // An x far beyond the row selects its last caret place.
            set_caret(index_at(ls[row], 1e9f));
            break;
        case ui_keys::UP:
        case ui_keys::DOWN: {
            int to = row + (event.key == ui_keys::UP ? -1 : 1);
            // Past the first or last line the key moves the focus instead.
            if (to < 0 || to >= static_cast<int>(ls.size())) return;
            // Keeps the column from the first vertical move, so crossing a short row does not lose
            // it: starting at 50 px, a row 20 px wide puts the caret at its end, and the next
            // longer row aims for 50 again.
            float x = wanted_x_ >= 0.0f ? wanted_x_ : x_in_line(ls[row], caret_);
            // Set directly because set_caret would clear the remembered column.
            caret_ = index_at(ls[to], x);
            queue_redraw();
            wanted_x_ = x;
            break;
        }
        case ui_keys::RETURN:
        case ui_keys::KP_ENTER:
            insert_text_at_caret("\n");
            break;
        default:
            if (!printable_key(event.key)) return;
            break;
    }
    accept_event();
}

void TextEdit::draw(Canvas& canvas) {
    Rect2 all(glm::vec2(0.0f), placed_size());
    style_.draw(canvas, all);
    Rect2 c = content();
    FontLibrary& lib = FontLibrary::shared();
    FontMetrics m = lib.metrics(font_, font_size_);
    float lh = std::max(m.line_height, 1.0f);
    const auto& ls = lines();
    // Counts the rows that fit whole, but at least one: 100 px of content with 30 px rows gives 3.
    int shown = std::max(1, static_cast<int>(std::floor(c.size.y / lh)));
    int row = line_of(caret_);
    // Scrolls by the least that shows the caret: with 3 rows shown from row 0, a caret on row 5
    // moves the first row to 3. The clamp then pulls the view back when deleted text would leave
    // blank rows at the bottom.
    if (row < scroll_) scroll_ = row;
    if (row >= scroll_ + shown) scroll_ = row - shown + 1;
    scroll_ = std::clamp(scroll_, 0, std::max(0, static_cast<int>(ls.size()) - shown));
    canvas.push_clip_rect(c);
    if (text_.empty() && !placeholder_.empty()) {
        TextStyle style;
        style.font = font_;
        style.font_size = font_size_;
        style.width = c.size.x;
        style.wrap = wrap_;
        TextLayout layout = lib.layout(placeholder_, style);
        canvas.draw_text_layout(layout, c.position, placeholder_color_, false);
    }
    // Draws one row more than fits whole, so a partly visible row appears, cut by the clip
    // rectangle.
    for (int i = scroll_; i < static_cast<int>(ls.size()) && i < scroll_ + shown + 1; ++i) {
        const Line& line = ls[i];
        if (line.end <= line.start) continue;
        std::string s =
            utf8::encode(std::u32string_view(text_).substr(line.start, line.end - line.start));
        float y = c.position.y + static_cast<float>(i - scroll_) * lh;
        canvas.draw_string(font_, {c.position.x, y + m.ascent}, s, font_size_, font_color_);
    }
    if (has_focus()) {
        float x = c.position.x + x_in_line(ls[row], caret_);
        float y = c.position.y + static_cast<float>(row - scroll_) * lh;
        canvas.draw_rect(Rect2(std::floor(x), y, 2.0f, lh), caret_color_);
    }
    canvas.pop_clip();
    // Drawn after the clip is removed, because the focus box surrounds the whole control and not
    // just its content.
    if (has_focus() && focus_style_) focus_style_->draw(canvas, all);
}

}  // namespace engine
