#pragma once
// The soils of the model's tests: a potassium-like soil around a root (ten
// layers, uniform start), with any parameter changed before it is built, and
// built as a run builds it.

#include "model/grid.h"
#include "model/initial_state.h"
#include "model/model_state.h"
#include "model/step_ladder.h"

namespace quilar {

// The parameters alone.
inline ModelState PotassiumSoil(int inc = 10) {
  ModelState s;
  s.parameters.INC = inc;
  s.parameters.T = 0.3;
  s.parameters.B = 6.8;
  s.parameters.CLI = 0.05;
  s.parameters.DE = ((0.3 / 6.8) * 0.3) * 1.98e-5;
  s.parameters.V = 10.0;
  s.parameters.UP = 1e-7;
  s.parameters.R = 0.02;
  s.parameters.LI = 1.0;
  s.parameters.IMAX = 3e-7;
  s.parameters.KM = 0.015;
  s.parameters.CMIN = 0.002;
  s.parameters.DELTA = 100.0;
  s.parameters.FTD = 0.1;
  s.clock.PRDEL = 3600.0;
  s.clock.FINSEC = 86400.0;
  return s;
}

// The layer arrays and the grid.
inline ModelState& BuildLayers(ModelState& s) {
  AllocateLayers(s);
  BuildGrid(s.parameters, s.grid);
  return s;
}

// Everything before the first pass: the grid, the initial state, the ladder
// of steps, the flags of the loop.
inline ModelState& BuildStart(ModelState& s) {
  BuildLayers(s);
  SetInitialState(s.parameters, s.grid, s.profile, s.pools, s.rates, s.amounts, s.totals);
  BuildStepLadder(s.step_choice.ladder, s.parameters.DELTA);
  s.clock.output_due = 1;
  s.clock.finish = 0;
  s.clock.first_pass = 1;
  return s;
}

}  // namespace quilar
