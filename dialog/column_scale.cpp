#include "dialog/column_scale.h"

namespace vantrelo {

float g_columnScale = 1.0F;

namespace {

constexpr float kOneNinetySixth = 0.010416667F;  // nearest single to 1/96
constexpr float kThreshold = 1.01F;
constexpr float kExtra = 0.06F;

}  // namespace

float ColumnScaleForDpi(int dpi) {
    const double ratio = static_cast<double>(dpi) * static_cast<double>(kOneNinetySixth);
    float scale = static_cast<float>(ratio);
    // The test is on the double product, not on the narrowed scale.
    if (ratio > static_cast<double>(kThreshold)) {
        scale = static_cast<float>(static_cast<double>(scale) * static_cast<double>(kExtra) +
                                   static_cast<double>(scale));
    }
    return scale;
}

int ScaledColumnWidth(float scale, int base) {
    return static_cast<int>(scale * static_cast<float>(base));
}

}  // namespace vantrelo
