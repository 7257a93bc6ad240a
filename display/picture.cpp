/*
 * Turns the machine's snapshot into the general Picture, copying its indices and widening its DAC
 * colours once for the frame.
 */
#include "display/picture.h"

namespace display {

Picture picture_of(const Snapshot& snapshot)
{
    Picture picture;
    picture.width = kPictureWidth;
    picture.height = kPictureHeight;
    picture.indices.assign(snapshot.pixels.begin(), snapshot.pixels.end());
    picture.colours = rgb_colours(snapshot.dac);
    picture.shape = kMode13hShape;
    return picture;
}

}  // namespace display
