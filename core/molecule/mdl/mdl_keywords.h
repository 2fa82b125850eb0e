#pragma once
// Keywords of the MDL molfile format that the reader and the writer share.

#include <cstddef>
#include <string_view>

namespace quorvane::mdl {

inline constexpr std::string_view kV2000 = "V2000";
inline constexpr std::string_view kV3000 = "V3000";
inline constexpr std::string_view kEnd = "M  END";

// V2000 property tags.
inline constexpr std::string_view kApo = "M  APO";
inline constexpr std::string_view kChg = "M  CHG";
inline constexpr std::string_view kIso = "M  ISO";
inline constexpr std::string_view kRgp = "M  RGP";
inline constexpr std::string_view kSty = "M  STY";
inline constexpr std::string_view kSlb = "M  SLB";
inline constexpr std::string_view kSal = "M  SAL";
inline constexpr std::string_view kSbl = "M  SBL";
inline constexpr std::string_view kSmt = "M  SMT";
inline constexpr std::string_view kSbv = "M  SBV";
inline constexpr std::string_view kSap = "M  SAP";
inline constexpr std::string_view kScl = "M  SCL";
inline constexpr std::string_view kSdt = "M  SDT";
inline constexpr std::string_view kSdi = "M  SDI";
inline constexpr std::string_view kSdd = "M  SDD";
inline constexpr std::string_view kSed = "M  SED";
inline constexpr std::string_view kScn = "M  SCN";
inline constexpr std::string_view kSpl = "M  SPL";
inline constexpr std::string_view kSpa = "M  SPA";
inline constexpr std::string_view kSds = "M  SDS";

// S-group types, the repeat-count field of a repeating unit and its class.
inline constexpr std::string_view kSuperatom = "SUP";
inline constexpr std::string_view kData = "DAT";
inline constexpr std::string_view kRepeatingUnit = "SRU";
inline constexpr std::string_view kRepeatsField = "REPEATS";
inline constexpr std::string_view kRepeatingUnitClass = "____SRU";

// Starts of V2000 lines that carry no property.
inline constexpr std::string_view kAtomAlias = "A  ";
inline constexpr std::string_view kAtomValue = "V  ";
inline constexpr std::string_view kGroupAbbreviation = "G  ";

// V3000.
inline constexpr std::string_view kV30 = "M  V30 ";
inline constexpr std::string_view kBegin = "BEGIN";
inline constexpr std::string_view kEndWord = "END";
inline constexpr std::string_view kBeginCtab = "BEGIN CTAB";
inline constexpr std::string_view kCounts = "COUNTS";
inline constexpr std::string_view kEndCtab = "END CTAB";
inline constexpr std::string_view kBeginAtom = "BEGIN ATOM";
inline constexpr std::string_view kEndAtom = "END ATOM";
inline constexpr std::string_view kBeginBond = "BEGIN BOND";
inline constexpr std::string_view kEndBond = "END BOND";
inline constexpr std::string_view kCfg = "CFG=";
inline constexpr std::string_view kChgField = "CHG=";
inline constexpr std::string_view kMassField = "MASS=";
inline constexpr std::string_view kValField = "VAL=";
inline constexpr std::string_view kRadField = "RAD=";
inline constexpr std::string_view kRgroupsField = "RGROUPS=";
inline constexpr std::string_view kAttchptField = "ATTCHPT=";
inline constexpr std::string_view kBeginCollection = "BEGIN COLLECTION";
inline constexpr std::string_view kHilite = "MDLV30/HILITE";
inline constexpr std::string_view kAtomsField = "ATOMS=";
inline constexpr std::string_view kEndCollection = "END COLLECTION";

// The writer writes V3000 from this many atoms or bonds on, V2000 below.
inline constexpr std::size_t kFirstV3000Count = 1000;

// Isotope mass numbers that the three columns of an "M  ISO" value can hold.
inline constexpr int kLargestMassNumber = 999;

// Charges that "M  CHG" lines and V3000 "CHG=" fields can hold.
inline constexpr int kLowestCharge = -15;
inline constexpr int kHighestCharge = 15;

}  // namespace quorvane::mdl
