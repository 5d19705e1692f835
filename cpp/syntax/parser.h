// Parser of one struct, enum or union definition (a derive's input).
#pragma once

#include <cstdint>
#include "base/containers.h"

#include "tokens/buffer.h"

namespace zel {

/// One outer attribute `#[...]`.
struct Attribute {
  enum class Form : uint8_t { Path, List, NameValue };
  uint32_t pound = 0;    // the `#`
  uint32_t bracket = 0;  // the bracket group's Open
  bool leading_colons = false;
  Vec<uint32_t> path;  // identifier entries of the path, in order
  Form form = Form::Path;
  Range args;  // List: the delimited group; NameValue: the value after `=`
};

struct Field {
  Vec<Attribute> attrs;
  Range vis;             // empty when inherited (an empty invisible group is too)
  Maybe<uint32_t> name;  // named fields only
  Range type;            // the field's type, as written
};

struct Fields {
  enum class Form : uint8_t { Named, Unnamed, Unit };
  Form form = Form::Unit;
  Vec<Field> fields;
};

/// One parameter of the definition's `<...>`.
struct GenericParam {
  enum class Kind : uint8_t { Lifetime, Type, Const };
  Kind kind = Kind::Type;
  Range decl;           // attributes to the last bound or the const's type: the parameter without its default
  Range name;           // the lifetime, or the name of a type or const parameter
  Range default_value;  // after `=`; empty when absent
};

struct Variant {
  Vec<Attribute> attrs;
  Range vis;  // accepted here; the compiler rejects it later
  uint32_t name = 0;
  Fields fields;
  Range discriminant;  // the expression after `=`, if any
};

struct TypeDefinition {
  enum class Kind : uint8_t { Struct, Enum, Union };
  Vec<Attribute> attrs;
  Range vis;
  Kind kind = Kind::Struct;
  uint32_t keyword = 0;  // `struct`, `enum` or `union`
  uint32_t name = 0;
  Range generics;  // `<...>`, empty when absent
  Vec<GenericParam> params;
  Range where_clause;     // `where` to the last predicate (and its comma); empty when absent
  Vec<Range> predicates;  // each predicate of the where clause, without its comma
  Fields fields;          // Struct and Union (Named)
  Vec<Variant> variants;  // Enum
};

/// A parse error: its message and the span range it covers.
struct ParseError {
  String text;
  Span start = kCallSite;
  Span end = kCallSite;
};

struct ParseResult {
  Maybe<TypeDefinition> definition;
  ParseError error;  // meaningful when !definition
};

/// Parses the whole buffer as one definition; leftover tokens are an error.
/// Never throws to the caller and never recurses on group depth.
ParseResult parse_type_definition(const Buffer& buf);

}  // namespace zel
