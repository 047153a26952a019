// RandomService: the generator behind rnd, how it is seeded and reseeded.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/c_random.h"
#include "runtime/clock.h"

namespace zopl {

// A seed converted to an integer by dropping its fraction. A value whose whole
// part does not fit, or not a number, gives the most negative integer of the
// width.
int64_t truncateToInt64(double value);
int32_t truncateToInt32(double value);

// The Mersenne Twister MT19937. Its draws and tempering are the standard ones;
// seed fills the words with a congruential sequence instead of the reference
// initialisation.
class Twister {
 public:
  static constexpr int32_t wordCount = 624;
  using Words = std::array<uint32_t, wordCount>;

  void seed(uint32_t firstWord);
  // Takes a whole state, such as one saved from another MT19937; the next draw
  // regenerates it first.
  void loadWords(const Words& words);
  uint32_t next();
  const Words& words() const { return words_; }

 private:
  void regenerate();

  Words words_{};
  int32_t position_ = wordCount;
};

// The random numbers behind "rnd", one service per run context: one of four
// generators, and until the first reseed a first-use step that seeds the
// default with 0.
class RandomService {
 public:
  // A reseed that asks for the clock reads `clock`, which must outlive the service.
  explicit RandomService(Clock& clock) : clock_(&clock) {}

  // A number in [0, 1); an argument of 0 repeats or re-reads without drawing.
  double nextRandom(float argument);
  // Algorithm 0, and any number other than 1, 2 and 4, means the twister. A
  // seed of exactly -1 takes the clock's seconds instead.
  void reseedRandom(double seed, int32_t algorithm);
  // Back to the state of a program that has just started.
  void reset() { *this = RandomService(*clock_); }
  double lastRandom() const { return lastRandom_; }

 private:
  enum class Generator { firstUse, platform, congruential32, twister, congruential24 };

  double draw(float argument);
  double drawCongruential24(float argument);

  Clock* clock_;
  Generator current_ = Generator::firstUse;
  double lastRandom_ = 0;
  // Shared by the 32-bit and the 24-bit congruential generator.
  uint32_t congruentialState_ = 0x50000;
  Twister twister_;
  CRandom platform_;
};

}  // namespace zopl
