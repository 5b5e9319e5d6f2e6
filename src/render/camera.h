// The records of the 3D view: the settings the level start keeps for it, and the projection state of one
// frame that the faces and the rasteriser read while the frame is built and drawn.
#pragma once

#include <cstdint>

namespace ch {

class ScreenCanvas;

// The view as the level start and the view-size keys set it up; the view makes a Camera from it per frame.
struct ViewSetup {
    int32_t near = 128;  // the near distance
    int16_t canvasWidth = 0;
    int16_t canvasHeight = 0;
    int16_t viewSize = 32;  // the running view size, 8..32
    int16_t listCapacity = 3600;
    int32_t viewerX = 0;
    int32_t viewerY = 0;
    int32_t viewerZ = 0;
    int16_t viewAngle = 0;     // whole degrees
    int16_t ceilingColor = 0;  // copied from the world; not drawn
    int16_t floorColor = 0;
    ScreenCanvas* canvas = nullptr;
};

// The part of the canvas the view draws on, inclusive on all sides.
struct ViewRect {
    int32_t xmin = 0;
    int32_t ymin = 0;
    int32_t xmax = 0;
    int32_t ymax = 0;
};

// The projection state of one frame. Sine and cosine are table values (32768 scale), so every product with
// them is brought back to world units with an arithmetic shift right by 15.
struct Camera {
    int32_t near = 128;
    ViewRect viewRect;
    int16_t viewSize = 32;  // of the setup the frame was made from, in 32nds of the canvas
    int16_t cx = 0;         // screen centre
    int16_t cy = 0;
    int32_t vx = 0;  // viewer position
    int32_t vy = 0;
    int32_t vz = 0;
    int16_t angle = 0;  // view angle, whole degrees
    int32_t sine = 0;
    int32_t cosine = 32768;
    int32_t focal = 0;         // screen units per world unit at depth 1, times 32768
    int32_t focalShifted = 0;  // focal >> 15, for the floor rasteriser
    ScreenCanvas* canvas = nullptr;
};

}  // namespace ch
