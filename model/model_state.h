#pragma once
// The state of a run, in parts by who writes them: the parameters (the
// intake), the layer grid and the start profile (the start-up), the pools (the
// initial state, then every update), the rates (every pass's rates), the
// amounts of a step (every update), the totals (every pass's totals), the
// clock (the time control, then every pass) and the step choice's memory. A
// kernel takes the parts it reads as const and those it writes; the run owns
// them together, as one ModelState, created zeroed by the run driver.
//
// Numbering: layer 1 is the outermost layer and layer INC touches the root;
// index INC + 1 stands for the root in VOLLAY, OPPLAY and XR. Face i (1 to
// INC - 1) lies between layer i and layer i + 1; face 0 is the outer boundary of
// layer 1 and face INC the root surface. Rates across a face are stored under
// the face's number and are positive inwards. Units as in the example file:
// lengths in cm, amounts in umol, times in s unless the name says otherwise.

#include <array>
#include <cstdint>
#include <vector>

#include "model/layer_array.h"
#include "model/step_ladder.h"

namespace quilar {

// Stored constants: pi and 2 pi as the program has always used them.
inline constexpr double kPi = 3.141593;
inline constexpr double kTwoPi = 6.283186;

// The parameters under the keys of the parameter file, as the intake reads
// them (B and DE derived by it where the switches say so); constant from then
// on.
struct ModelParameters {
  std::array<char, 12> FILE{};  // result file name, twelve characters as read
  std::int32_t INC = 0;         // number of soil layers
  std::int32_t AGE = 0;         // root age: read and kept; nothing uses it
  std::int32_t SWA = 0;         // outer supply: 0 none, 1 from the external pool
  std::int32_t SWB = 0;         // release pools: 0 none, 1 sharing one million
  std::int32_t SWC = 0;         // which per-layer blocks are recorded
  std::int32_t SWD = 0;         // start profile: 0 uniform, 1 steady state, 2 rising
  std::int32_t SWE = 0;         // buffer power: 0 derived, 1 none, 2 read
  std::int32_t SWF = 0;         // diffusion coefficient: 0 read, 1 derived
  double BD = 0.0;              // bulk density, g/cm3
  double T = 0.0;               // liquid fraction of a layer's volume, cm3/cm3
  double B = 0.0;               // buffer power, -
  double CLI = 0.0;             // liquid concentration at the start, umol/cm3
  double DE = 0.0;              // effective diffusion coefficient, cm2/s
  double FL = 0.0;              // impedance factor, enters DE, -
  double V = 0.0;               // soil volume that belongs to the root, cm3
  double FRAOPT = 0.0;          // read and recorded; nothing uses it
  double DL = 0.0;              // diffusion coefficient in solution, enters DE, cm2/s
  double Kd = 0.0;              // sorption coefficient, enters B, cm3/g
  double UP = 0.0;              // water flux at the root surface, cm/s
  double R = 0.0;               // root radius, cm
  double LI = 0.0;              // root length, cm
  double IMAX = 0.0;            // maximum uptake rate per root surface, umol/(cm2 s)
  double KM = 0.0;              // half-saturation concentration of uptake, umol/cm3
  double CMIN = 0.0;            // concentration below which there is no uptake, umol/cm3
  double DELTA = 0.0;           // largest time step, s
  double FTD = 0.0;             // largest fraction of a pool one step may move, -
  double PRDELH = 0.0;          // print interval, h
  double FINTIM = 0.0;          // final time, days
};

// The layer grid, built at start-up from V, LI, R, INC and T; constant from
// then on.
struct Grid {
  double RSOIL = 0.0;   // outer radius of the soil cylinder, cm
  double THILAY = 0.0;  // thickness of every layer, cm
  double VOLR = 0.0;    // volume of the root, cm3
  double OPPR = 0.0;    // area of the root surface, cm2
  LayerArray VOLLAY;    // 1..INC+1: volume of layer k, cm3; INC+1 the root
  LayerArray OPPLAY;    // 1..INC+1: area of face k-1, cm2; INC+1 the root surface
  LayerArray DISLAY;    // 1..INC: distance from the root surface to the layer middle, cm
  LayerArray VOLLIQ;    // 1..INC: liquid volume of layer k, cm3
  LayerArray VOLSOL;    // 1..INC: solid volume of layer k, cm3

