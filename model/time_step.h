#pragma once
// The three decisions of a pass that concern time: whether it is a print time,
// how long the next step is, and when the run ends.

#include <string>

#include "model/fault_watch.h"
#include "model/kernel_variants.h"
#include "model/model_state.h"
#include "model/step_bound.h"

namespace quilar {

// The model's own end of a run: a step that cannot be found, a clock that does
// not move. Thrown by the step choice and the clock with the words of the report.
struct RunFailure {
  std::string message;
};

// Sets the output-due flag: the first pass, a pass whose last advance reached or
// passed a multiple of PRDEL, and a pass that begins beyond FINSEC are print
// times. In the checked arithmetic; DecidePrintTimeFast in the fast one.
void DecidePrintTime(Clock& clock);
void DecidePrintTimeFast(Clock& clock);

// Chooses DELT in the checked arithmetic, with SUMLIQ and SUMSOL of the rates:
// DELTA,
// reduced by the factor 0.9 the smallest number of times that keeps every pool
// from moving more than FTD of its content in one step. Throws RunFailure when
// a bound cannot be met by any step.
void ChooseTimeStep(const ModelParameters& parameters, const Pools& pools, const Rates& rates,
                    StepChoiceMemory& memory, Clock& clock);

// The same choice in the fast arithmetic once SUMLIQ and SUMSOL are formed
// (ComputeRatesAndSums), with the test of the first step made with them. With
// `finding` kWatch, what may fault here is formed in the checked arithmetic
// (model/fault_watch.h).
void ChooseTimeStepAfterSums(const ModelParameters& parameters, const Pools& pools,
                             StepChoiceMemory& memory, Clock& clock, VectorWidth width,
                             FaultFinding finding, const FirstStepTest& first);

// Sets the finish flag when TIME has reached FINSEC, then advances the clock by
// DELT. Throws RunFailure when the clock of a pass that is not the last stands
// still. In the checked arithmetic; AdvanceClockFast in the fast one.
void AdvanceClock(Clock& clock);
void AdvanceClockFast(Clock& clock);

}  // namespace quilar
