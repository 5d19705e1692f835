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
  if (f.form != Fields::Form::Unnamed) return none;
  return reemit(input, f.fields[0].type);
}

}  // namespace zel
