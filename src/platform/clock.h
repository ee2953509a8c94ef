// The time of day, from which the random generator is re-seeded.
#pragma once

namespace tolvi {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since local midnight, with a fraction.
  virtual double seconds_since_midnight() = 0;
};

}  // namespace tolvi
