// The play order and the draw-without-replacement shuffle it is made by.
#pragma once

#include <cstdint>

#include "startup/random.h"
#include "startup/settings.h"

namespace tolvi {

// Writes each of 1..n exactly once into target[1..n], re-seeding before every draw.
void shuffle(Random& random, int n, int16_t* target);

// Fills Play_Order[1..File_Count]: the identity when Order_Mode is 0, else a shuffle.
void Make_Order(Settings& settings, Random& random);

}  // namespace tolvi
