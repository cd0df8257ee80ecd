#include "model/state_update.h"

#include <type_traits>

#include "model/fault_flags.h"
#include "model/fault_labels.h"
#include "model/layer_balance.h"

namespace quilar {
namespace {

// The solid and the release pool of every layer give up what they exchange and
// release; then the concentrations of both phases.
template <typename Real>
QUILAR_KERNEL_PART void SolidsAndConcentrations(int inc, In<Real> sxa, In<Real> oxa,
                                                In<Real> volsol, In<Real> volliq, In<Real> xl,
                                                Out<Real> xs, Out<Real> xo, Out<Real> xsc,
                                                Out<Real> xlc, const double* aligned) {
  ForLayers<Real>(aligned, 1, inc, quantity::kSolidAndConcentrations, [&](int k) {
    const Real xs_k = xs[k] - sxa[k];
    xs[k] = xs_k;
    xo[k] = xo[k] - oxa[k];
    xsc[k] = xs_k / volsol[k];
    xlc[k] = xl[k] / volliq[k];
  });
}

template <typename Real>
QUILAR_KERNEL_PART void SupplyAmounts(int inc, Real delt, In<Real> exr, Out<Real> exa,
                                      const double* aligned) {
  ForLayers<Real>(aligned, 0, inc - 1, quantity::kEXA, [&](int k) { exa[k] = exr[k] * delt; });
}

// The update in the checked arithmetic, one operation after another in the
// program's order. Every amount comes from the rates of the previous pass, so
// no pool that changes here feeds an amount of the same pass.
void CheckedUpdate(const UpdateParts& parts) {
  using Real = Checked;
  using A = LayerArrays<Real>;
  const ModelParameters& p = parts.parameters;
  const Grid& grid = parts.grid;
  Pools& pools = parts.pools;
  const int inc = p.INC;
  const Real delt = parts.clock.DELT;
  const auto r = LayerRates<Real>::Of(parts.rates);
  const auto a = AmountArrays<Real>::Of(parts.amounts);
  const auto xl = A::Write(pools.XL.data());
  SupplyAmounts<Real>(inc, delt, r.exr, a.exa, nullptr);
  AtLayer<Real>(quantity::kXL, 1, [&] {
    a.Form(r, 1, delt);
    xl[1] = inc == 1 ? a.SingleLiquid(xl[1]) : a.OuterLiquid(xl[1]);
  });
  if (inc > 1) {
    ForLayers<Real>(nullptr, 2, inc - 1, quantity::kXL, [&](int k) {
      const LayerAmounts<Real> step = MiddleAmounts(r, k, delt);
      a.Store(r, k, delt, step);
      xl[k] = MiddleLiquid(step, Real(xl[k]));
    });
    AtLayer<Real>(quantity::kXL, inc, [&] {
      a.Form(r, inc, delt);
      xl[inc] = a.InnerLiquid(inc, xl[inc]);
    });
  }
  SolidsAndConcentrations<Real>(inc, a.sxa, a.oxa, A::Read(grid.VOLSOL.data()),
                                A::Read(grid.VOLLIQ.data()), xl, A::Write(pools.XS.data()),
                                A::Write(pools.XO.data()), A::Write(pools.XSC.data()),
                                A::Write(pools.XLC.data()), nullptr);
  // The root keeps what it takes up.
  AtLayer<Real>(quantity::kXR, inc + 1, [&] {
    const auto xr = A::Write(pools.XR.data());
    xr[inc + 1] = a.uxa[inc] + xr[inc + 1];
  });
}

// The totals add the pools layer after layer, in this order, one dependent
// addition per layer and sum.
template <typename Real>
QUILAR_KERNEL_PART void SumTotals(const ModelParameters& p, const Pools& pools,
                                  const StepAmounts& amounts, Totals& totals, bool sums = true) {
  using A = LayerArrays<Real>;
  const int inc = p.INC;
  const Real previous_totrt = totals.TOTRT;
  const auto xe = A::Read(pools.XE.data());
  const auto xs = A::Read(pools.XS.data());
  const auto xl = A::Read(pools.XL.data());
  const auto xr = A::Read(pools.XR.data());
  const auto xo = A::Read(pools.XO.data());
  if (sums) {
    Real totall = 0.0;
    Real totsl = 0.0;
    ForLayersInOrder<Real>(1, inc, quantity::kTOTALLAndTOTSL, [&](int k) {
      const Real sum = (xe[k - 1] + xs[k]) + xl[k];
      totall = totall + ((xr[k + 1] + xo[k]) + sum);
      totsl = totsl + (sum + xo[k]);
    });
    totals.TOTALL = Value(totall);
    totals.TOTSL = Value(totsl);
  }
  totals.TOTRT = pools.XR[inc + 1];
  totals.TOTTR = amounts.UXA[inc];
  AtLayer<Real>(quantity::kRATIOAAndRATIOB, -1, [&] {
    const Real totrt = totals.TOTRT;
    if (sums) totals.RATIOA = Value((totrt + Real(totals.TOTSL)) - Real(totals.TOTALL));
    totals.RATIOB = Value(Real(totals.TOTTR) - (totrt - previous_totrt));
  });
}

// The update of a pass of the fast arithmetic (model/pass_plan.h): the liquid,
// the solid, the release pool and the concentrations of each middle layer in
// one sweep, each element by the same operations in the same order as above,
// with the scan of the pools formed. A pass that nobody sees keeps only the
// amounts it needs. Without release pools (SWB other than 1) OXR is zero, so
// the amount released is the +0 that its product gives and XO stays as it is.
// A watching kernel shows the watch, where some pool lies beyond the pool
// limit, the release pools, XSC and the divisor XL + XS of the exchange of
// every layer (model/fault_watch.h).
template <bool kSeen, bool kReleases, typename Watch>
QUILAR_KERNEL_PART PoolScan UpdateFastOf(const UpdateParts& parts, double limit, Watch& watch) {
  const ModelParameters& p = parts.parameters;
  const int inc = p.INC;
  const double delt = parts.clock.DELT;
  const auto r =
      LayerRates<double, std::conditional_t<kReleases, In<double>, NoRelease>>::Of(parts.rates);
  const auto a = AmountArrays<double>::Of(parts.amounts);
  Pools& pools = parts.pools;
  double* __restrict const xl = pools.XL.data();
  double* __restrict const xs = pools.XS.data();
  double* __restrict const xo = pools.XO.data();
  double* __restrict const xsc = pools.XSC.data();
  double* __restrict const xlc = pools.XLC.data();
  double* __restrict const xr = pools.XR.data();
  const double* __restrict const volsol = parts.grid.VOLSOL.data();
  const double* __restrict const volliq = parts.grid.VOLLIQ.data();

  if constexpr (kSeen) {
    SupplyAmounts<double>(inc, delt, r.exr, a.exa, parts.amounts.EXA.data());
  } else {
    a.exa[0] = r.exr[0] * delt;
  }
  QuickPoolScan quick;
  const auto solid = [&](int k) {
    const double xs_k = xs[k] - a.sxa[k];
    const double xo_k = xo[k] - a.oxa[k];
    xs[k] = xs_k;
    xo[k] = xo_k;
    xsc[k] = xs_k / volsol[k];
    xlc[k] = xl[k] / volliq[k];
    quick.Add(xl[k], xs_k, xo_k, limit);
  };
  a.Form(r, 1, delt);
  if (inc == 1) {
    xl[1] = a.SingleLiquid(xl[1]);
    solid(1);
  } else {
    xl[1] = a.OuterLiquid(xl[1]);
    solid(1);
    ForLayersAligned(xl, 2, inc - 1, [&](int k) {
      const LayerAmounts<double> step = MiddleAmounts(r, k, delt);
      if constexpr (kSeen) a.Store(r, k, delt, step);
      const double xl_k = MiddleLiquid(step, xl[k]);
      xl[k] = xl_k;
      const double xs_k = xs[k] - step.sxa;
      xs[k] = xs_k;
      if constexpr (kSeen) xsc[k] = xs_k / volsol[k];
      xlc[k] = xl_k / volliq[k];
      if constexpr (kReleases) {
        const double xo_k = xo[k] - step.oxa;
        xo[k] = xo_k;
        quick.Add(xl_k, xs_k, xo_k, limit);
      } else {
        quick.Add(xl_k, xs_k, limit);
      }
    });
    // The innermost layer reads the amounts of face INC - 1 back.
    if (!kSeen && inc > 2) a.Form(r, inc - 1, delt);
    a.Form(r, inc, delt);
    xl[inc] = a.InnerLiquid(inc, xl[inc]);
    solid(inc);
  }
  xr[inc + 1] = a.uxa[inc] + xr[inc + 1];
  quick.Add(xr[inc + 1], xr[inc + 1], limit);
  PoolScan scan;
  if (quick.SignSet()) {
    // Some pool may lie below zero: pool by pool.
    for (int k = 1; k <= inc; ++k) {
      scan.Add(xl[k], limit);
      scan.Add(xs[k], limit);
      scan.Add(xo[k], limit);
    }
    scan.Add(xr[inc + 1], limit);
  } else {
    scan.beyond_limit = quick.beyond_limit;
  }
  if constexpr (!kSeen) {
    // A pool beyond the limit: the quotients left out might fault.
    if (scan.beyond_limit != 0) {
      ForLayersAligned(xsc, 2, inc - 1, [&](int k) { xsc[k] = xs[k] / volsol[k]; });
    }
  }
  if (scan.beyond_limit != 0) {
    // Within the limit no release pool, XSC or XL + XS can leave the range
    // of a double.
    Watch beyond;
    for (int k = 1; k <= inc; ++k) {
      if constexpr (kReleases) beyond.Finite(xo[k]);
      beyond.Finite(xsc[k]);
      beyond.Finite(xl[k] + xs[k]);
    }
    watch.Add(beyond);
  }
  return scan;
}

// A kernel of the fast update, of one vector width: finding faults by the
// flags or by the watch.
template <bool kSeen, bool kReleases>
QUILAR_KERNEL_PART PoolScan UpdateByFlags(const UpdateParts& parts, double limit, FaultWatch&) {
  NoWatch none;
  return UpdateFastOf<kSeen, kReleases>(parts, limit, none);
}
template <bool kSeen, bool kReleases>
QUILAR_KERNEL_PART PoolScan UpdateWatched(const UpdateParts& parts, double limit,
                                          FaultWatch& watch) {
  return UpdateFastOf<kSeen, kReleases>(parts, limit, watch);
}

template <bool kReleases>
FastUpdate FastUpdateOf(VectorWidth width, FaultFinding finding) {
  if constexpr (kHasFaultFlags) {
    if (finding == FaultFinding::kFlags) {
      return {ForEachWidth<&UpdateByFlags<true, kReleases>>::For(width),
              ForEachWidth<&UpdateByFlags<false, kReleases>>::For(width)};
    }
  }
  return {ForEachWidth<&UpdateWatched<true, kReleases>>::For(width),
          ForEachWidth<&UpdateWatched<false, kReleases>>::For(width)};
}

}  // namespace

void UpdateState(const UpdateParts& parts) { CheckedUpdate(parts); }

FastUpdate PickFastUpdate(const ModelParameters& parameters, VectorWidth width,
                          FaultFinding finding) {
  return parameters.SWB == 1 ? FastUpdateOf<true>(width, finding)
                             : FastUpdateOf<false>(width, finding);
}

void ComputeTotals(const ModelParameters& parameters, const Pools& pools,
                   const StepAmounts& amounts, Totals& totals) {
  SumTotals<Checked>(parameters, pools, amounts, totals);
}

// One sum after another: no vectors to choose between.
void ComputeTotalsFast(const ModelParameters& parameters, const Pools& pools,
                       const StepAmounts& amounts, Totals& totals, bool sums) {
  SumTotals<double>(parameters, pools, amounts, totals, sums);
}

void ComputeTotalsFast(const ModelParameters& parameters, const Pools& pools,
                       const StepAmounts& amounts, Totals& totals, bool sums, FaultWatch& watch) {
  SumTotals<double>(parameters, pools, amounts, totals, sums);
  if (sums) {
    watch.Finite(totals.TOTALL);
    watch.Finite(totals.TOTSL);
    watch.Finite(totals.RATIOA);
  }
  watch.Finite(totals.RATIOB);
}

}  // namespace quilar
