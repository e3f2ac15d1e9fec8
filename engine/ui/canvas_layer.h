#pragma once
#include <string>

#include "engine/core/node.h"

namespace engine {

class UiServer;

/// A node that gives its controls their own drawing layer: layers draw in `layer` order (the
/// controls outside any layer draw at index 0, before the layers of index 0), and a hidden
/// layer hides every control in it.
class CanvasLayer : public Node {
  public:
    explicit CanvasLayer(std::string name = "CanvasLayer", int layer = 1);
    ~CanvasLayer() override;

    int layer() const { return layer_; }
    void set_layer(int layer);
    bool visible() const { return visible_; }
    void set_visible(bool v);
    void show() { set_visible(true); }
    void hide() { set_visible(false); }

  private:
    friend class UiServer;
    int layer_;
    bool visible_ = true;
    UiServer* server_ = nullptr;
};

}  // namespace engine
