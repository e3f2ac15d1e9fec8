#pragma once
#include <memory>

#include "engine/ui/control.h"

namespace engine {

class SubViewport;
class ViewportTexture;

/// A view container: shows the picture of its sub-viewport child stretched over its rectangle
/// and keeps that viewport's size at the pixels the rectangle covers on the screen, so a split
/// view is drawn at the resolution it is shown at. While the container is hidden nothing shows
/// the picture, so a viewport that updates "when visible" costs nothing. Lets the mouse pass.
class SubViewportContainer : public Control {
  public:
    explicit SubViewportContainer(std::string name = "SubViewportContainer");
    ~SubViewportContainer() override;

    /// The first sub-viewport among the children, or null.
    SubViewport* viewport() const;

  protected:
    void enter_tree() override;
    void process(double dt) override;
    void draw(Canvas& canvas) override;

  private:
    /// Sets the viewport's size to the rectangle's screen pixels; redraws on a new viewport.
    void fit_viewport();

    std::shared_ptr<ViewportTexture> texture_;
};

}  // namespace engine
