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
    QWEL_INTRINSIC("sin", unary_math<m_sin>, 0, FLOAT_TYPE),
    QWEL_INTRINSIC("cos", unary_math<m_cos>, 0, FLOAT_TYPE),
    QWEL_INTRINSIC("tan", unary_math<m_tan>, 0, FLOAT_TYPE),
    QWEL_INTRINSIC("atan", unary_math<m_atan>, 0, FLOAT_TYPE),
    QWEL_INTRINSIC("acos", unary_math<m_acos>, 0, FLOAT_TYPE),
    QWEL_INTRINSIC("asin", unary_math<m_asin>, 0, FLOAT_TYPE),
    QWEL_INTRINSIC("exp", unary_math<m_exp>, 0, FLOAT_TYPE),
    QWEL_INTRINSIC("log", unary_math<m_log>, 0, FLOAT_TYPE),
    QWEL_INTRINSIC("sqrt", unary_math<m_sqrt>, 0, FLOAT_TYPE),
    QWEL_INTRINSIC("log10", unary_math<m_log10>, 0, FLOAT_TYPE),
    QWEL_INTRINSIC("pow", pow_intrinsic, 0, FLOAT_TYPE),
    QWEL_INTRINSIC("polynom", polynom_intrinsic, 0, FLOAT_TYPE),
    QWEL_INTRINSIC("float", float_intrinsic, 0, FLOAT_TYPE),
    QWEL_VARIABLE("E", &Math_E, FLOAT_TYPE, true),
    QWEL_VARIABLE("PI", &Math_PI, FLOAT_TYPE, true),
    QWEL_END_TABLE,
};

}  // namespace qwel
