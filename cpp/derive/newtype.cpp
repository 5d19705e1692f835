#include "derive/newtype.h"

#include "base/abort.h"

namespace zel {

Maybe<TokenStream> newtype_inner(const Buffer& input, const TypeDefinition& def) {
  if (def.kind != TypeDefinition::Kind::Struct) return none;
  const Fields& f = def.fields;
  if (f.fields.size() != 1) return none;
  if (f.form == Fields::Form::Named) {
    // The refusal points at the field, from its visibility or name to the end of its type.
    const Field& field = f.fields[0];
    abort_request(
        "zel-derive doesn't know how to handle newtypes with named fields yet. Please use a "
        "tuple-style newtype, or submit a PR!",
        {field.vis.empty() ? *field.name : field.vis.begin, field.type.end - 1});
  }
  if (f.form != Fields::Form::Unnamed) return none;
  return reemit(input, f.fields[0].type);
}

}  // namespace zel