  auto Arrays() { return std::array{&VOLLAY, &OPPLAY, &DISLAY, &VOLLIQ, &VOLSOL}; }
};

// The coefficients of the steady-state start profile, set with the initial
// state; constant from then on.
struct StartProfile {
  double ALPHA = 0.0;  // IMAX / (KM + CLI), cm/s
  double GAMMA = 0.0;  // exponent of the profile, -
};

// The pools (amounts, umol) and concentrations (umol/cm3): set by the initial
// state, moved by every update.
struct Pools {
  LayerArray XL;   // 1..INC: liquid amount
  LayerArray XS;   // 1..INC: sorbed amount
  LayerArray XO;   // 1..INC: release pool
  LayerArray XR;   // 2..INC+1: root pool at INC+1
  LayerArray XE;   // 0..INC: external supply pool, never changed
  LayerArray XLC;  // 0..INC: liquid concentration (0 at index 0)
  LayerArray XSC;  // 1..INC: sorbed concentration

  auto Arrays() { return std::array{&XL, &XS, &XO, &XR, &XE, &XLC, &XSC}; }
};

// The rates of a pass (umol/s), formed from the pools by the rates; the next
// update and the step choice read them.
struct Rates {
  LayerArray EXR;  // 0: supply across the outer boundary
  LayerArray DXR;  // 1..INC-1: diffusion across face i
  LayerArray MXR;  // 1..INC-1: mass flow across face i
  LayerArray UXR;  // INC: uptake at the root surface
  LayerArray OXR;  // 1..INC: release from the release pool of layer k
  LayerArray SXR;  // 1..INC: exchange from the solid to the liquid of layer k

  auto Arrays() { return std::array{&EXR, &DXR, &MXR, &UXR, &OXR, &SXR}; }
};

// The amounts of a step (umol): the rates of the previous pass times DELT,
// formed by the update, by the same names with A for R.
struct StepAmounts {
  LayerArray EXA, DXA, MXA, UXA, OXA, SXA;

  auto Arrays() { return std::array{&EXA, &DXA, &MXA, &UXA, &OXA, &SXA}; }
};

// The totals of a pass (umol) and its balance differences, formed after the
// update.
struct Totals {
  double TOTALL = 0.0;  // all pools
  double TOTSL = 0.0;   // all pools but the root
  double TOTRT = 0.0;   // the root pool
  double TOTTR = 0.0;   // uptake of the last step
  double RATIOA = 0.0;  // (TOTRT + TOTSL) - TOTALL
  double RATIOB = 0.0;  // TOTTR - growth of TOTRT over the last step
};

// The clock and the step loop's control: PRDEL and FINSEC set by the time
// control, the rest moved by every pass.
struct Clock {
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
};

// What the step choice keeps: the rate sums it forms every pass (umol/s), and
// the steps it can take, built from DELTA before the step loop, with where its
// search starts (model/step_ladder.h).
struct StepChoiceMemory {
  LayerArray SUMLIQ;  // 1..INC: the rates that move XL(k)
  LayerArray SUMSOL;  // 1..INC: the rates that move XS(k)
  StepLadder ladder;

  auto Arrays() { return std::array{&SUMLIQ, &SUMSOL}; }
};

struct ModelState {
  ModelParameters parameters;
  Clock clock;
  Grid grid;
  StartProfile profile;
  Pools pools;
  Rates rates;
  StepAmounts amounts;
  Totals totals;
  StepChoiceMemory step_choice;
};

// Sizes every per-layer array for indices 0 to INC + 1, all zero. INC must lie in
// kFewestLayers..kMostLayers (quilar/stop_texts.h).
void AllocateLayers(ModelState& state);

}  // namespace quilar
