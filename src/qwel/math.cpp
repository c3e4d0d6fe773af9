// qwel/math.cpp -- the "_Math" table: floating-point functions and the
// constants E and PI. Every function takes its operands from the stack (an
// integer operand is converted) and returns a float; a failed pop leaves the
// pop's error set and gives 0.0.
#include <cmath>
#include <cstdlib>

#include "qwel/qwel.h"
#include "qwel/stdlib.h"

namespace qwel {

static double Math_E = 2.718281828459045;
static double Math_PI = 3.141592653589793;

static bool pop_number(double* x) {
    int was_integer, i;
    return pop_float(x, &was_integer, &i) == 0;
}

template <double (*F)(double)>
static double unary_math() {
    double x;
    if (!pop_number(&x)) return 0.0;
    return F(x);
}

static double m_sin(double x) { return std::sin(x); }
static double m_cos(double x) { return std::cos(x); }
static double m_tan(double x) { return std::tan(x); }
static double m_atan(double x) { return std::atan(x); }
static double m_acos(double x) { return std::acos(x); }
static double m_asin(double x) { return std::asin(x); }
static double m_exp(double x) { return std::exp(x); }
static double m_log(double x) { return std::log(x); }
static double m_sqrt(double x) { return std::sqrt(x); }
static double m_log10(double x) { return std::log10(x); }

// pow(x, y) is x to the power y: the script's first argument is the base.
static double pow_intrinsic() {
    double x, y;
    if (!pop_number(&y) || !pop_number(&x)) return 0.0;
    return std::pow(x, y);
}

// polynom(c(n-1), ..., c(0), n, x): sum of c(i) * x^i. The coefficient
// pushed last belongs to x^0.
static double polynom_intrinsic() {
    double x;
    int n;
    if (!pop_number(&x) || pop_integer(&n)) return 0.0;
    double sum = 0.0, power = 1.0;
    for (int i = 0; i < n; i++) {
        double c;
        if (!pop_number(&c)) break;
        sum += c * power;
        power *= x;
    }
    return sum;
}

static double float_intrinsic() {
    Object o;
    if (pop_object(&o)) return 0.0;
    switch (o.data_type) {
    case INT_TYPE: return (double)o.value.i;
    case FLOAT_TYPE: return o.value.f;
    case STRING_TYPE: {
        double v = strtod(o.value.s, nullptr);
        free_object(&o);
        return v;
    }
    }
    free_object(&o);
    Error_Code = TYPE_MISMATCH;
    return 0.0;
}

NameEntry Math_Intrinsics[] = {
    intrinsic<unary_math<m_sin>>("sin"),
    intrinsic<unary_math<m_cos>>("cos"),
    intrinsic<unary_math<m_tan>>("tan"),
    intrinsic<unary_math<m_atan>>("atan"),
    intrinsic<unary_math<m_acos>>("acos"),
    intrinsic<unary_math<m_asin>>("asin"),
    intrinsic<unary_math<m_exp>>("exp"),
    intrinsic<unary_math<m_log>>("log"),
    intrinsic<unary_math<m_sqrt>>("sqrt"),
    intrinsic<unary_math<m_log10>>("log10"),
    intrinsic<pow_intrinsic>("pow"),
    intrinsic<polynom_intrinsic>("polynom"),
    intrinsic<float_intrinsic>("float"),
    read_only_variable("E", &Math_E),
    read_only_variable("PI", &Math_PI),
    QWEL_END_TABLE,
};

}  // namespace qwel
