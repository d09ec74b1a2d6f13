#pragma once

namespace launcher {
// The launcher's own version as shown to the user and sent to the update check.
inline constexpr const char kClientVersion[] = "V1.0.5";
// The name of the per-session lock that marks a running launcher.
inline constexpr const char kInstanceLockName[] = "VELTOMutex";
}  // namespace launcher
