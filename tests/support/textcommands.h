#pragma once

// The radio's text commands that set a register, as they stand on the wire: the settings' rows
// must give these bytes.
namespace textcommands {

inline constexpr char kSetLora[] = "$$01SET LORA\r\n";
inline constexpr char kSetFsk[] = "$$01SET FSK\r\n";
inline constexpr char kSetAirBaud9600[] = "$$01SET AIRBT 9600\r\n";
inline constexpr char kSetAirBaud19200[] = "$$01SET AIRBT 19200\r\n";

} // namespace textcommands
