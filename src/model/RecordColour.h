#pragma once

#include <vector>

namespace tavo {

// A colour as saved in a setlist: red, green, blue, each nominally 0 to 1. Records read from a file always
// hold exactly three components; the type stays a list so that records built in code keep what they were given.
using RecordColour = std::vector<float>;

} // namespace tavo
