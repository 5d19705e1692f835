#include "derive/newtype.h"

#include "base/abort.h"

namespace zel {

Maybe<TokenStream> newtype_inner(const Buffer& input, const TypeDefinition& def) {
  if (def.kind != TypeDefinition::Kind::Struct) return none;
  const Fields& f = def.fields;
  if (f.fields.size() != 1) return none;
  if (f.form == Fields::Form::Named) {
    abort_request(
        "zel-derive doesn't know how to handle newtypes with named fields yet. Please use a "
        "tuple-style newtype, or submit a PR!");
  }
  return tuple_newtype_field(input, def);
}

Maybe<TokenStream> tuple_newtype_field(const Buffer& input, const TypeDefinition& def) {
  const Fields& f = def.fields;
  if (def.kind != TypeDefinition::Kind::Struct || f.form != Fields::Form::Unnamed || f.fields.size() != 1)
    return none;
  return reemit(input, f.fields[0].type);
}

}  // namespace zel
