// The short fills and moves of the delta decoder live with the format's rules.
#pragma once

#include "format/shortrun.h"

namespace shortrun = format::shortrun;
