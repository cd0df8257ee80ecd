#pragma once
// The texts the program writes when a run stops, which the run writes and every
// tool that reads a console or tells a run's end names (quilar/tables.h gives
// them with the program's other tables), and the layer counts that one of them
// states.

#include <cstdint>
#include <string_view>

namespace quilar {

// The texts the program writes when a run stops: the error stop's message,
// then the stop line.
struct StopTexts {
  std::string_view cannot_open;
  std::string_view malformed;
  std::string_view layers_out_of_range;
  std::string_view stop_line;  // with its CR LF
};
inline constexpr StopTexts kStopTexts{
    "CAN NOT OPEN INPUT FILE - or does not exist",
    "FORMAT OF INPUT FILE NOT OK - or does not exist",
    "INC OUT OF RANGE - 1 TO 10000 LAYERS ALLOWED",
    "Stop - Program terminated.\r\n",
};

// The layer counts a run takes (INC).
inline constexpr std::int32_t kFewestLayers = 1;
inline constexpr std::int32_t kMostLayers = 10000;

}  // namespace quilar
