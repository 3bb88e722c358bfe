#pragma once
// Least-squares polynomial fitting: the normal equations of the design matrix of powers,
// solved by Gauss-Jordan elimination with full pivoting. All arithmetic in Extended.
#include "platform/AppError.h"
#include "platform/Extended.h"

#include <vector>

using TExtendedVector = std::vector<Extended>;
using TExtendedMatrix = std::vector<TExtendedVector>;

// The fitting's failures; the text is what the user is shown.
class EMathError : public AppError {
public:
    using AppError::AppError;
};

// Fits Y = Coeffs[0] + Coeffs[1] x + ... + Coeffs[NTerms-1] x^(NTerms-1) through the first
// NPoints points; R is the correlation (1 for a perfect fit or constant Y, 0 when the fit
// explains nothing). The normal matrix is scaled to a unit diagonal before it is solved, so
// that a near-singular system (points too close for the degree) raises the singular error
// instead of returning huge coefficients. Throws EMathError.
void PolyFit(const TExtendedVector& X, const TExtendedVector& Y, int NPoints, int NTerms,
             TExtendedVector& Coeffs, Extended& R);

// A[i][j] = sum over the points of M[k][i] * M[k][j]; B[i] = sum of Y[k] * M[k][i].
void NormalEquations(const TExtendedMatrix& M, const TExtendedVector& Y, int NTerms, int NPoints,
                     TExtendedVector& B, TExtendedMatrix& A);

// Solves A X = B (A becomes its inverse, B the solution). Throws EMathError "Error in
// GaussJordan: matrix is singular" (Singular set) when a pivot is zero or not above
// N x epsilon times the largest entry of A, or a column was not used exactly once.
void GaussJordan(TExtendedMatrix& A, TExtendedVector& B, bool& Singular, int N, TExtendedVector& X);

// The elimination with full pivoting; records per step the pivot row and column, and per
// column how often it was the pivot column (-1 unused). Throws EMathError "Error in
// GaussJordan2: matrix is singular" when a column would be the pivot column a second time,
// and GaussJordan's text for a pivot that is too small.
void GaussJordan2(TExtendedMatrix& A, TExtendedVector& B, bool& Singular, int N, std::vector<int>& PivotRows,
                  std::vector<int>& PivotColumns, std::vector<int>& Uses, Extended& Determinant);

void SwapRows(TExtendedMatrix& A, TExtendedVector& B, int Row1, int Row2);
void Swap(Extended& A, Extended& B);
