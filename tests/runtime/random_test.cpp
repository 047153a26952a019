// Tests of RandomService: draws, seeds and reseeds against known values.
#include "runtime/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "runtime/clock.h"
#include "support/fixed_clock.h"

namespace zopl {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The first three draws of the default generator seeded with 0.
constexpr uint32_t referenceWords[] = {1417766733u, 1413209507u, 2286996103u};
constexpr double referenceNumbers[] = {0.33009954099543392658233642578125,
                                       0.32903847913257777690887451171875,
                                       0.53248277469538152217864990234375};

// Each test draws from a fresh service on a clock of its own.
class RandomTest : public ::testing::Test {
 protected:
  double nextRandom(float argument) { return service.nextRandom(argument); }
  void reseedRandom(double seed, int32_t algorithm) { service.reseedRandom(seed, algorithm); }
  double timerSeconds() { return clock.timerSeconds(); }

  // The draws of a generator freshly seeded on a service of its own.
  static std::vector<double> drawsAfterSeed(double seed, int32_t algorithm, int count = 8) {
    Clock clock;
    RandomService service(clock);
    service.reseedRandom(seed, algorithm);
    std::vector<double> draws;
    for (int i = 0; i < count; ++i) draws.push_back(service.nextRandom(1.0f));
    return draws;
  }

  Clock clock;
  RandomService service{clock};
};

TEST_F(RandomTest, ReseedWithZeroGivesTheReferenceNumbers) {
  reseedRandom(0, 0);
  for (int i = 0; i < 3; ++i) {
    double number = nextRandom(1.0f);
    EXPECT_EQ(number, referenceNumbers[i]) << i;
    EXPECT_EQ(number, static_cast<double>(referenceWords[i]) * 0x1p-32) << i;
    EXPECT_EQ(service.lastRandom(), number);
  }
}

TEST_F(RandomTest, FirstDrawOfARunSeedsWithZero) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(nextRandom(1.0f), referenceNumbers[i]) << i;
}

TEST_F(RandomTest, ReseedWithZeroLaterRestartsTheSequence) {
  reseedRandom(123, 0);
  nextRandom(1.0f);
  nextRandom(1.0f);
  reseedRandom(0, 0);
  EXPECT_EQ(nextRandom(1.0f), referenceNumbers[0]);
  EXPECT_EQ(nextRandom(1.0f), referenceNumbers[1]);
}

TEST_F(RandomTest, ArgumentZeroBeforeAnythingElseSeedsAndAnswersZero) {
  EXPECT_EQ(nextRandom(0.0f), 0.0);
  EXPECT_EQ(nextRandom(1.0f), referenceNumbers[0]);
}

TEST_F(RandomTest, ArgumentZeroRepeatsWithoutAdvancing) {
  reseedRandom(0, 0);
  EXPECT_EQ(nextRandom(1.0f), referenceNumbers[0]);
  EXPECT_EQ(nextRandom(0.0f), referenceNumbers[0]);
  EXPECT_EQ(nextRandom(-0.0f), referenceNumbers[0]);
  EXPECT_EQ(nextRandom(1.0f), referenceNumbers[1]);
  EXPECT_EQ(nextRandom(0.0f), referenceNumbers[1]);
}

TEST_F(RandomTest, AnyNonZeroArgumentDrawsFromTheTwister) {
  reseedRandom(0, 0);
  EXPECT_EQ(nextRandom(-3.5f), referenceNumbers[0]);
  EXPECT_EQ(nextRandom(std::numeric_limits<float>::quiet_NaN()), referenceNumbers[1]);
  EXPECT_EQ(nextRandom(1e-30f), referenceNumbers[2]);
}

TEST_F(RandomTest, UnknownAlgorithmNumbersSelectTheTwister) {
  for (int32_t algorithm : {0, 3, 5, -7, INT32_MAX, INT32_MIN}) {
    reseedRandom(0, algorithm);
    EXPECT_EQ(nextRandom(1.0f), referenceNumbers[0]) << algorithm;
  }
}

TEST_F(RandomTest, SeedsThatTruncateAlikeGiveTheSameSequence) {
  struct Case {
    double seed;
    double sameAs;
  };
  const Case cases[] = {
      {2.9, 2},          {-2.9, -2},           {-2, 4294967294.0},  // word 0 = 0xFFFFFFFE
      {4294967301.0, 5},  // 2^32 + 5: only the low 32 bits count
      {1e300, 0},         // out of range: -2^63, whose low 32 bits are 0
      {-1e300, 0},       {infinity, 0},        {-infinity, 0},
      {nan, 0},          {-1.5, 4294967295.0},  // an ordinary seed: word 0 = 0xFFFFFFFF
      {0x1p63, 0},       {-0x1p63, 0},         {0x1p52 + 7, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drawsAfterSeed(c.seed, 0), drawsAfterSeed(c.sameAs, 0)) << c.seed;
  }
  EXPECT_NE(drawsAfterSeed(2, 0), drawsAfterSeed(3, 0));
}

