/*
 * Fits polynomials by least squares and solves the linear systems this needs. PolyFit builds a
 * matrix of powers of x, NormalEquations reduces it to a square system, and GaussJordan solves
 * that through GaussJordan2. PolyFit then undoes its scaling and rates the fit. Matrices and
 * right-hand sides are worked on in place, so a caller who needs the originals must copy them. Bad
 * sizes and singular systems end in an EMathError.
 */
#include "conversion/LeastSquares.h"

#include <QString>
#include <cmath>
#include <limits>
#include <utility>

namespace {

const QString SingularText = QStringLiteral("Error in GaussJordan: matrix is singular");
const QString Singular2Text = QStringLiteral("Error in GaussJordan2: matrix is singular");

// Sets the flag before throwing, so a caller that catches the error can still tell a singular
// matrix from a wrong size.
[[noreturn]] void raiseSingular(bool& Singular, const QString& text) {
    Singular = true;
    throw EMathError(text);
}

// Larger matrices pass: only the leading N rows and columns have to exist.
void checkSquare(const TExtendedMatrix& A, const TExtendedVector& B, int N) {
    if (N < 1 || A.size() < std::size_t(N) || B.size() < std::size_t(N))
        throw EMathError(QStringLiteral("GaussJordan called with fewer rows than the system has"));
    for (int i = 0; i < N; ++i) {
        if (A[std::size_t(i)].size() < std::size_t(N))
            throw EMathError(QStringLiteral("GaussJordan called with fewer rows than the system has"));
    }
}

} // namespace

void Swap(Extended& A, Extended& B) {
    std::swap(A, B);
}

void SwapRows(TExtendedMatrix& A, TExtendedVector& B, int Row1, int Row2) {
    std::swap(A[std::size_t(Row1)], A[std::size_t(Row2)]);
    Swap(B[std::size_t(Row1)], B[std::size_t(Row2)]);
}

// Gauss-Jordan elimination with full pivoting. B becomes the solution and A the inverse, its
// columns still out of order when rows were swapped. For A = (2 1; 1 3) and B = (3, 5) the pivots
// are 3 and 5/3, which gives the solution (0.8, 1.4) and determinant 5. Singular is only ever set
// here, so the caller has to clear it.
void GaussJordan2(TExtendedMatrix& A, TExtendedVector& B, bool& Singular, int N, std::vector<int>& PivotRows,
                  std::vector<int>& PivotColumns, std::vector<int>& Uses, Extended& Determinant) {
    checkSquare(A, B, N);
    const auto n = std::size_t(N);
    PivotRows.assign(n, 0);
    PivotColumns.assign(n, 0);
    // -1 marks a column that has not been a pivot yet, 0 one that has been used once.
    Uses.assign(n, -1);
    Determinant = 1;

    // A pivot this small against the matrix's own scale carries no digits of the solution.
    Extended scale = 0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            // A NaN would fail the comparisons of the pivot search and be passed over unnoticed,
            // so it is caught here.
            if (!std::isfinite(A[i][j]))
                raiseSingular(Singular, SingularText);
            scale = std::max(scale, std::fabs(A[i][j]));
        }
    }
    const Extended tiny = Extended(N) * std::numeric_limits<Extended>::epsilon() * scale;

    for (std::size_t step = 0; step < n; ++step) {
        Extended best = 0;
        std::size_t row = 0, col = 0;
        bool found = false;
        for (std::size_t j = 0; j < n; ++j) {
            if (Uses[j] == 0)
                continue;
            for (std::size_t k = 0; k < n; ++k) {
                if (Uses[k] > 0)
                    raiseSingular(Singular, Singular2Text);
                if (Uses[k] == -1 && std::fabs(A[j][k]) > best) {
                    best = std::fabs(A[j][k]);
                    row = j;
                    col = k;
                    found = true;
                }
            }
        }
        // The search finds nothing when the remaining entries are all zero, as in a zero matrix,
        // whose scale and limit are 0 too.
        if (!found || best <= tiny)
            raiseSingular(Singular, SingularText);
        ++Uses[col];
        PivotRows[step] = int(row);
        PivotColumns[step] = int(col);
        if (row != col) {
            // Brings the pivot onto the diagonal, which puts the solution in B in its final order.
            // Each swap turns the determinant's sign.
            SwapRows(A, B, int(row), int(col));
            Determinant = -Determinant;
        }
        const Extended pivot = A[col][col];
        Determinant *= pivot;
        // Writing 1 before the division leaves 1/pivot in this place, so the inverse grows inside
        // A without a second matrix.
        A[col][col] = 1;
        for (std::size_t k = 0; k < n; ++k)
            A[col][k] /= pivot;
        B[col] /= pivot;
        for (std::size_t l = 0; l < n; ++l) {
            if (l == col)
                continue;
            const Extended factor = A[l][col];
            // Cleared after its value is saved in factor; the loop then leaves the inverse's entry
            // here.
            A[l][col] = 0;
            for (std::size_t k = 0; k < n; ++k)
                A[l][k] -= factor * A[col][k];
            B[l] -= factor * B[col];
        }
    }
}

