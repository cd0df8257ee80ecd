#pragma once
// The accuracy study in words: the report that quilar-accuracy prints, one
// line for a page that shows a run, and the study's runs as a table (CSV) for
// plotting. Text only; nothing is printed or written here.

#include <string>

#include "quilar/accuracy/accuracy_study.h"

namespace quilar::accuracy {

// The whole report, lines ended by a line feed.
std::string StudyReport(const Study& study);

// One line: the estimated error of the run as given against the tolerance
// ("estimated error +0.42 % on 10 layers (first order seen), within 1 %").
std::string StudySummary(const Study& study);

// What a run of the study is: "grid", "FTD/2", "DELTA/2".
std::string RoleText(RunRole role);

// How the grids converge: "agreed", "first order", "other order", "slow",
// "diverging", "oscillating", "order unchecked", "too few grids".
std::string ConvergenceName(Convergence kind);

// "+0.42 %": a relative value in percent with two significant digits.
std::string PercentText(double relative);

// "0.42 %": the same without the sign, the size of a change or a tolerance.
std::string PercentSizeText(double relative);

// One row per print time of every run that ended normally (one row without
// time for a run that did not): run,role,INC,FTD,DELTA,outcome,passes,
// seconds,time_s,TOTRT, lines ended by a line feed.
std::string StudyCsv(const Study& study);

}  // namespace quilar::accuracy
