#pragma once
// What the accuracy study reads from the result table of one run: the
// cumulative uptake TOTRT at the times its print times stand for, the passes,
// the grid, the uptake rate at the end, and the change of the concentration
// profile over the run where the table records it.

#include <cstdint>
#include <string>
#include <vector>

#include "quilar/run.h"

namespace quilar::accuracy {

// TOTRT at the time a print time stands for: the multiple of PRDEL that the
// step before it reached, or FINSEC for the last pass. A print time comes at
// the first pass that begins at or after that time, so the uptake of the part
// of the last step beyond it (TOTTR over DELT, the step's constant rate) is
// taken off; grids with different steps then compare at the same time.
struct UptakePoint {
  double time = 0.0;      // s, the time the print time stands for
  double recorded = 0.0;  // s, TIME as the table has it
  double uptake = 0.0;    // TOTRT at `time`
};

struct RunSeries {
  bool ok = false;
  std::string problem;  // why the table could not be read (when not ok)

  std::vector<UptakePoint> uptake;   // one per print time, the first at time 0
  std::int64_t passes = 0;           // ICOUNT at the last print time
  double thickness = 0.0;            // THILAY, cm
  double outer_radius = 0.0;         // RSOIL, cm
  double root_radius = 0.0;          // R, cm
  double water_flux = 0.0;           // UP, cm/s
  double diffusion = 0.0;            // DE, cm2/s
  double final_rate = 0.0;           // UXR(INC) at the last print time, umol/s
  double root_concentration = 0.0;   // XLC(INC) at the last print time
  double start_concentration = 0.0;  // XLC(INC) at the first print time

  // The profile at the last print time against the first, where the table
  // records concentrations (SWC 1 or 7) or amounts (SWC 2): the distance of
  // each layer's middle from the root surface and the change of its
  // concentration in solution. Empty where it records neither.
  std::vector<double> distance;
  std::vector<double> change;
};

// Reads the table of a run with `layers` layers and output switch `swc`;
// `print_interval` is PRDEL and `final_time` FINSEC, in seconds.
RunSeries ReadRunSeries(const Table& table, std::int32_t layers, std::int32_t swc,
                        double print_interval, double final_time);

// The distance from the root surface within which the concentration changed
// by at least `share` of the largest change (to the outer edge of that
// layer), or 0 when nothing changed or the profile is not recorded.
double ChangedZone(const RunSeries& series, double share);

}  // namespace quilar::accuracy
