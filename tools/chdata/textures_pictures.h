// The "tex" generator family: theme textures made from a manifest line's parameters.
//
//   theme=stone|metal|wood  surface=wall|floor|ceiling|step  [variant=1|2]  [tone=neutral]
//   surface=door [key=yellow|blue|green]   surface=panel   surface=grating   surface=lava|acid
//   optional: seed=<number> (another layout of the same look), delay=<ms> (wall and step flics)
//
// Walls and steps are flics of two frames (the two orientations of wall edges, the second darker), stored
// a column per row; everything else is a sprite stored row by row.
#pragma once

#include <cstdint>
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

}  // namespace ch::content
