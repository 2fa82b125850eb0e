#pragma once
// What the library says about itself: its name, release and maker, and where to report faults.
// The addresses use the reserved .example domain until the maker publishes real ones.

namespace quorvane {

inline constexpr const char* kMakerName = "Quorvane";
inline constexpr const char* kProductName = "Vantrel Desktop";
inline constexpr const char* kMakerWebAddress = "https://www.quorvane.example";
inline constexpr const char* kSupportEmail = "support@quorvane.example";

}  // namespace quorvane
