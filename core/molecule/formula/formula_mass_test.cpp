// Formula masses against hand sums of published atomic masses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/molecule/errors.h"
#include "core/molecule/formula/formula.h"
#include "testlib/expect_error.h"

namespace quorvane {
namespace {

// Relative atomic masses of single isotopes (NIST, Atomic Weights and Isotopic
// Compositions).
constexpr double kH1 = 1.00782503223;
constexpr double kH2 = 2.01410177812;
constexpr double kC12 = 12.0;
constexpr double kC13 = 13.00335483507;
constexpr double kN14 = 14.00307400443;
constexpr double kO16 = 15.99491461957;
constexpr double kP31 = 30.97376199842;
constexpr double kN15 = 15.00010889888;
constexpr double kO18 = 17.99915961286;
constexpr double kNa23 = 22.9897692820;
constexpr double kS34 = 33.967867004;
constexpr double kCl35 = 34.968852682;
constexpr double kCl37 = 36.965902602;
constexpr double kBr81 = 80.9162897;
// Standard atomic weights (IUPAC 2007, as tabulated by NIST at the time).
constexpr double kH = 1.00794;
constexpr double kC = 12.0107;
constexpr double kN = 14.0067;
constexpr double kO = 15.9994;
constexpr double kP = 30.973762;
constexpr double kNa = 22.98976928;
constexpr double kCl = 35.453;
// Electron mass in unified atomic mass units (CODATA 2018).
constexpr double kElectron = 0.000548579909065;

constexpr double kTolerance = 1e-5;

struct MassCase {
    std::string formula;
    double monoisotopic;
    double average;
};

TEST(FormulaMass, SmallMoleculesAgainstHandSums) {
    const std::vector<MassCase> cases = {
        // water: 18.010565, 18.01528
        {"H2O", 2 * kH1 + kO16, 2 * kH + kO},
        // glycine: 75.032028, 75.0666
        {"C2H5NO2", 2 * kC12 + 5 * kH1 + kN14 + 2 * kO16, 2 * kC + 5 * kH + kN + 2 * kO},
        // caffeine: 194.080376, 194.1906
        {"C8H10N4O2", 8 * kC12 + 10 * kH1 + 4 * kN14 + 2 * kO16,
         8 * kC + 10 * kH + 4 * kN + 2 * kO},
        // phosphoric acid: 97.976895, 97.995182
        {"H3PO4", 3 * kH1 + kP31 + 4 * kO16, 3 * kH + kP + 4 * kO},
        // labelled atoms weigh their isotope in both masses: 13C-methane 17.034655
        {"[13C]H4", kC13 + 4 * kH1, kC13 + 4 * kH},
        {"CH3[2H]", kC12 + 3 * kH1 + kH2, kC + 3 * kH + kH2},
        // a difference formula: glycine less water
        {"-H2O+C2H5NO2", 2 * kC12 + 3 * kH1 + kN14 + kO16, 2 * kC + 3 * kH + kN + kO},
        // labelled ions: 15N-ammonium 19.030860, 34S-sulfate dianion 97.948623
        {"[15N]H4{+}", kN15 + 4 * kH1 - kElectron, kN15 + 4 * kH - kElectron},
        {"[34S]O4{-2}", kS34 + 4 * kO16 + 2 * kElectron, kS34 + 4 * kO + 2 * kElectron},
        {"C2[2H]5[18O]{-}", 2 * kC12 + 5 * kH2 + kO18 + kElectron,
         2 * kC + 5 * kH2 + kO18 + kElectron},
        // heavy halogens beside natural ones: 81Br-bromobenzene 157.955415
        {"C6H5[81Br]", 6 * kC12 + 5 * kH1 + kBr81, 6 * kC + 5 * kH + kBr81},
        {"AUX:Na[37Cl]Cl+", kNa23 + kCl37 + kCl35 - kElectron, kNa + kCl37 + kCl - kElectron},
        {"", 0, 0},
    };
    for (const MassCase& c : cases) {
        SCOPED_TRACE(c.formula);
        const Formula formula(c.formula);
        EXPECT_NEAR(formula.monoisotopic_mass(), c.monoisotopic, kTolerance);
        EXPECT_NEAR(formula.average_mass(), c.average, kTolerance);
    }
}

TEST(FormulaMass, ChargeCountsElectrons) {
    const Formula neutral("C2H5NO2");
    for (const int charge : {1, -2, 3}) {
        SCOPED_TRACE(charge);
        Formula ion = neutral;
        ion.charge = charge;
        // Each positive charge is one electron fewer.
        EXPECT_NEAR(ion.monoisotopic_mass(), neutral.monoisotopic_mass() - charge * kElectron,
                    1e-7);
        EXPECT_NEAR(ion.average_mass(), neutral.average_mass() - charge * kElectron, 1e-7);
    }
    // The protonated water ion.
    EXPECT_NEAR(Formula("H3O{+}").monoisotopic_mass(), 3 * kH1 + kO16 - kElectron, kTolerance);
}

TEST(FormulaMass, UndefinedMassesAreRefused) {
    // "R" has an average mass of 0 but no monoisotopic mass.
    const Formula with_r("CH3R");
    EXPECT_NEAR(with_r.average_mass(), kC + 3 * kH, kTolerance);
    EXPECT_ERROR(with_r.monoisotopic_mass(), FormulaError,
                 "Monoisotopic mass of atom 'R' is not defined.");
    // An isotope the table does not know.
    EXPECT_THROW(Formula("[99C]").monoisotopic_mass(), PeriodicTableError);
    // A zero entry left by subtraction is not weighed.
    Formula emptied("[99C]");
    emptied.subtract(Formula("[99C]"));
    EXPECT_EQ(emptied.monoisotopic_mass(), 0.0);
}

}  // namespace
}  // namespace quorvane
