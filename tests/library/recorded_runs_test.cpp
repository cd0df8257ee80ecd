// Every recorded run through the library, in each variant of its arithmetic:
// the fast one in both vector widths this processor has, the fast one finding
// its faults without the exception flags (as a machine without them runs it)
// and the checked one throughout, one after the other and then all at once in
// eight threads.
#include "tests/library/recorded_runs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace quilar::testing {
namespace {

namespace fs = std::filesystem;

struct Variant {
  const char* name;
  Arithmetic arithmetic;
  VectorWidth vectors;
};

std::vector<Variant> Variants() {
  std::vector<Variant> variants = {
      {"portable", Arithmetic::kAutomatic, VectorWidth::kPortable},
      {"checked", Arithmetic::kChecked, VectorWidth::kAutomatic},
      {"without flags", Arithmetic::kWithoutFlags, VectorWidth::kPortable},
  };
  RunOptions probe;
  probe.vectors = VectorWidth::kWide;
  if (RunParameterText("", probe).outcome != Outcome::kRunFailure) {
    variants.push_back({"wide", Arithmetic::kAutomatic, VectorWidth::kWide});
    variants.push_back({"wide without flags", Arithmetic::kWithoutFlags, VectorWidth::kWide});
  }
  return variants;
}

class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "quilar-library-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~Scratch() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

  // A fresh folder for one run.
  fs::path Folder(const std::string& name) const {
    fs::path folder = path_ / name;
    fs::create_directories(folder);
    return folder;
  }

 private:
  fs::path path_;
};

std::string Flat(std::string name) {
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name;
}

// The bytes, and where a run ended early: a fault found by the pass done
// again is the one the checked arithmetic finds throughout, in the same part
// of the same pass, quantity and layer.
TEST(RecordedRuns, EveryVariantGivesTheRecordedBytes) {
  const std::vector<RecordedRun> runs = AllRecordedRuns();
  ASSERT_GT(runs.size(), 90u);
  const Scratch scratch;
  std::vector<std::string> first_details(runs.size());
  bool first = true;
  for (const Variant& variant : Variants()) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
      RunOptions options;
      options.arithmetic = variant.arithmetic;
      options.vectors = variant.vectors;
      std::string detail;
      const std::string problems =
          CompareWithRecord(runs[i], options, scratch.Folder(Flat(runs[i].name)), &detail);
      EXPECT_EQ("", problems) << variant.name << " " << runs[i].name;
      if (first) {
        first_details[i] = detail;
      } else {
        EXPECT_EQ(first_details[i], detail) << variant.name << " " << runs[i].name;
      }
    }
    first = false;
  }
}

TEST(RecordedRuns, EightThreadsAtOnceGiveTheSameBytes) {
  const std::vector<RecordedRun> runs = AllRecordedRuns();
  const Scratch scratch;
  std::atomic<std::size_t> next{0};
  std::vector<std::string> problems(runs.size());
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (std::size_t i; (i = next.fetch_add(1)) < runs.size();) {
        problems[i] =
            CompareWithRecord(runs[i], RunOptions{}, scratch.Folder("thread" + Flat(runs[i].name)));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ("", problems[i]) << runs[i].name;
}

}  // namespace
}  // namespace quilar::testing
