#pragma once
// A form curve: 1024 signed 16-bit values describing a shape (a waveform period, an envelope over
// a window, a gain over frequency). Full scale is +-32767.

#include <array>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <utility>

inline constexpr int formCurveSize = 1024;
using formCurve = std::array<int16_t, formCurveSize>;

// Overwrites the curve with a built-in shape: 's' sine, 'm' square, 'p' rising saw, 'P' falling
// saw, 'q' triangle, 'e' power, 'l' (and any other code) flat zero.
void fillFormCurve(formCurve& curve, char shapeCode);

// A curve through the points (entry, value), straight between them; entries in rising order
// from 0 to 1023.
formCurve curveThrough(std::initializer_list<std::pair<int, int>> points);

// The curve stretched over the samples [startSample, endSample]: entry 0 before the window,
// entry 1023 from its end on, linear interpolation between neighbouring entries inside it.
double curveValueAt(const formCurve& curve, double x, int64_t startSample, int64_t endSample);

bool writeCurve(std::FILE* file, const formCurve& curve);
bool readCurve(std::FILE* file, formCurve& curve);
