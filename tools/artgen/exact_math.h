// Transcendental functions from plain IEEE arithmetic only, so the generator computes the same
// bits on every x86-64 machine (the C library picks different code paths by processor).
#pragma once

namespace artgen::exact {

double Sin(double x);
double Cos(double x);
double Exp(double x);
double Atan2(double y, double x);
double Tanh(double x);

inline float Sin(float x) { return float(Sin(double(x))); }
inline float Cos(float x) { return float(Cos(double(x))); }
inline float Exp(float x) { return float(Exp(double(x))); }
inline float Atan2(float y, float x) { return float(Atan2(double(y), double(x))); }
inline float Tanh(float x) { return float(Tanh(double(x))); }
float Hypot(float a, float b);

}  // namespace artgen::exact
