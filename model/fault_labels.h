#pragma once
// The names a checked computation gives the quantity it was forming when one
// of its operations faulted (ArithmeticFault::quantity): the model's own names,
// with "of layer" or "across face" where the fault's index says which. The
// kernels name their faults with these, and the causes of a fault are told by
// them (api/describe_end.cpp). The print-time record names a fault with the
// label of the column instead (results/column_list.h).

namespace quilar::quantity {

// The derivation of B and DE.
inline constexpr char kB[] = "B";
inline constexpr char kDE[] = "DE";

// The layer grid.
inline constexpr char kRSOIL[] = "RSOIL";
inline constexpr char kTHILAY[] = "THILAY";
inline constexpr char kVOLRAndOPPR[] = "VOLR and OPPR";
inline constexpr char kDISLAY[] = "DISLAY";
inline constexpr char kLayerGeometry[] = "VOLLAY, OPPLAY and DISLAY of layer";
inline constexpr char kVOLSOL[] = "VOLSOL";
inline constexpr char kPhaseVolumes[] = "VOLLIQ and VOLSOL of layer";

// The initial state.
inline constexpr char kALPHA[] = "ALPHA";
inline constexpr char kGAMMA[] = "GAMMA";
inline constexpr char kStartConcentrations[] = "XLC and XSC of layer";
inline constexpr char kStartAmounts[] = "XL and XS of layer";
inline constexpr char kStartReleasePool[] = "XO of layer";

// The time control.
inline constexpr char kPRDEL[] = "PRDEL";
inline constexpr char kFINSEC[] = "FINSEC";

// The rates.
inline constexpr char kFaceFlows[] = "DXR and MXR across face";
inline constexpr char kUXR[] = "UXR of layer";
inline constexpr char kSoilVolume[] = "V - VOLR";
inline constexpr char kOXR[] = "OXR of layer";
inline constexpr char kSXR[] = "SXR of layer";

// The update and the totals.
inline constexpr char kEXA[] = "EXA of face";
inline constexpr char kXL[] = "XL of layer";
inline constexpr char kSolidAndConcentrations[] = "XS, XO, XSC and XLC of layer";
inline constexpr char kXR[] = "XR of the root";
inline constexpr char kTOTALLAndTOTSL[] = "TOTALL and TOTSL up to layer";
inline constexpr char kRATIOAAndRATIOB[] = "RATIOA and RATIOB";

// The step choice.
inline constexpr char kSUMLIQ[] = "SUMLIQ of layer";
inline constexpr char kStepBound[] = "the step bound of layer";

}  // namespace quilar::quantity
