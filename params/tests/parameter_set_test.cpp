/*
 * Checks how the records of a parameter file become the model's parameters and clock values. The
 * tests on the Intake fixture write a small file, run the read steps on it and compare the fields
 * of the state `s`. Two plain tests need no file: one pins the parameter table, the other the
 * derived soil values. The read steps share `s`, so their order counts.
 */
#include "params/parameter_set.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace quilar {
namespace {

// A parameter file in a temporary folder, opened for the lookups.
struct Intake : ::testing::Test {
  std::string path;
  ParameterFile file;
  ModelState s;

  void Write(const std::string& text) {
    char pattern[] = "/tmp/quilar-intake-XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(text.size()), write(fd, text.data(), text.size()));
    close(fd);
    // Kept before the open is tried, so that TearDown removes the file even when it cannot be
    // opened.
    path = pattern;
    ASSERT_EQ(OpenStatus::kOpened, OpenParameterFile(file, path.c_str()));
  }
  void TearDown() override {
    CloseParameterFile(file);
    if (!path.empty()) unlink(path.c_str());
  }
  // The derivation follows the soil records directly because it computes B and DE from the values
  // just read.
  void ReadAll() {
    ASSERT_TRUE(ReadNameAndLayerCount(file, s.parameters).ok());
    ASSERT_TRUE(ReadSoilParameters(file, s.parameters).ok());
    DeriveSoilProperties(s.parameters);
    ASSERT_TRUE(ReadUptakeParameters(file, s.parameters).ok());
    ASSERT_TRUE(ReadTimeControl(file, s.parameters, s.clock).ok());
  }
};

// The positions matter as well as the names: the next test takes B as entry 11 and DE as entry 13.
TEST(ParameterSet, TwentyNineParametersInLookupOrder) {
  const char* keys[] = {"FILE",   "INC",   "AGE", "SWA",    "SWB",   "SWC", "SWD",  "SWE",
                        "SWF",    "BD",    "T",   "B",      "CLI",   "DE",  "FL",   "V",
                        "FRAOPT", "DL",    "Kd",  "UP",     "R",     "LI",  "IMAX", "KM",
                        "CMIN",   "DELTA", "FTD", "PRDELH", "FINTIM"};
  ASSERT_EQ(std::size(keys), Parameters().size());
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_STREQ(keys[i], Parameters()[i].key);
  }
}

TEST(ParameterSet, BufferPowerAndDiffusionForEverySwitchPair) {
  struct Row {
    int swe, swf;
    double b, de;  // expected, from BD 2, Kd 3, T 0.5, FL 0.4, DL 1e-5, B read 7, DE read 9
  };
  // 2 * 3 + 0.5 = 6.5. The brackets here and in the rows fix the order of rounding, since the
  // results are compared for equality.
  const double derived_b = (2.0 * 3.0) + 0.5;
  const Row rows[] = {
      {0, 0, derived_b, 9.0},
      {0, 1, derived_b, ((0.5 / derived_b) * 0.4) * 1e-5},
      {0, 2, derived_b, 0.0},
      {1, 0, 0.0, 9.0},
      {1, 1, 0.0, (0.5 * 0.4) * 1e-5},
      {1, 3, 0.0, 0.0},
      {2, 0, 7.0, 9.0},
      {2, 1, 7.0, ((0.5 / 7.0) * 0.4) * 1e-5},
      {2, 5, 7.0, 0.0},
      {3, 0, 0.0, 9.0},
      {3, 1, 0.0, 0.0},
      {-1, -1, 0.0, 0.0},
  };
  for (const Row& row : rows) {
    ModelState s;
    s.parameters.SWE = row.swe;
    s.parameters.SWF = row.swf;
    s.parameters.BD = 2.0;
    s.parameters.Kd = 3.0;
    s.parameters.T = 0.5;
    s.parameters.FL = 0.4;
    s.parameters.DL = 1e-5;
    // Stands in for the file lookup, so the switches have to be set first: IsLookedUp decides from
    // them whether B and DE come from a record.
    if (IsLookedUp(Parameters()[11], s.parameters)) s.parameters.B = 7.0;
    if (IsLookedUp(Parameters()[13], s.parameters)) s.parameters.DE = 9.0;
    DeriveSoilProperties(s.parameters);
    EXPECT_EQ(row.b, s.parameters.B) << row.swe << "/" << row.swf;
    EXPECT_EQ(row.de, s.parameters.DE) << row.swe << "/" << row.swf;
  }
}

TEST_F(Intake, BReadsTheBdRecordThatComesFirst) {
  Write("SWE      2\nSWF      0\nBD       1.3\nB        2.5\nDELTA    60.0\nDE       1.0E-6\n");
  ReadAll();
  EXPECT_EQ(1.3, s.parameters.B);
  EXPECT_EQ(1.3, s.parameters.BD);
  EXPECT_EQ(60.0, s.parameters.DE);
  EXPECT_EQ(60.0, s.parameters.DELTA);
}

TEST_F(Intake, BAndDeRecordsAreIgnoredUnlessTheSwitchesAskForThem) {
  // A malformed DE record never stops the run while DE is derived.
  Write(
      "SWE      0\nSWF      1\nBD       1.0\nKd       2.0\nT        0.5\nB        9.0\n"
      "DE       ABC\nFL       0.5\nDL       1.0E-5\n");
  ReadAll();
  EXPECT_EQ((1.0 * 2.0) + 0.5, s.parameters.B);
  EXPECT_EQ(((0.5 / 2.5) * 0.5) * 1e-5, s.parameters.DE);
}

// SWE stays 0, so B is still derived, as 1 * 4 + 0.3 = 4.3. With SWF 0, DE would come from a
// record, and without one it stays 0.
TEST_F(Intake, MissingSwitchesAndParametersKeepTheirStartValues) {
  Write("BD       1.0\nKd       4.0\nT        0.3\n");
  ReadAll();
  EXPECT_EQ(0, s.parameters.SWE);
  EXPECT_EQ((1.0 * 4.0) + 0.3, s.parameters.B);
  EXPECT_EQ(0.0, s.parameters.DE);
  EXPECT_EQ(0, s.parameters.INC);
  EXPECT_EQ(std::string(12, '\0'), std::string(s.parameters.FILE.data(), 12));
}

// PRDELH counts hours (0.5 * 3600 = 1800) and FINTIM days (2 * 86400 = 172800).
TEST_F(Intake, PrintAndFinalTimesInSeconds) {
  Write("PRDELH   0.5\nFINTIM   2.0\n");
  ReadAll();
  EXPECT_EQ(1800.0, s.clock.PRDEL);
  EXPECT_EQ(172800.0, s.clock.FINSEC);
}

// AGE takes an integer, so "2.0" is malformed. INC is looked up before it, and its 10 is already
// stored when reading stops.
TEST_F(Intake, MalformedValueNamesTheLookupAndStopsThere) {
  Write("FILE     res.out\nINC      10\nAGE      2.0\n");
  const IntakeResult result = ReadNameAndLayerCount(file, s.parameters);
  EXPECT_EQ(LookupStatus::kMalformed, result.status);
  ASSERT_NE(nullptr, result.parameter);
  EXPECT_STREQ("AGE", result.parameter->key);
  EXPECT_EQ(10, s.parameters.INC);
}

}  // namespace
}  // namespace quilar
