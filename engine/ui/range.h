#pragma once
#include <optional>
#include <string>

#include "engine/ui/control.h"
#include "engine/ui/style_box.h"

namespace engine {

/// A value between a minimum and a maximum, snapped to steps from the minimum.
class Range : public Control {
  public:
    explicit Range(std::string name = "Range");

    double min_value() const { return min_; }
    void set_min(double v);
    double max_value() const { return max_; }
    void set_max(double v);
    /// 0 snaps nothing.
    double step() const { return step_; }
    void set_step(double v);
    double value() const { return value_; }
    /// Snapped to the step, then clamped to min..max; a change emits `value_changed`.
    void set_value(double v);
    void set_value_no_signal(double v);
    /// Where the value lies from min (0) to max (1).
    double ratio() const;
    void set_ratio(double r);

    Signal<double> value_changed;

  private:
    double snapped(double v) const;
    double min_ = 0.0, max_ = 100.0, step_ = 0.01, value_ = 0.0;
};

/// A bar filled from the left by the value's ratio: a background box and a fill box.
class ProgressBar : public Range {
  public:
    explicit ProgressBar(std::string name = "ProgressBar");
    const StyleBoxFlat& background_style() const { return background_; }
    void set_background_style(const StyleBoxFlat& box);
    const StyleBoxFlat& fill_style() const { return fill_; }
    void set_fill_style(const StyleBoxFlat& box);
    /// The value as "NN%" in the middle.
    bool show_percentage() const { return show_percentage_; }
    void set_show_percentage(bool on);
    void set_font_size(int px);
    void set_font_color(Color c);

  protected:
    void draw(Canvas& canvas) override;
    glm::vec2 compute_minimum_size() const override;

  private:
    StyleBoxFlat background_, fill_;
    bool show_percentage_ = false;
    int font_size_ = 14;
    Color font_color_ = colors::WHITE;
};

/// A horizontal slider: a track, the filled part left of a round grabber, dragged with the
/// mouse (a click jumps to the point) or moved a step by ui_left / ui_right while focused.
class HSlider : public Range {
  public:
    explicit HSlider(std::string name = "HSlider");
    const StyleBoxFlat& track_style() const { return track_; }
    void set_track_style(const StyleBoxFlat& box);
    const StyleBoxFlat& grabber_area_style() const { return area_; }
    void set_grabber_area_style(const StyleBoxFlat& box);
    float track_height() const { return track_height_; }
    void set_track_height(float px);
    float grabber_radius() const { return grabber_radius_; }
    void set_grabber_radius(float px);
    void set_grabber_color(Color normal, Color highlight);
    bool is_dragging() const { return dragging_; }

  protected:
    void draw(Canvas& canvas) override;
    glm::vec2 compute_minimum_size() const override;
    void gui_input(const InputEvent& event) override;
    void hover_changed(bool hovered) override;

  private:
    void value_from(float x);

    StyleBoxFlat track_, area_;
    float track_height_ = 6.0f;
    float grabber_radius_ = 9.0f;
    Color grabber_ = colors::WHITE;
    Color grabber_highlight_ = {1.0f, 0.95f, 0.7f, 1.0f};
    bool dragging_ = false;
    bool hovering_ = false;
};

}  // namespace engine
