// COLOR_256: colour packets of 8-bit components, which are shown as they stand.
#pragma once

#include "format/colour.h"
#include "format/reader.h"

namespace format {

// Writes each colour that the body in `in` names into `colours`, 8 bits a component.
void decode_color_256(Reader in, Colours& colours);

}  // namespace format
