#pragma once
// What the library says about itself: its name, release and maker, and where to report faults.

namespace quorvane {

inline constexpr const char* kMakerName = "Quorvane";
inline constexpr const char* kProductName = "Vantrel Desktop";
inline constexpr const char* kMakerWebAddress = "https://www.quorvane.com";
inline constexpr const char* kSupportEmail = "support@quorvane.com";

}  // namespace quorvane
