#pragma once

/*  The butterflies of the Hartley transform, written once as templates over the element type, so
    the scalar path (T = float) and every vector path (T = four or eight lanes of independent
    butterflies) run the very same sequence of float operations on every element.

    Internal linkage on purpose: the eight-lane pass is compiled for AVX, and an inline function
    with external linkage instantiated there could be the copy the linker keeps for everybody. */

namespace
{
template <typename T>
inline void fourPoint (T& x0, T& x1, T& x2, T& x3)
{
    const T p = x1 + x0;
    const T m = x0 - x1;
    const T q = x3 + x2;
    const T d = x2 - x3;
    x0 = q + p;
    x1 = d + m;
    x2 = p - q;
    x3 = m - d;
}

template <typename T>
inline void eightPoint (T* x, T root2)
{
    const T a = x[1] + x[0];
    const T b = x[0] - x[1];
    const T c = x[3] + x[2];
    const T d = x[2] - x[3];
    const T P = a - c;
    const T Q = c + a;
    const T R = b - d;
    const T S = d + b;
    const T u = x[5] + x[4];
    const T g2 = (x[4] - x[5]) * root2;
    const T v = x[7] + x[6];
    const T g3 = (x[6] - x[7]) * root2;
    const T W = u - v;
    const T Z = v + u;
    x[0] = Z + Q;
    x[1] = g2 + S;
    x[2] = W + P;
    x[3] = g3 + R;
    x[4] = Q - Z;
    x[5] = S - g2;
    x[6] = P - W;
    x[7] = R - g3;
}

// The k = M/2 butterfly of a radix-4 pass: a (at i + h), b (i + M + h), c (i + 2M + h), d (i + 3M + h).
template <typename T>
inline void halfButterfly (T& a, T& b, T& c, T& d, T root2)
{
    const T bp = b + a;
    const T bm = a - b;
    const T g2 = root2 * c;
    const T g3 = root2 * d;
    a = g2 + bp;
    b = g3 + bm;
    c = bp - g2;
    d = bm - g3;
}

/*  The general radix-4 butterfly for 1 <= k < M/2. Arguments by position:
    t = x[i+k], u = x[i+M-k], y1 = x[i+M+k], y1r = x[i+2M-k], y2 = x[i+2M+k], y2r = x[i+3M-k],
    y3 = x[i+3M+k], y3r = x[i+4M-k]; each is replaced by its new value. */
template <typename T>
inline void butterfly (T& t, T& u, T& y1, T& y1r, T& y2, T& y2r, T& y3, T& y3r,
                       T c1, T s1, T c2, T s2, T c3, T s3)
{
    const T A = s2 * y1r + c2 * y1;
    const T B = s2 * y1 - c2 * y1r;
    const T C = s1 * y2r + c1 * y2;
    const T D = s1 * y2 - c1 * y2r;
    const T E = s3 * y3r + c3 * y3;
    const T F = s3 * y3 - c3 * y3r;

    const T At = A + t;
    const T EC = E + C;
    const T tA = t - A;
    const T DF = D - F;
    const T Bu = B + u;
    const T CE = C - E;
    const T uB = u - B;
    const T FD = F + D;

    t = At + EC;
    y2 = At - EC;
    y1 = tA - DF;
    y3 = DF + tA;
    u = Bu + CE;
    y2r = Bu - CE;
    y1r = uB + FD;
    y3r = uB - FD;
}

} // namespace
