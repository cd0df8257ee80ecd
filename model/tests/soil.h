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
  s.INC = inc;
  s.T = 0.3;
  s.B = 6.8;
  s.CLI = 0.05;
  s.DE = ((0.3 / 6.8) * 0.3) * 1.98e-5;
  s.V = 10.0;
  s.UP = 1e-7;
  s.R = 0.02;
  s.LI = 1.0;
  s.IMAX = 3e-7;
  s.KM = 0.015;
  s.CMIN = 0.002;
  s.DELTA = 100.0;
  s.FTD = 0.1;
  s.PRDEL = 3600.0;
  s.FINSEC = 86400.0;
  return s;
}

// The layer arrays and the grid.
inline ModelState& BuildLayers(ModelState& s) {
  AllocateLayers(s);
  BuildGrid(s);
  return s;
}

// Everything before the first pass: the grid, the initial state, the ladder
// of steps, the flags of the loop.
inline ModelState& BuildStart(ModelState& s) {
  BuildLayers(s);
  SetInitialState(s);
  BuildStepLadder(s.ladder, s.DELTA);
  s.output_due = 1;
  s.finish = 0;
  s.first_pass = 1;
  return s;
}

}  // namespace quilar