void GaussJordan(TExtendedMatrix& A, TExtendedVector& B, bool& Singular, int N, TExtendedVector& X) {
    Singular = false;
    std::vector<int> rows, cols, uses;
    Extended determinant = 0;
    GaussJordan2(A, B, Singular, N, rows, cols, uses, determinant);
    const auto n = std::size_t(N);
    // Undoes the row swaps as column swaps, last one first, since later swaps were made on top of
    // earlier ones. This orders the inverse; the solution needs none of it.
    for (std::size_t l = n; l-- > 0;) {
        if (rows[l] != cols[l]) {
            for (std::size_t k = 0; k < n; ++k)
                Swap(A[k][std::size_t(rows[l])], A[k][std::size_t(cols[l])]);
        }
    }
    for (const int u : uses) {
        if (u != 0)
            raiseSingular(Singular, SingularText);
    }
    // B may be longer than the system, so only its first N values are taken.
    X.assign(B.begin(), B.begin() + std::ptrdiff_t(n));
}

// Forms A = M'M and B = M'Y, with one row of M per point and one column per term. A is symmetric,
// so one half is summed and mirrored. Sizes are not tested, so M and Y must cover NPoints and
// NTerms.
void NormalEquations(const TExtendedMatrix& M, const TExtendedVector& Y, int NTerms, int NPoints,
                     TExtendedVector& B, TExtendedMatrix& A) {
    const auto terms = std::size_t(NTerms);
    const auto points = std::size_t(NPoints);
    B.assign(terms, 0);
    A.assign(terms, TExtendedVector(terms, 0));
    for (std::size_t i = 0; i < terms; ++i) {
        for (std::size_t j = 0; j <= i; ++j) {
            Extended sum = 0;
            for (std::size_t k = 0; k < points; ++k)
                sum += M[k][i] * M[k][j];
            A[i][j] = sum;
            A[j][i] = sum;
        }
        Extended sum = 0;
        for (std::size_t k = 0; k < points; ++k)
            sum += Y[k] * M[k][i];
        B[i] = sum;
    }
}

// Coeffs runs from the constant term upwards. The points (0, 1), (1, 3), (2, 5) with two terms
// give the system (3 3; 3 5), (9, 13) and the coefficients 1 and 2. When the checks or the solver
// throw, Coeffs and R keep their old contents.
void PolyFit(const TExtendedVector& X, const TExtendedVector& Y, int NPoints, int NTerms,
             TExtendedVector& Coeffs, Extended& R) {
    if (NTerms < 1)
        throw EMathError(QStringLiteral("PolyFit called with less than one term"));
    if (NPoints < 2)
        throw EMathError(QStringLiteral("PolyFit called with less than two points"));
    const auto points = std::size_t(NPoints);
    const auto terms = std::size_t(NTerms);
    if (X.size() < points || Y.size() < points)
        throw EMathError(QStringLiteral("PolyFit called with more points than values"));
    for (std::size_t k = 0; k < points; ++k) {
        if (!std::isfinite(X[k]) || !std::isfinite(Y[k]))
            throw EMathError(QStringLiteral("PolyFit called with a value that is not finite"));
    }

    TExtendedMatrix M(points, TExtendedVector(terms, 0));
    for (std::size_t k = 0; k < points; ++k) {
        M[k][0] = 1;
        for (std::size_t j = 1; j < terms; ++j)
            M[k][j] = M[k][j - 1] * X[k];
    }
    TExtendedVector B;
    TExtendedMatrix A;
    NormalEquations(M, Y, NTerms, NPoints, B, A);

    // Unit diagonal: the pivots then compare with epsilon whatever the powers of x weigh.
    TExtendedVector d(terms, 0);
    bool singular = false;
    for (std::size_t i = 0; i < terms; ++i) {
        // Finite inputs can still overflow in their powers or sums, so the system is tested again.
        if (!std::isfinite(A[i][i]) || !std::isfinite(B[i]))
            throw EMathError(QStringLiteral("PolyFit called with a value that is not finite"));
        // A column of zeros has no scale to divide by; it arises, for example, when every x is 0
        // and there are two terms.
        if (A[i][i] <= 0)
            raiseSingular(singular, SingularText);
        d[i] = std::sqrt(A[i][i]);
    }
    for (std::size_t i = 0; i < terms; ++i) {
        for (std::size_t j = 0; j < terms; ++j)
            A[i][j] /= d[i] * d[j];
        B[i] /= d[i];
    }
    TExtendedVector scaled;
    GaussJordan(A, B, singular, NTerms, scaled);
    Coeffs.assign(terms, 0);
    // The system was solved for Coeffs[j] * d[j], so dividing by d[j] gives the coefficient
    // itself.
    for (std::size_t j = 0; j < terms; ++j)
        Coeffs[j] = scaled[j] / d[j];

    Extended residual = 0, sumY = 0, sumY2 = 0;
    for (std::size_t k = 0; k < points; ++k) {
        Extended fitted = 0;
        for (std::size_t j = 0; j < terms; ++j)
            fitted += Coeffs[j] * M[k][j];
        residual += (fitted - Y[k]) * (fitted - Y[k]);
        sumY += Y[k];
        sumY2 += Y[k] * Y[k];
    }
    // The sum of squares of Y about its mean, got without a second pass over the points.
    const Extended total = sumY2 - sumY * sumY / Extended(NPoints);
    const Extended r = total != 0 ? residual / total : total;
    // A residual of 2 against a total of 8 gives sqrt(1 - 0.25), about 0.866. A total of exactly 0
    // makes r 0 and R 1, and a fit no better than the mean gives 0 instead of the root of a
    // negative number.
    R = r < 1 ? std::sqrt(1 - r) : 0;
}
