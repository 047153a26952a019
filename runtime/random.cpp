// RandomService: the generator behind rnd, how it is seeded and reseeded.
#include "runtime/random.h"

#include "runtime/bit_cast.h"

namespace zopl {
namespace {

// Twister::seed fills its words with this pair, and the 32-bit congruential generator steps with
// it; both rely on unsigned products wrapping modulo 2^32.
constexpr uint32_t fillMultiplier = 1664525;    // 0x19660D
constexpr uint32_t fillIncrement = 1013904223;  // 0x3C6EF35F
constexpr uint32_t smallMultiplier = 16598013;  // 0xFD43FD
constexpr uint32_t smallIncrement = 12820163;   // 0xC39EC3
constexpr uint32_t smallMask = 0xFFFFFF;

// The whole part modulo 2^32: -1.5 gives 0xFFFFFFFF. Seeds beyond 64 bits and not-a-number become
// INT64_MIN, whose low word is 0, so they seed as 0 does.
uint32_t lowWord(double seed) {
  return static_cast<uint32_t>(truncateToInt64(seed));
}

}  // namespace

// The range tests come first because converting a double whose whole part
// does not fit is undefined behaviour.
int64_t truncateToInt64(double value) {
  if (value >= -0x1p63 && value < 0x1p63) return static_cast<int64_t>(value);
  return INT64_MIN;
}

int32_t truncateToInt32(double value) {
  // The bounds lie outside the type because the fraction is dropped: 2147483647.9 still gives
  // 2147483647. Not-a-number fails both tests.
  if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
  return INT32_MIN;
}

void Twister::seed(uint32_t firstWord) {
  words_[0] = firstWord;
  for (int32_t i = 1; i < wordCount; ++i)
    words_[i] = words_[i - 1] * fillMultiplier + fillIncrement;
  // Marks the words as used up, so that next() regenerates before the first draw.
  position_ = wordCount;
}

void Twister::loadWords(const Words& words) {
  words_ = words;
  position_ = wordCount;
}

void Twister::regenerate() {
  constexpr int32_t middle = 397;
  constexpr uint32_t upperBit = 0x80000000u;
  constexpr uint32_t lowerBits = 0x7FFFFFFFu;
  constexpr uint32_t matrix = 0x9908B0DFu;
  // Works in place, so the ascending order matters: from i = 227 on, (i + 397) % 624 reaches words
  // already renewed in this pass.
  for (int32_t i = 0; i < wordCount; ++i) {
    uint32_t y = (words_[i] & upperBit) | (words_[(i + 1) % wordCount] & lowerBits);
    uint32_t twisted = (y >> 1) ^ ((y & 1u) != 0 ? matrix : 0u);
    words_[i] = words_[(i + middle) % wordCount] ^ twisted;
  }
  position_ = 0;
}

uint32_t Twister::next() {
  if (position_ >= wordCount) regenerate();
  // Tempering changes only this copy; regenerate() needs the raw words.
  uint32_t y = words_[position_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

double RandomService::nextRandom(float argument) {
  // Kept for a later argument of 0. A reseed leaves it alone, so the platform generator and the
  // twister then repeat the number from before the reseed.
  lastRandom_ = draw(argument);
  return lastRandom_;
}

double RandomService::draw(float argument) {
  switch (current_) {
    case Generator::firstUse:
      // A run that never reseeds still gets the same numbers every time.
      reseedRandom(0, 0);
      return draw(argument);
    case Generator::platform:
      if (argument == 0) return lastRandom_;
      return static_cast<double>(platform_.rand()) * 0x1p-15;
    case Generator::congruential32:
      // Argument 0 reads the state itself, so right after a reseed with 2147483648 it gives 0.5.
      if (argument != 0) congruentialState_ = congruentialState_ * fillMultiplier + fillIncrement;
      return static_cast<double>(congruentialState_) * 0x1p-32;
    case Generator::twister:
      if (argument == 0) return lastRandom_;
      return static_cast<double>(twister_.next()) * 0x1p-32;
    case Generator::congruential24:
      return drawCongruential24(argument);
  }
  return 0;
}

// A negative argument first mixes its own bit pattern into the state.
double RandomService::drawCongruential24(float argument) {
  if (argument != 0) {
    if (argument < 0) {
      uint32_t bits = bitCast<uint32_t>(argument);
      // Replaces the old state, so equal negative arguments give equal numbers: -1 has the bits
      // 0xBF800000 and gives 0x8000BF. The next step masks off a carry beyond 24 bits.
      congruentialState_ = (bits & smallMask) + (bits >> 24);
    }
    congruentialState_ = (congruentialState_ * smallMultiplier + smallIncrement) & smallMask;
  }
  return static_cast<double>(congruentialState_) * 0x1p-24;
}

void RandomService::reseedRandom(double seed, int32_t algorithm) {
  if (seed == -1) seed = clock_->timerSeconds();
  switch (algorithm) {
    case 1:
      current_ = Generator::platform;
      platform_.srand(static_cast<uint32_t>(truncateToInt32(seed)));
      platform_.rand();
      break;
    case 2:
      current_ = Generator::congruential32;
      congruentialState_ = lowWord(seed);
      break;
    case 4: {
      current_ = Generator::congruential24;
      uint32_t high = static_cast<uint32_t>(bitCast<uint64_t>(seed) >> 32);
      // Only the upper 16 of the 24 bits come from the seed; the low byte survives, so the same
      // seed can start different sequences. Seed 1 has the high word 0x3FF00000, which folds to
      // 0x3FF0 and turns 0x50000 into 0x3FF000.
      congruentialState_ = (((high ^ (high >> 16)) & 0xFFFFu) << 8) | (congruentialState_ & 0xFFu);
      break;
    }
    default:
      current_ = Generator::twister;
      twister_.seed(lowWord(seed));
      break;
  }
}

}  // namespace zopl
