#pragma once
// One run of QUILAR, from the opening of the parameter file to the result file.

namespace quilar {

// Runs the simulation in the working directory and returns the exit status.
int Run(int argc, char** argv);

}  // namespace quilar
