#pragma once
#include <optional>
#include <vector>

#include "engine/ui/control.h"
#include "engine/ui/style_box.h"

namespace engine {

/// A control that places its visible child controls itself (their anchors and offsets are
/// overwritten at each layout pass); its minimum size comes from theirs. Lets the mouse pass.
class Container : public Control {
  public:
    explicit Container(std::string name = "Container");
    /// Places `child` in `rect` (own pixels) by its size flags: filling, or at its minimum
    /// size at the start, the centre or the end.
    void fit_child_in_rect(Control* child, const Rect2& rect);

  protected:
    bool is_container() const override { return true; }
    /// The visible child controls, in order.
    std::vector<Control*> visible_children() const;
    /// Calls for a new layout when a property of the container changes.
    void layout_changed_here();
};

/// Children in a row (HBox) or a column (VBox), `separation` px apart. Spare room goes to the
/// children with EXPAND by their stretch ratios, never below a child's minimum size; without
/// any, the children sit together at the start, centre or end.
class BoxContainer : public Container {
  public:
    enum class Alignment { Begin, Center, End };

    BoxContainer(bool vertical, std::string name);
    bool vertical() const { return vertical_; }
    float separation() const { return separation_; }
    void set_separation(float px);
    Alignment alignment() const { return alignment_; }
    void set_alignment(Alignment a);

  protected:
    glm::vec2 compute_minimum_size() const override;
    void sort_children() override;

  private:
    bool vertical_;
    float separation_ = 4.0f;
    Alignment alignment_ = Alignment::Begin;
};

class VBoxContainer : public BoxContainer {
  public:
    explicit VBoxContainer(std::string name = "VBoxContainer")
        : BoxContainer(true, std::move(name)) {}
};

class HBoxContainer : public BoxContainer {
  public:
    explicit HBoxContainer(std::string name = "HBoxContainer")
        : BoxContainer(false, std::move(name)) {}
};

/// Children in rows of `columns` cells; a column is as wide as its widest child and a row as
/// tall as its tallest. Columns (rows) holding a child with EXPAND share the spare room equally.
class GridContainer : public Container {
  public:
    explicit GridContainer(std::string name = "GridContainer");
    int columns() const { return columns_; }
    /// At least 1.
    void set_columns(int n);
    float h_separation() const { return h_sep_; }
    float v_separation() const { return v_sep_; }
    void set_h_separation(float px);
    void set_v_separation(float px);

  protected:
    glm::vec2 compute_minimum_size() const override;
    void sort_children() override;

  private:
    struct Grid {
        std::vector<float> col_min, row_min;
        std::vector<bool> col_expand, row_expand;
    };
    Grid measure(const std::vector<Control*>& kids) const;

    int columns_ = 1;
    float h_sep_ = 4.0f, v_sep_ = 4.0f;
};

/// Children fill the rectangle less the margins.
class MarginContainer : public Container {
  public:
    explicit MarginContainer(std::string name = "MarginContainer");
    const Sides& margins() const { return margins_; }
    void set_margins(const Sides& m);
    void set_margin(Side side, float px);

  protected:
    glm::vec2 compute_minimum_size() const override;
    void sort_children() override;

  private:
    Sides margins_;
};

/// Children at their minimum size in the middle.
class CenterContainer : public Container {
  public:
    explicit CenterContainer(std::string name = "CenterContainer") : Container(std::move(name)) {}

  protected:
    glm::vec2 compute_minimum_size() const override;
    void sort_children() override;
};

/// A style box behind children that fill its content rectangle. Stops the mouse.
class PanelContainer : public Container {
  public:
    explicit PanelContainer(std::string name = "PanelContainer");
    /// The box; none draws nothing and keeps no margins.
    const std::optional<StyleBoxFlat>& style() const { return style_; }
    void set_style(std::optional<StyleBoxFlat> style);

  protected:
    glm::vec2 compute_minimum_size() const override;
    void sort_children() override;
    void draw(Canvas& canvas) override;

  private:
    std::optional<StyleBoxFlat> style_;
};

/// The look of panels and panel containers until set.
StyleBoxFlat default_panel_style();

}  // namespace engine
