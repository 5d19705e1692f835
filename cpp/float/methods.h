// The methods of `Float`, in emitted order, each with the shape of its
// signature. The generator has one template per shape.
#pragma once

#include <cstddef>

namespace zel {

enum class FloatShape {
  Constant,       // fn METHOD() -> Self
  Test,           // fn METHOD(self) -> bool
  Classify,       // fn METHOD(self) -> ::core::num::FpCategory
  Map,            // fn METHOD(self) -> Self
  MapWithOther,   // fn METHOD(self, other: Self) -> Self
  MulAdd,         // fn METHOD(self, a: Self, b: Self) -> Self
  Powi,           // fn METHOD(self, n: i32) -> Self
  Powf,           // fn METHOD(self, n: Self) -> Self
  Log,            // fn METHOD(self, base: Self) -> Self
  SinCos,         // fn METHOD(self) -> (Self, Self)
  IntegerDecode,  // fn METHOD(self) -> (u64, i16, i8)
};

struct FloatMethod {
  const char* name;
  FloatShape shape;
};

inline constexpr FloatMethod kFloatMethods[] = {
    {"nan", FloatShape::Constant},
    {"infinity", FloatShape::Constant},
    {"neg_infinity", FloatShape::Constant},
    {"neg_zero", FloatShape::Constant},
    {"min_value", FloatShape::Constant},
    {"min_positive_value", FloatShape::Constant},
    {"max_value", FloatShape::Constant},
    {"is_nan", FloatShape::Test},
    {"is_infinite", FloatShape::Test},
    {"is_finite", FloatShape::Test},
    {"is_normal", FloatShape::Test},
    {"classify", FloatShape::Classify},
    {"floor", FloatShape::Map},
    {"ceil", FloatShape::Map},
    {"round", FloatShape::Map},
    {"trunc", FloatShape::Map},
    {"fract", FloatShape::Map},
    {"abs", FloatShape::Map},
    {"signum", FloatShape::Map},
    {"is_sign_positive", FloatShape::Test},
    {"is_sign_negative", FloatShape::Test},
    {"mul_add", FloatShape::MulAdd},
    {"recip", FloatShape::Map},
    {"powi", FloatShape::Powi},
    {"powf", FloatShape::Powf},
    {"sqrt", FloatShape::Map},
    {"exp", FloatShape::Map},
    {"exp2", FloatShape::Map},
    {"ln", FloatShape::Map},
    {"log", FloatShape::Log},
    {"log2", FloatShape::Map},
    {"log10", FloatShape::Map},
    {"max", FloatShape::MapWithOther},
    {"min", FloatShape::MapWithOther},
    {"abs_sub", FloatShape::MapWithOther},
    {"cbrt", FloatShape::Map},
    {"hypot", FloatShape::MapWithOther},
    {"sin", FloatShape::Map},
    {"cos", FloatShape::Map},
    {"tan", FloatShape::Map},
    {"asin", FloatShape::Map},
    {"acos", FloatShape::Map},
    {"atan", FloatShape::Map},
    {"atan2", FloatShape::MapWithOther},
    {"sin_cos", FloatShape::SinCos},
    {"exp_m1", FloatShape::Map},
    {"ln_1p", FloatShape::Map},
    {"sinh", FloatShape::Map},
    {"cosh", FloatShape::Map},
    {"tanh", FloatShape::Map},
    {"asinh", FloatShape::Map},
    {"acosh", FloatShape::Map},
    {"atanh", FloatShape::Map},
    {"integer_decode", FloatShape::IntegerDecode},
    {"epsilon", FloatShape::Constant},
    {"to_degrees", FloatShape::Map},
    {"to_radians", FloatShape::Map},
};

inline constexpr std::size_t kFloatMethodCount = sizeof(kFloatMethods) / sizeof(kFloatMethods[0]);
static_assert(kFloatMethodCount == 57, "Float has 57 methods");

}  // namespace zel
