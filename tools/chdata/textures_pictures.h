// The "tex" generator family: theme textures made from a manifest line's parameters.
//
//   theme=stone|metal|wood|rock  surface=wall|floor|ceiling|step  [variant=1|2]  [tone=neutral]
//     (walls have variants 1 to 4: 3 and 4 are landmarks; variant 2 of a floor is its landmark)
//   surface=door [theme=rock] [key=yellow|blue|green]   surface=panel   surface=grating
//   surface=lava|acid|spring
//   theme=stone|metal|wood|rock  surface=secret  [variant=1|2]  [frame=1|2]
//     [mirror=0|1]  [ceiling=<units>]
//   optional: seed=<number> (another layout of the same look), delay=<ms> (wall and step flics)
//
// A secret door is a door picture made of the texels of the theme's wall (of that variant and seed) that
// the walls beside it show: the walls are `ceiling` world units tall (1536 when not given) with the door's
// floor at theirs. Frame 1 continues a wall line running across the map (the door's neighbours left and
// right are walls), frame 2 the darker frame of a wall line running down the map. A door between two walls
// is drawn mirrored, so its picture continues the wall from one side only: from above it on the map for a
// line running across, from its left for a line running down. For the other side, make it with mirror=1.
// Give the door's cell a ceiling at the door's top and the wall's flic as its first side picture, so the
// wall goes on above the door.
//
// Walls and steps are flics of two frames (the two orientations of wall edges, the second darker), stored
// a column per row; everything else is a sprite stored row by row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "content.h"
#include "picture.h"

namespace ch::content {

// What a "tex" line makes, before it is encoded.
struct TexturePictures {
    std::vector<Picture> frames;  // one picture for a sprite, the frames of a flic
    bool flic = false;
    uint16_t flags = 0;
    Storage storage = Storage::Rows;
    int16_t delay = 0;
};

// Raises ContentError (naming the manifest line) for unknown themes, surfaces, variants or keys, and for a
// kind that does not match what the surface makes ("flic" for walls and steps, "sprite" otherwise).
TexturePictures makeTexturePictures(const ManifestLine& line, int textureSize);
std::vector<uint8_t> encodeTexturePictures(const TexturePictures& pictures);

// The colour (0xRRGGBB) of a key and of the doors it opens, for "yellow", "blue" or "green"; raises
// ContentError for anything else.
uint32_t keyColourRgb(const std::string& key);

}  // namespace ch::content
