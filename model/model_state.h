#pragma once
// The one record of a run: parameters under their keys, the clock, the layer
// grid, the pools, rates and amounts, and the totals. Created zeroed by the run
// driver and handed to every operation of the run.
//
// Numbering: layer 1 is the outermost layer and layer INC touches the root;
// index INC + 1 stands for the root in VOLLAY, OPPLAY and XR. Face i (1 to
// INC - 1) lies between layer i and layer i + 1; face 0 is the outer boundary of
// layer 1 and face INC the root surface. Rates across a face are stored under
// the face's number and are positive inwards.

#include <array>
#include <cstdint>
#include <vector>

#include "model/layer_array.h"
#include "model/step_ladder.h"

namespace quilar {

// Layer counts the grid accepts.
inline constexpr std::int32_t kMinLayers = 1;
inline constexpr std::int32_t kMaxLayers = 10000;

// Stored constants: pi and 2 pi as the program has always used them.
inline constexpr double kPi = 3.141593;
inline constexpr double kTwoPi = 6.283186;

struct ModelState {
  // Parameters (keys of the parameter file).
  std::array<char, 12> FILE{};  // result file name, twelve characters as read
  std::int32_t INC = 0;         // number of soil layers
  std::int32_t AGE = 0;         // read and kept; nothing uses it
  std::int32_t SWA = 0;         // outer supply: 0 none, 1 from the external pool
  std::int32_t SWB = 0;         // release pools: 0 none, 1 sharing one million
  std::int32_t SWC = 0;         // which per-layer blocks are recorded
  std::int32_t SWD = 0;         // start profile: 0 uniform, 1 steady state, 2 rising
  std::int32_t SWE = 0;         // buffer power: 0 derived, 1 none, 2 read
  std::int32_t SWF = 0;         // diffusion coefficient: 0 read, 1 derived
  double BD = 0.0;              // bulk density
  double T = 0.0;               // liquid fraction of a layer's volume
  double B = 0.0;               // buffer power
  double CLI = 0.0;             // liquid concentration at the start
  double DE = 0.0;              // effective diffusion coefficient
  double FL = 0.0;              // impedance factor, enters DE
  double V = 0.0;               // soil volume that belongs to the root
  double FRAOPT = 0.0;          // read and recorded; nothing uses it
  double DL = 0.0;              // diffusion coefficient in solution, enters DE
  double Kd = 0.0;              // sorption coefficient, enters B
  double UP = 0.0;              // water flux at the root surface
  double R = 0.0;               // root radius
  double LI = 0.0;              // root length
  double IMAX = 0.0;            // maximum uptake rate per root surface
  double KM = 0.0;              // half-saturation concentration of uptake
  double CMIN = 0.0;            // concentration below which there is no uptake
  double DELTA = 0.0;           // largest time step, s
  double FTD = 0.0;             // largest fraction of a pool one step may move
  double PRDELH = 0.0;          // print interval, h
  double FINTIM = 0.0;          // final time, days

  // Clock and loop control.
  std::int32_t ICOUNT = 0;  // passes of the step loop begun so far
  double TIME = 0.0;        // simulated time, s
  double TIMEH = 0.0;       // simulated time, h
  double TIMED = 0.0;       // simulated time, days
  double DELT = 0.0;        // length of the latest step, s
  double PRDEL = 0.0;       // print interval, s
  double FINSEC = 0.0;      // final time, s
  int output_due = 0;       // a print time is due in this pass
  int finish = 0;           // the pass under way is the last one
  int first_pass = 1;       // no print time has been decided yet

  // Grid.
  double RSOIL = 0.0;   // outer radius of the soil cylinder
  double THILAY = 0.0;  // thickness of every layer
  double VOLR = 0.0;    // volume of the root
  double OPPR = 0.0;    // area of the root surface
  LayerArray VOLLAY;    // 1..INC+1: volume of layer k; INC+1 the root
  LayerArray OPPLAY;    // 1..INC+1: area of face k-1; INC+1 the root surface
  LayerArray DISLAY;    // 1..INC: distance from the root surface to the layer middle
  LayerArray VOLLIQ;    // 1..INC: liquid volume of layer k
  LayerArray VOLSOL;    // 1..INC: solid volume of layer k

  // Steady-state profile coefficients.
  double ALPHA = 0.0;
  double GAMMA = 0.0;

  // Pools (amounts) and concentrations.
  LayerArray XL;   // 1..INC: liquid amount
  LayerArray XS;   // 1..INC: sorbed amount
  LayerArray XO;   // 1..INC: release pool
  LayerArray XR;   // 2..INC+1: root pool at INC+1
  LayerArray XE;   // 0..INC: external supply pool, never changed
  LayerArray XLC;  // 0..INC: liquid concentration (0 at index 0)
  LayerArray XSC;  // 1..INC: sorbed concentration

  // Rates (amount per second) and their amounts over one step.
  LayerArray EXR, DXR, MXR, UXR, OXR, SXR;
  LayerArray EXA, DXA, MXA, UXA, OXA, SXA;

  // Totals and balance differences.
  double TOTALL = 0.0;  // all pools
  double TOTSL = 0.0;   // all pools but the root
  double TOTRT = 0.0;   // the root pool
  double TOTTR = 0.0;   // uptake of the last step
  double RATIOA = 0.0;  // (TOTRT + TOTSL) - TOTALL
  double RATIOB = 0.0;  // TOTTR - growth of TOTRT over the last step

  // Rate sums of the step choice.
  LayerArray SUMLIQ;  // 1..INC
  LayerArray SUMSOL;  // 1..INC

  // The steps the step choice can take, built from DELTA before the step loop,
  // and where its search starts (model/step_ladder.h).
  StepLadder ladder;
};

// Sizes every per-layer array for indices 0 to INC + 1, all zero. INC must lie in
// kMinLayers..kMaxLayers.
void AllocateLayers(ModelState& state);

}  // namespace quilar
