#include "model/rates.h"

namespace quilar {
namespace {

// The exchange passes on to the solid phase the solid's share of the layer's net
// inflow N, so that a step keeps the ratio of XS to XL of the layer.
template <typename Real>
QUILAR_KERNEL_PART Real Exchange(Real net, Real xl, Real xs) {
  return -((net / (xl + xs)) * xs);
}

// Diffusion over one layer thickness through face i, the outer surface of layer
// i + 1; mass flow carries the concentration of the outer layer.
template <typename Real>
QUILAR_KERNEL_PART void FlowsAcrossFaces(int inc, Real thilay, Real de, Real oppr, Real up,
                                         In<Real> xlc, In<Real> opplay, Out<Real> dxr,
                                         Out<Real> mxr, const double* aligned) {
  ForLayers<Real>(aligned, 1, inc - 1, "DXR and MXR across face", [&](int i) {
    dxr[i] = (((xlc[i] - xlc[i + 1]) / thilay) * opplay[i + 1]) * de;
    mxr[i] = (xlc[i] * oppr) * up;
  });
}

// The release pools together deliver the uptake, shared by layer volume.
template <typename Real>
QUILAR_KERNEL_PART void Release(int inc, Real soil_volume, Real uptake, In<Real> vollay,
                                Out<Real> oxr, const double* aligned) {
  ForLayers<Real>(aligned, 1, inc, "OXR of layer",
                  [&](int k) { oxr[k] = (vollay[k] / soil_volume) * uptake; });
}

template <typename Real>
QUILAR_KERNEL_PART void ExchangeInMiddleLayers(int inc, In<Real> dxr, In<Real> mxr, In<Real> oxr,
                                               In<Real> xl, In<Real> xs, Out<Real> sxr,
                                               const double* aligned) {
  ForLayers<Real>(aligned, 2, inc - 1, "SXR of layer", [&](int k) {
    const Real net = (((dxr[k - 1] - dxr[k]) - mxr[k]) + mxr[k - 1]) + oxr[k];
    sxr[k] = Exchange(net, xl[k], xs[k]);
  });
}

template <typename Real>
QUILAR_KERNEL_PART void Rates(ModelState& s) {
  using A = LayerArrays<Real>;
  const int inc = s.INC;
  const auto dxr = A::Write(s.DXR.data());
  const auto mxr = A::Write(s.MXR.data());
  FlowsAcrossFaces<Real>(inc, s.THILAY, s.DE, s.OPPR, s.UP, A::Read(s.XLC.data()),
                         A::Read(s.OPPLAY.data()), dxr, mxr, s.DXR.data());

  // Saturating uptake above CMIN.
  AtLayer<Real>("UXR of layer", inc, [&] {
    const Real xlc_root = s.XLC[inc];
    const Real c = xlc_root - Real(s.CMIN);
    s.UXR[inc] = Value(xlc_root > Real(s.CMIN) ? c * ((Real(s.IMAX) / (Real(s.KM) + c)) * s.OPPR)
                                               : Real(0.0));
  });
  const Real uptake = s.UXR[inc];

  if (s.SWA == 0) {
    s.EXR[0] = 0.0;
  } else if (s.SWA == 1) {  // the boundary delivers what the root takes up
    s.EXR[0] = s.UXR[inc];
  }
  double* const oxr = s.OXR.data();
  if (s.SWB == 0) {
    for (int k = 1; k <= inc; ++k) oxr[k] = 0.0;
  } else if (s.SWB == 1) {
    Real soil_volume = 0.0;
    AtLayer<Real>("V - VOLR", -1, [&] { soil_volume = Real(s.V) - Real(s.VOLR); });
    Release<Real>(inc, soil_volume, uptake, A::Read(s.VOLLAY.data()), A::Write(oxr), oxr);
  }

  const auto sxr = A::Write(s.SXR.data());
  const auto xl = A::Read(s.XL.data());
  const auto xs = A::Read(s.XS.data());
  const auto out_flows = A::Read(s.DXR.data());
  const auto mass_flows = A::Read(s.MXR.data());
  const auto releases = A::Read(oxr);
  const Real supply = s.EXR[0];
  if (inc == 1) {
    // A single layer is both outermost and innermost: supply in, uptake out.
    AtLayer<Real>("SXR of layer", 1, [&] {
      const Real net = (supply - uptake) + releases[1];
      sxr[1] = Exchange(net, xl[1], xs[1]);
    });
    return;
  }
  AtLayer<Real>("SXR of layer", 1, [&] {
    sxr[1] = Exchange(((supply - out_flows[1]) - mass_flows[1]) + releases[1], xl[1], xs[1]);
  });
  ExchangeInMiddleLayers<Real>(inc, out_flows, mass_flows, releases, xl, xs, sxr, s.SXR.data());
  AtLayer<Real>("SXR of layer", inc, [&] {
    const Real net = ((out_flows[inc - 1] - uptake) + mass_flows[inc - 1]) + releases[inc];
    sxr[inc] = Exchange(net, xl[inc], xs[inc]);
  });
}

[[gnu::noinline]] void RatesPortable(ModelState& s) { Rates<double>(s); }
#if defined(QUILAR_HAS_WIDE_KERNELS)
QUILAR_WIDE_TARGET void RatesWide(ModelState& s) { Rates<double>(s); }
#endif

}  // namespace

void ComputeRates(ModelState& s, Kernels kernels) {
  switch (kernels) {
    case Kernels::kChecked:
      return Rates<Checked>(s);
#if defined(QUILAR_HAS_WIDE_KERNELS)
    case Kernels::kWide:
      return RatesWide(s);
#endif
    default:
      return RatesPortable(s);
  }
}

}  // namespace quilar
