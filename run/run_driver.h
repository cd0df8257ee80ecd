#pragma once
// One run of QUILAR, from the opening of the parameter file to the result file.

namespace quilar {

struct ModelState;
struct ResultTable;

// One pass of the step loop, in its fixed order: progress line, update, totals,
// checks, rates, print-time decision and record, step choice, clock.
void StepPass(ModelState& state, ResultTable& table);

// Runs the simulation in the working directory and returns the exit status.
int Run(int argc, char** argv);

}  // namespace quilar
