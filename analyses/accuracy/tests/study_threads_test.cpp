// What a thread of the study throws reaches the caller of StudyAccuracy once
// every run under way has ended, whichever thread threw it: the study's own
// (out of memory in a run) or the caller's (its progress function).
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "quilar/accuracy/accuracy_study.h"

namespace quilar::accuracy {
namespace {

// A run of a few milliseconds.
constexpr const char* kQuickRun =
    "FILE     threads.r\n"
    "INC      10\n"
    "SWC      1\n"
    "SWE      1\n"
    "SWF      1\n"
    "T        0.3\n"
    "CLI      5.0\n"
    "FL       0.3\n"
    "V        10.0\n"
    "DL       1.98E-5\n"
    "UP       0.0\n"
    "R        0.02\n"
    "LI       1.0\n"
    "IMAX     3.0E-7\n"
    "KM       0.015\n"
    "CMIN     0.0\n"
    "DELTA    70.0\n"
    "FTD      0.1\n"
    "PRDELH   0.1\n"
    "FINTIM   0.01\n";

TEST(StudyThreads, WhatAThreadThrowsReachesTheCaller) {
  const std::thread::id caller = std::this_thread::get_id();
  const struct {
    const char* what;
    int jobs;
    bool in_caller;  // thrown in the caller's thread, else in a run's
  } rows[] = {
      {"a run's thread", 4, false},
      {"the caller's thread with runs under way", 4, true},
      {"the caller's thread, one run at a time", 1, true},
  };
  for (const auto& row : rows) {
    std::atomic<int> calls{0};
    StudyOptions options;
    options.jobs = row.jobs;
    options.progress = [&](const std::vector<StudyRun>&) {
      ++calls;
      if ((std::this_thread::get_id() == caller) == row.in_caller) throw std::bad_alloc();
    };
    EXPECT_THROW(StudyAccuracy(kQuickRun, options, "Quifile.dat"), std::bad_alloc) << row.what;
    EXPECT_GT(calls.load(), 0) << row.what;
  }
  // The study runs on afterwards.
  StudyOptions options;
  options.jobs = 4;
  EXPECT_EQ(0, StudyAccuracy(kQuickRun, options, "Quifile.dat").exit_status);
}

}  // namespace
}  // namespace quilar::accuracy
