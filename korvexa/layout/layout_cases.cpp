#include "korvexa/layout/layout_cases.h"

namespace korvexa {

const FactorSet& factorSetA() {
    static const FactorSet s{'A',
                             {0.0445, 0.049, 1.168, 1.021, 1.29, 2.3, 1.1, 1.26, 3.8, 2.5, 200, 2300,
                              1.29, 1.1, 1.1, 3.4, 5.2},
                             2};
    return s;
}
const FactorSet& factorSetB() {
    static const FactorSet s{'B',
                             {0.043, 0.0485, 1.22, 1.031, 1.4, 2.3, 1.13, 1.36, 4, 2.5, 200, 1800,
                              1.4, 1.1, 1.13, 3.5, 6},
                             1.8};
    return s;
}
const FactorSet& factorSetC() {
    static const FactorSet s{'C',
                             {0.04, 0.048, 1.34, 1.045, 1.6, 2.5, 1.18, 1.55, 5, 2.8, 90, 1000,
                              1.6, 1.2, 1.18, 3.8, 7.5},
                             1.05};
    return s;
}
const FactorSet& factorSetD() {
    static const FactorSet s{'D',
                             {0.04, 0.048, 1.37, 1.04, 1.68, 2.3, 1.2, 1.62, 5.5, 2.9, 100, 700,
                              1.7, 1.1, 1.3, 3.8, 7},
                             0.8};
    return s;
}

// The heights are compared exactly; every other height takes the last case.
LayoutCase smallFontCase(double h) {
    if (h == 11520.0) return {55, &factorSetA(), 0};
    if (h == 9000.0) return {35, &factorSetB(), 1};
    if (h == 7200.0) return {20, &factorSetC(), 2};
    return {65, &factorSetA(), 0};
}

LayoutCase largeFontCase(double h) {
    if (h == 12288.0) return {65, &factorSetA(), 0};
    if (h == 9216.0) return {51, &factorSetB(), 1};
    if (h == 7200.0) return {20, &factorSetC(), 2};
    if (h == 5760.0) return {30, &factorSetD(), 3};
    return {65, &factorSetA(), 0};
}

}  // namespace korvexa
