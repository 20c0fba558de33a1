#include "effects/formCurve.h"

#include "engine/binaryIo.h"

#include <cmath>

void fillFormCurve(formCurve& curve, char shapeCode) {
    for (int i = 0; i < formCurveSize; ++i) {
        int value = 0;
        switch (shapeCode) {
        case 's':
            value = static_cast<int>(std::sin(2 * i * (3.1415926 / 1024)) * 32767.0);
            break;
        case 'm':
            value = i < 512 ? -32767 : 32767;
            break;
        case 'p':
            value = (65535 * i) / 1024 - 32767;
            break;
        case 'P':
            value = 32767 - (65535 * i) / 1024;
            break;
        case 'q':
            value = i < 512 ? (131070 * i) / 1024 - 32766 : 98240 - (131070 * i) / 1024;
            break;
        case 'e':
            // The power curve rises exponentially from -32767 at entry 0 to 32039 at entry 1023;
            // it keeps the negative differences rather than flattening them to zero.
            value = static_cast<int>(std::exp(i * (11.09 / 1024)) - 32768.0);
            break;
        default:
            value = 0;
            break;
        }
        curve[i] = static_cast<int16_t>(value);
    }
}

formCurve curveThrough(std::initializer_list<std::pair<int, int>> points) {
    formCurve curve{};
    auto from = *points.begin();
    for (auto to : points) {
        for (int i = from.first; i <= to.first; ++i) {
            int span = to.first - from.first;
            curve[size_t(i)] = static_cast<int16_t>(
                span == 0 ? to.second : from.second + (to.second - from.second) * (i - from.first) / span);
        }
        from = to;
    }
    return curve;
}

double curveValueAt(const formCurve& curve, double x, int64_t startSample, int64_t endSample) {
    // Sample positions are far below 2^53, so they are exact in double.
    if (x < double(startSample))
        return curve[0];
    if (x >= double(endSample))
        return curve[formCurveSize - 1];
    // Here startSample <= x < endSample, so t lies in [0, 1024) up to rounding; the width is taken
    // exactly so that windows wider than 2^31 samples cannot turn it negative.
    double t = (x - double(startSample)) * 1024.0 / (double(endSample) - double(startSample));
    int k = static_cast<int>(t);
    if (k > formCurveSize - 1)
        k = formCurveSize - 1;
    double f = t - k;
    int right = k < formCurveSize - 1 ? k + 1 : k;
    return curve[k] * (1 - f) + curve[right] * f;
}

bool writeCurve(std::FILE* file, const formCurve& curve) {
    return writeI16Array(file, curve.data(), curve.size());
}

bool readCurve(std::FILE* file, formCurve& curve) {
    return readI16Array(file, curve.data(), curve.size());
}
