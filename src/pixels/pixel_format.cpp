#include "pixels/pixel_format.h"

namespace ch {

NamedColors NamedColors::build(PixelFormat format) {
    NamedColors c;
    for (std::size_t i = 0; i < kStandardRgb.size(); ++i) {
        c.standard[i] = PackColor(format, kStandardRgb[i]);
    }
    c.glyphKey = c.standard[Black];
    c.text = c.standard[White];
    c.panelLight = c.standard[DarkGrey];
    c.panelDark = c.standard[DarkRed];
    c.darkGreen = c.standard[DarkGreen];
    c.darkBlue = c.standard[DarkBlue];
    c.olive = PackColor(format, 0x808000);
    c.red = c.standard[Red];
    c.green = c.standard[Green];
    c.blue = c.standard[Blue];
    c.yellow = c.standard[Yellow];
    return c;
}

}  // namespace ch