TEST(Truncate, DropsTheFractionOrGivesTheMostNegativeInteger) {
  struct Case {
    double value;
    int64_t to64;
    int32_t to32;
  };
  const Case cases[] = {
      {2.9, 2, 2},
      {-2.9, -2, -2},
      {-0.5, 0, 0},
      {2147483647.9, 2147483647, INT32_MAX},
      {2147483648.0, 2147483648, INT32_MIN},
      {-2147483648.9, -2147483648, INT32_MIN},
      {-2147483649.0, -2147483649, INT32_MIN},
      {4294967301.0, 4294967301, INT32_MIN},
      {0x1p63 - 1024, INT64_MAX - 1023, INT32_MIN},
      {0x1p63, INT64_MIN, INT32_MIN},
      {-0x1p63, INT64_MIN, INT32_MIN},
      {-0x1p63 - 2048, INT64_MIN, INT32_MIN},
      {1e300, INT64_MIN, INT32_MIN},
      {infinity, INT64_MIN, INT32_MIN},
      {-infinity, INT64_MIN, INT32_MIN},
      {nan, INT64_MIN, INT32_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(truncateToInt64(c.value), c.to64) << c.value;
    EXPECT_EQ(truncateToInt32(c.value), c.to32) << c.value;
  }
}

TEST_F(RandomTest, SeedMinusOneTakesTheWholeSecondsOfTheClock) {
  clock.useSource(std::make_unique<FixedClock>(12345.75));
  reseedRandom(-1, 0);
  std::vector<double> draws;
  for (int i = 0; i < 8; ++i) draws.push_back(nextRandom(1.0f));
  EXPECT_EQ(draws, drawsAfterSeed(12345, 0));
}

TEST_F(RandomTest, SeedMinusOneOnThePlatformClock) {
  double before = std::trunc(timerSeconds());
  reseedRandom(-1, 0);
  double after = std::trunc(timerSeconds());
  double first = nextRandom(1.0f);
  std::vector<double> candidates;
  for (double second = before; second <= after; ++second) {
    candidates.push_back(drawsAfterSeed(second, 0, 1)[0]);
  }
  EXPECT_NE(std::find(candidates.begin(), candidates.end(), first), candidates.end())
      << "the first draw " << first << " is none of the draws after seeding with the seconds from "
      << before << " to " << after << ": " << testing::PrintToString(candidates);
}

TEST_F(RandomTest, SeedMinusOneAndAHalfIsNotTheClock) {
  clock.useSource(std::make_unique<FixedClock>(77.0));
  reseedRandom(-1.5, 0);
  EXPECT_EQ(nextRandom(1.0f), drawsAfterSeed(4294967295.0, 0, 1)[0]);
}

// The standard engine, given the words of our congruential fill as its state,
// must draw exactly what our twister draws: that checks twist and tempering.
TEST(Twister, DrawsLikeTheStandardEngineFromTheSameWords) {
  for (uint32_t firstWord : {0u, 1u, 5489u, 0xFFFFFFFEu, 0xDEADBEEFu}) {
    Twister twister;
    twister.seed(firstWord);
    std::stringstream state;
    for (uint32_t word : twister.words()) state << word << ' ';
    // libstdc++ also reads the position; 624 means "regenerate first".
    state << Twister::wordCount;
    std::mt19937 oracle;
    state >> oracle;
    ASSERT_FALSE(state.fail());
    for (int i = 0; i < 2000; ++i)
      ASSERT_EQ(twister.next(), oracle()) << firstWord << " draw " << i;
  }
}

TEST(Twister, CongruentialFill) {
  Twister twister;
  twister.seed(0);
  EXPECT_EQ(twister.words()[0], 0u);
  EXPECT_EQ(twister.words()[1], 1013904223u);
  EXPECT_EQ(twister.words()[2], 1196435762u);
  EXPECT_EQ(twister.next(), referenceWords[0]);
  EXPECT_EQ(twister.next(), referenceWords[1]);
  EXPECT_EQ(twister.next(), referenceWords[2]);
}

// With the reference initialisation loaded, the 10000th draw is the one the
// standard names for the default seed.
TEST(Twister, TenThousandthDrawOfTheReferenceInitialisation) {
  Twister::Words words{};
  words[0] = 5489u;
  for (uint32_t i = 1; i < words.size(); ++i) {
    words[i] = 1812433253u * (words[i - 1] ^ (words[i - 1] >> 30)) + i;
  }
  Twister twister;
  twister.loadWords(words);
  for (int i = 0; i < 9999; ++i) twister.next();
  EXPECT_EQ(twister.next(), 4123659995u);
}

// state <- state * 1664525 + 1013904223 mod 2^32, worked out from seed 0:
// 1013904223, then 1013904223 * 1664525 + 1013904223 = 1196435762 (mod 2^32).
TEST_F(RandomTest, Congruential32) {
  reseedRandom(0, 2);
  EXPECT_EQ(nextRandom(0.0f), 0.0);
  EXPECT_EQ(nextRandom(1.0f), 1013904223 * 0x1p-32);
  EXPECT_EQ(nextRandom(0.0f), 1013904223 * 0x1p-32);
  EXPECT_EQ(nextRandom(2.0f), 1196435762 * 0x1p-32);
  EXPECT_EQ(nextRandom(-1.0f), 3519870697 * 0x1p-32);

  reseedRandom(4294967301.0, 2);  // state 5
  EXPECT_EQ(nextRandom(1.0f), 1022226848 * 0x1p-32);
  reseedRandom(-1.5, 2);  // state 0xFFFFFFFF
  EXPECT_EQ(nextRandom(1.0f), 1012239698 * 0x1p-32);
  reseedRandom(nan, 2);  // state 0
  EXPECT_EQ(nextRandom(1.0f), 1013904223 * 0x1p-32);
}

// Seed 1.0 has the bit pattern 0x3FF0000000000000, so h = 0x3FF00000 and
// ((h ^ (h >> 16)) & 0xFFFF) << 8 = 0x3FF000 = 4190208; the low byte of the
// start state 0x50000 is 0. Then state <- state * 16598013 + 12820163 mod 2^24.
TEST_F(RandomTest, Congruential24) {
  reseedRandom(1.0, 4);
  EXPECT_EQ(nextRandom(0.0f), 4190208 * 0x1p-24);
  EXPECT_EQ(nextRandom(1.0f), 12832451 * 0x1p-24);
  EXPECT_EQ(nextRandom(1.0f), 1769082 * 0x1p-24);
  EXPECT_EQ(nextRandom(0.0f), 1769082 * 0x1p-24);
  EXPECT_EQ(nextRandom(7.0f), 10292053 * 0x1p-24);
}

// -1.0f is 0xBF800000: state <- 0x800000 + 0xBF = 0x8000BF before the step.
TEST_F(RandomTest, Congruential24MixesANegativeArgumentIn) {
  reseedRandom(1.0, 4);
  EXPECT_EQ(nextRandom(-1.0f), 3758214 * 0x1p-24);
  // A not-a-number argument with its sign bit set is not below 0.
  service.reset();
  reseedRandom(1.0, 4);
  EXPECT_EQ(nextRandom(-std::numeric_limits<float>::quiet_NaN()), 12832451 * 0x1p-24);
}

// The two congruential generators share one state: reseeding the 24-bit one
// keeps the low byte of whatever the state held.
TEST_F(RandomTest, Congruential24KeepsTheLowByteOfTheSharedState) {
  reseedRandom(0xAB, 2);
  reseedRandom(1.0, 4);
  EXPECT_EQ(nextRandom(0.0f), 0x3FF0AB * 0x1p-24);
  EXPECT_EQ(nextRandom(1.0f), 15743170 * 0x1p-24);
}

// next <- next * 1103515245 + 12345 mod 2^32, result (next / 65536) % 32768.
// srand(1) gives 16838, 5758, 10113, ...
TEST(CRandom, ClassicSequence) {
  CRandom random;
  random.srand(1);
  for (int32_t expected : {16838, 5758, 10113, 17515, 31051}) EXPECT_EQ(random.rand(), expected);
}

// Seeding draws and drops one result: from srand(0) that is 0 (next = 12345),
// then come 21468, 9988, 22117.
TEST_F(RandomTest, PlatformGenerator) {
  reseedRandom(0, 1);
  EXPECT_EQ(nextRandom(1.0f), 21468 * 0x1p-15);
  EXPECT_EQ(nextRandom(0.0f), 21468 * 0x1p-15);
  EXPECT_EQ(nextRandom(1.0f), 9988 * 0x1p-15);
  EXPECT_EQ(nextRandom(-5.0f), 22117 * 0x1p-15);
  EXPECT_EQ(drawsAfterSeed(2.9, 1), drawsAfterSeed(2, 1));
  EXPECT_EQ(drawsAfterSeed(-2.9, 1), drawsAfterSeed(-2, 1));
  EXPECT_EQ(drawsAfterSeed(1e300, 1), drawsAfterSeed(-2147483648.0, 1));
}

TEST_F(RandomTest, ArgumentZeroAfterAReseedOfThePlatformGeneratorRepeatsTheLastNumber) {
  reseedRandom(0, 0);
  double last = nextRandom(1.0f);
  reseedRandom(0, 1);
  EXPECT_EQ(nextRandom(0.0f), last);
}

TEST_F(RandomTest, ResetStartsLikeANewRun) {
  reseedRandom(9, 2);
  nextRandom(1.0f);
  service.reset();
  EXPECT_EQ(service.lastRandom(), 0.0);
  EXPECT_EQ(nextRandom(1.0f), referenceNumbers[0]);
}

}  // namespace
}  // namespace zopl
