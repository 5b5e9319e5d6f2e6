#pragma once

#include "graphics/image.h"
#include "shell/screen.h"

namespace ch {

// The title picture over the whole canvas, shown when a level is left until the picture menu takes its
// place; Enter or Esc starts a new game, F12 quits.
class TitleScreen final : public Screen {
public:
    explicit TitleScreen(Game& game);
    ~TitleScreen() override;
    void step() override;

private:
    Image* title_ = nullptr;
};

// Draws the title: the game palette (its 16-bit colours rebuilt) and the title picture over the canvas.
Image* showTitle(Game& game);

}  // namespace ch
