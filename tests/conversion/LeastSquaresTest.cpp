#include "conversion/LeastSquares.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Extended poly(const TExtendedVector& c, Extended x) {
    Extended y = 0;
    for (std::size_t i = c.size(); i-- > 0;)
        y = y * x + c[i];
    return y;
}

QString errorOf(const TExtendedVector& x, const TExtendedVector& y, int points, int terms) {
    TExtendedVector c;
    Extended r = 0;
    try {
        PolyFit(x, y, points, terms, c, r);
    } catch (const EMathError& e) {
        return e.text();
    }
    return {};
}

TEST(LeastSquares, ExactPolynomialsAreReproduced) {
    struct Case {
        const char* name;
        TExtendedVector x;
        TExtendedVector coeffs; // the polynomial the points lie on
        Extended tolerance;
    };
    const Case cases[] = {
        // (1, 3) and (3, 7): slope (7 - 3) / (3 - 1) = 2, intercept 3 - 2 = 1.
        {"line through two points", {1, 3}, {1, 2}, 1e-15L},
        {"quadratic", {-2, -1, 0, 1, 2, 3}, {2, -3, 0.5L}, 1e-14L},
        // Binary fractions, nine integer points for eight terms: x^7 is at most 16384.
        {"degree 7 on -4..4",
         {-4, -3, -2, -1, 0, 1, 2, 3, 4},
         {0.5L, -0.25L, 0.125L, 1, -0.0625L, 0.03125L, 0.75L, -0.015625L},
         1e-12L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TExtendedVector y;
        for (const Extended x : c.x)
            y.push_back(poly(c.coeffs, x));
        TExtendedVector fit;
        Extended r = 0;
        PolyFit(c.x, y, int(c.x.size()), int(c.coeffs.size()), fit, r);
        ASSERT_EQ(fit.size(), c.coeffs.size());
        for (std::size_t i = 0; i < fit.size(); ++i)
            EXPECT_NEAR(double(fit[i]), double(c.coeffs[i]), double(c.tolerance)) << "c" << i;
        EXPECT_NEAR(double(r), 1.0, 1e-9);
    }
}

TEST(LeastSquares, NoisyLineMatchesTheClosedForm) {
    // x 0..4, mean 2; y mean 25.5 / 5 = 5.1; Sxx = 10; Sxy = 8.2 + 1.6 + 0 + 2.4 + 7.8 = 20:
    // slope 2, intercept 5.1 - 2 * 2 = 1.1. Residuals -0.1, 0.4, -0.6, 0.4, -0.1: E = 0.7;
    // T = 16.81 + 2.56 + 0.36 + 5.76 + 15.21 = 40.7; R = sqrt(1 - 0.7 / 40.7) = sqrt(40 / 40.7).
    const TExtendedVector x{0, 1, 2, 3, 4};
    const TExtendedVector y{1, 3.5L, 4.5L, 7.5L, 9};
    TExtendedVector c;
    Extended r = 0;
    PolyFit(x, y, 5, 2, c, r);
    EXPECT_NEAR(double(c[0]), 1.1, 1e-15);
    EXPECT_NEAR(double(c[1]), 2.0, 1e-15);
    EXPECT_NEAR(double(r), std::sqrt(40.0 / 40.7), 1e-15);
}

TEST(LeastSquares, ConstantValuesGiveRofOne) {
    // T = 75 - 15^2 / 3 = 0: r = T = 0, R = 1.
    TExtendedVector c;
    Extended r = 0;
    PolyFit({1, 2, 3}, {5, 5, 5}, 3, 2, c, r);
    EXPECT_EQ(r, 1);
    EXPECT_NEAR(double(c[0]), 5.0, 1e-15);
    EXPECT_NEAR(double(c[1]), 0.0, 1e-15);
}

TEST(LeastSquares, BadCountsAndValuesAreRefused) {
    const TExtendedVector x{1, 2, 3};
    const TExtendedVector y{1, 2, 3};
    EXPECT_EQ(errorOf(x, y, 3, 0), "PolyFit called with less than one term");
    EXPECT_EQ(errorOf(x, y, 1, 2), "PolyFit called with less than two points");
    EXPECT_EQ(errorOf(x, y, 4, 2), "PolyFit called with more points than values");
    EXPECT_EQ(errorOf({1, NAN, 3}, y, 3, 2), "PolyFit called with a value that is not finite");
    EXPECT_EQ(errorOf(x, {1, 2, INFINITY}, 3, 2), "PolyFit called with a value that is not finite");
}

TEST(LeastSquares, SingularSystemsRaiseInsteadOfGarbage) {
    const QString singular = QStringLiteral("Error in GaussJordan: matrix is singular");
    EXPECT_EQ(errorOf({2, 2, 2}, {1, 2, 3}, 3, 3), singular);
    EXPECT_EQ(errorOf({1, 2}, {1, 2}, 2, 3), singular);
    // Ten x 1e-7 apart with five terms: unscaled elimination returned coefficients near 1e6.
    TExtendedVector x, y;
    for (int i = 0; i < 10; ++i) {
        x.push_back(1 + i * 1e-7L);
        y.push_back(3 + i * 1e-7L);
    }
    EXPECT_EQ(errorOf(x, y, 10, 5), singular);
    // All x 0: the x column of the normal matrix is zero.
    EXPECT_EQ(errorOf({0, 0, 0}, {1, 2, 3}, 3, 2), singular);
}

TEST(LeastSquares, ProductionLikeDegreeSevenFitIsKept) {
    // Codes 500..4000 as the conductivity calibration spreads them; a smooth curve in them.
    TExtendedVector x, y;
    for (int code = 500; code <= 4000; code += 50) {
        x.push_back(code);
        y.push_back(0.5L + 0.015L * code + 2e-6L * code * code);
    }
    TExtendedVector c;
    Extended r = 0;
    ASSERT_NO_THROW(PolyFit(x, y, int(x.size()), 8, c, r));
    for (std::size_t k = 0; k < x.size(); ++k)
        EXPECT_NEAR(double(poly(c, x[k])), double(y[k]), 1e-7) << "code " << double(x[k]);
    EXPECT_NEAR(double(r), 1.0, 1e-12);
}

TEST(LeastSquares, GaussJordanUndoesColumnExchanges) {
    // The largest entry (4) sits off the first column and the second pivot (2) in row 0 of
    // column 1: rows are exchanged and the inverse's columns must be put back.
    // A x = b for x = (1, 2, 3): b = (2*2 + 3, 1, 2 + 4*3) = (7, 1, 14).
    const TExtendedMatrix original{{0, 2, 1}, {1, 0, 0}, {0, 1, 4}};
    TExtendedMatrix a = original;
    TExtendedVector b{7, 1, 14};
    TExtendedVector x;
    bool singular = true;
    GaussJordan(a, b, singular, 3, x);
    EXPECT_FALSE(singular);
    ASSERT_EQ(x.size(), 3u);
    EXPECT_NEAR(double(x[0]), 1.0, 1e-15);
    EXPECT_NEAR(double(x[1]), 2.0, 1e-15);
    EXPECT_NEAR(double(x[2]), 3.0, 1e-15);
    // a is now the inverse: original * a = I.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            Extended s = 0;
            for (int k = 0; k < 3; ++k)
                s += original[std::size_t(i)][std::size_t(k)] * a[std::size_t(k)][std::size_t(j)];
            EXPECT_NEAR(double(s), i == j ? 1.0 : 0.0, 1e-15) << i << "," << j;
        }
    }

    TExtendedMatrix zero{{1, 2}, {2, 4}};
    TExtendedVector bz{1, 2};
    singular = false;
    EXPECT_THROW(GaussJordan(zero, bz, singular, 2, x), EMathError);
    EXPECT_TRUE(singular);
}

} // namespace
