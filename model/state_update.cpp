#include "model/state_update.h"

#include "model/fault_labels.h"

namespace quilar {
namespace {

// The new liquid of a layer from its amounts of the pass: what diffuses and
// flows in and out, is released and exchanged, added in this order in every
// kernel. The outermost layer takes the supply EXA(0), the innermost gives up
// the uptake, a single layer does both.
template <typename Real>
QUILAR_KERNEL_PART Real OuterLiquid(Real exa, Real dxa, Real mxa, Real oxa, Real sxa, Real xl) {
  return ((((exa - dxa) - mxa) + oxa) + sxa) + xl;
}
template <typename Real>
QUILAR_KERNEL_PART Real MiddleLiquid(Real dxa_outer, Real dxa, Real mxa, Real mxa_outer, Real oxa,
                                     Real sxa, Real xl) {
  return (((((dxa_outer - dxa) - mxa) + mxa_outer) + oxa) + sxa) + xl;
}
template <typename Real>
QUILAR_KERNEL_PART Real InnerLiquid(Real dxa_outer, Real mxa_outer, Real uxa, Real oxa, Real sxa,
                                    Real xl) {
  return ((((dxa_outer + mxa_outer) - uxa) + oxa) + sxa) + xl;
}
template <typename Real>
QUILAR_KERNEL_PART Real SingleLiquid(Real exa, Real uxa, Real oxa, Real sxa, Real xl) {
  return (((exa - uxa) + oxa) + sxa) + xl;
}

// The amounts and the liquid of the middle layers, k = 2 to INC - 1: the liquid
// gains what diffuses and flows in through its outer face, is released and
// exchanged, and loses what leaves through its inner face (the amounts of face
// k - 1 are formed again from their rates: the same products).
template <typename Real>
QUILAR_KERNEL_PART void MiddleLiquids(int inc, Real delt, In<Real> sxr, In<Real> oxr, In<Real> dxr,
                                      In<Real> mxr, In<Real> uxr, Out<Real> sxa, Out<Real> oxa,
                                      Out<Real> dxa, Out<Real> mxa, Out<Real> uxa, Out<Real> xl,
                                      const double* aligned) {
  ForLayers<Real>(aligned, 2, inc - 1, quantity::kXL, [&](int k) {
    const Real sxa_k = sxr[k] * delt;
    const Real oxa_k = oxr[k] * delt;
    const Real dxa_k = dxr[k] * delt;
    const Real mxa_k = mxr[k] * delt;
    sxa[k] = sxa_k;
    oxa[k] = oxa_k;
    dxa[k] = dxa_k;
    mxa[k] = mxa_k;
    uxa[k] = uxr[k] * delt;
    const Real dxa_outer = dxr[k - 1] * delt;
    const Real mxa_outer = mxr[k - 1] * delt;
    xl[k] = MiddleLiquid<Real>(dxa_outer, dxa_k, mxa_k, mxa_outer, oxa_k, sxa_k, xl[k]);
  });
}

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
void CheckedUpdate(const ModelParameters& p, const Grid& grid, const Rates& rates,
                   const Clock& clock, StepAmounts& amounts, Pools& pools) {
  using Real = Checked;
  using A = LayerArrays<Real>;
  const int inc = p.INC;
  const Real delt = clock.DELT;
  const auto exa = A::Write(amounts.EXA.data());
  const auto dxa = A::Write(amounts.DXA.data());
  const auto mxa = A::Write(amounts.MXA.data());
  const auto uxa = A::Write(amounts.UXA.data());
  const auto oxa = A::Write(amounts.OXA.data());
  const auto sxa = A::Write(amounts.SXA.data());
  const auto xl = A::Write(pools.XL.data());
  const auto sxr = A::Read(rates.SXR.data());
  const auto oxr = A::Read(rates.OXR.data());
  const auto dxr = A::Read(rates.DXR.data());
  const auto mxr = A::Read(rates.MXR.data());
  const auto uxr = A::Read(rates.UXR.data());
  SupplyAmounts<Real>(inc, delt, A::Read(rates.EXR.data()), exa, amounts.EXA.data());

  const auto form_amounts = [&](int k) {
    sxa[k] = sxr[k] * delt;
    oxa[k] = oxr[k] * delt;
    dxa[k] = dxr[k] * delt;
    mxa[k] = mxr[k] * delt;
    uxa[k] = uxr[k] * delt;
  };
  AtLayer<Real>(quantity::kXL, 1, [&] {
    form_amounts(1);
    if (inc == 1) {
      // A single layer takes the supply and gives up the uptake, every term once.
      xl[1] = SingleLiquid<Real>(exa[0], uxa[1], oxa[1], sxa[1], xl[1]);
    } else {
      xl[1] = OuterLiquid<Real>(exa[0], dxa[1], mxa[1], oxa[1], sxa[1], xl[1]);
    }
  });
  if (inc > 1) {
    MiddleLiquids<Real>(inc, delt, sxr, oxr, dxr, mxr, uxr, sxa, oxa, dxa, mxa, uxa, xl,
                        pools.XL.data());
    AtLayer<Real>(quantity::kXL, inc, [&] {
      form_amounts(inc);
      xl[inc] =
          InnerLiquid<Real>(dxa[inc - 1], mxa[inc - 1], uxa[inc], oxa[inc], sxa[inc], xl[inc]);
    });
  }
  SolidsAndConcentrations<Real>(inc, sxa, oxa, A::Read(grid.VOLSOL.data()),
                                A::Read(grid.VOLLIQ.data()), xl, A::Write(pools.XS.data()),
                                A::Write(pools.XO.data()), A::Write(pools.XSC.data()),
                                A::Write(pools.XLC.data()), pools.XS.data());
  // The root keeps what it takes up.
  AtLayer<Real>(quantity::kXR, inc + 1, [&] {
    const auto xr = A::Write(pools.XR.data());
    xr[inc + 1] = uxa[inc] + xr[inc + 1];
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
template <bool kSeen, bool kReleases>
QUILAR_KERNEL_PART PoolScan UpdateFastOf(const ModelParameters& p, const Grid& grid,
                                         const Rates& rates, const Clock& clock,
                                         StepAmounts& amounts, Pools& pools, double limit) {
  const int inc = p.INC;
  const double delt = clock.DELT;
  double* __restrict const exa = amounts.EXA.data();
  double* __restrict const dxa = amounts.DXA.data();
  double* __restrict const mxa = amounts.MXA.data();
  double* __restrict const uxa = amounts.UXA.data();
  double* __restrict const oxa = amounts.OXA.data();
  double* __restrict const sxa = amounts.SXA.data();
  double* __restrict const xl = pools.XL.data();
  double* __restrict const xs = pools.XS.data();
  double* __restrict const xo = pools.XO.data();
  double* __restrict const xsc = pools.XSC.data();
  double* __restrict const xlc = pools.XLC.data();
  double* __restrict const xr = pools.XR.data();
  const double* __restrict const sxr = rates.SXR.data();
  const double* __restrict const oxr = rates.OXR.data();
  const double* __restrict const dxr = rates.DXR.data();
  const double* __restrict const mxr = rates.MXR.data();
  const double* __restrict const uxr = rates.UXR.data();
  const double* __restrict const volsol = grid.VOLSOL.data();
  const double* __restrict const volliq = grid.VOLLIQ.data();

  if constexpr (kSeen) {
    SupplyAmounts<double>(inc, delt, rates.EXR.data(), exa, amounts.EXA.data());
  } else {
    exa[0] = rates.EXR[0] * delt;
  }
  const auto form_amounts = [&](int k) {
    sxa[k] = sxr[k] * delt;
    oxa[k] = oxr[k] * delt;
    dxa[k] = dxr[k] * delt;
    mxa[k] = mxr[k] * delt;
    uxa[k] = uxr[k] * delt;
  };
  QuickPoolScan quick;
  const auto solid = [&](int k) {
    const double xs_k = xs[k] - sxa[k];
    const double xo_k = xo[k] - oxa[k];
    xs[k] = xs_k;
    xo[k] = xo_k;
    xsc[k] = xs_k / volsol[k];
    xlc[k] = xl[k] / volliq[k];
    quick.Add(xl[k], xs_k, xo_k, limit);
  };
  form_amounts(1);
  if (inc == 1) {
    xl[1] = SingleLiquid(exa[0], uxa[1], oxa[1], sxa[1], xl[1]);
    solid(1);
  } else {
    xl[1] = OuterLiquid(exa[0], dxa[1], mxa[1], oxa[1], sxa[1], xl[1]);
    solid(1);
    ForLayersAligned(xl, 2, inc - 1, [&](int k) {
      const double sxa_k = sxr[k] * delt;
      const double oxa_k = kReleases ? oxr[k] * delt : 0.0;
      const double dxa_k = dxr[k] * delt;
      const double mxa_k = mxr[k] * delt;
      if constexpr (kSeen) {
        sxa[k] = sxa_k;
        oxa[k] = oxa_k;
        dxa[k] = dxa_k;
        mxa[k] = mxa_k;
        uxa[k] = uxr[k] * delt;
      }
      const double dxa_outer = dxr[k - 1] * delt;
      const double mxa_outer = mxr[k - 1] * delt;
      const double xl_k = MiddleLiquid(dxa_outer, dxa_k, mxa_k, mxa_outer, oxa_k, sxa_k, xl[k]);
      xl[k] = xl_k;
      const double xs_k = xs[k] - sxa_k;
      xs[k] = xs_k;
      if constexpr (kSeen) xsc[k] = xs_k / volsol[k];
      xlc[k] = xl_k / volliq[k];
      if constexpr (kReleases) {
        const double xo_k = xo[k] - oxa_k;
        xo[k] = xo_k;
        quick.Add(xl_k, xs_k, xo_k, limit);
      } else {
        quick.Add(xl_k, xs_k, limit);
      }
    });
    // The innermost layer reads the amounts of face INC - 1 back.
    if (!kSeen && inc > 2) {
      dxa[inc - 1] = dxr[inc - 1] * delt;
      mxa[inc - 1] = mxr[inc - 1] * delt;
    }
    form_amounts(inc);
    xl[inc] = InnerLiquid(dxa[inc - 1], mxa[inc - 1], uxa[inc], oxa[inc], sxa[inc], xl[inc]);
    solid(inc);
  }
  xr[inc + 1] = uxa[inc] + xr[inc + 1];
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
  return scan;
}

template <bool kSeen>
QUILAR_KERNEL_PART PoolScan UpdateFast(const ModelParameters& p, const Grid& grid,
                                       const Rates& rates, const Clock& clock, StepAmounts& amounts,
                                       Pools& pools, double limit) {
  return p.SWB == 1 ? UpdateFastOf<kSeen, true>(p, grid, rates, clock, amounts, pools, limit)
                    : UpdateFastOf<kSeen, false>(p, grid, rates, clock, amounts, pools, limit);
}

}  // namespace

void UpdateState(const ModelParameters& parameters, const Grid& grid, const Rates& rates,
                 const Clock& clock, StepAmounts& amounts, Pools& pools) {
  CheckedUpdate(parameters, grid, rates, clock, amounts, pools);
}

PoolScan UpdateStateFast(const ModelParameters& parameters, const Grid& grid, const Rates& rates,
                         const Clock& clock, StepAmounts& amounts, Pools& pools, VectorWidth width,
                         bool seen, double pool_limit) {
  return seen ? InVectors<&UpdateFast<true>>(width, parameters, grid, rates, clock, amounts, pools,
                                             pool_limit)
              : InVectors<&UpdateFast<false>>(width, parameters, grid, rates, clock, amounts, pools,
                                              pool_limit);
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

}  // namespace quilar
