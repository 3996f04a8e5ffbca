// SPDX-License-Identifier: Apache-2.0
#include "render/SoftMask.h"

#include "core/Objects.h"

// A non-reference object comes back as it is; a reference goes through OnLookupObject when one is
// set, and otherwise through the reference's own Resolve.
TPDFObject* TSoftMaskGroup::Resolve(TPDFObject* obj) const {
  TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(obj);
  if (!ref) return obj;
  return OnLookupObject ? OnLookupObject(ref) : ref->Resolve();
}

void TSoftMaskGroup::LoadFromDictionary(TPDFDictionary* dict) {
  Source = dict;
  MaskKind = 0;
  if (!dict) return;
  if (const TPDFName* s = PDFObjectAs<TPDFName>(dict->GetValue("S"))) {
    if (s->GetValue() == "Luminosity") MaskKind = 1;
  }
  if (MaskKind == 1) {
    if (const TPDFArray* bc = PDFObjectAs<TPDFArray>(Resolve(dict->GetValue("BC")))) {
      // Sizing the backdrop to BC's item count, all zeros, lets items that are not numbers simply
      // keep 0.
      Backdrop.assign(bc->GetCount(), 0.0);
      for (int32_t i = 0; i < bc->GetCount(); ++i) {
        if (const TPDFNumeric* n = PDFObjectAs<TPDFNumeric>(Resolve(bc->GetItem(i))))
          Backdrop[i] = n->GetValue();
      }
    }
  }
  // The function is reset before TR is checked, so a missing or name-valued TR leaves no function
  // from an earlier load.
  TransferFunction.reset();
  TPDFObject* tr = Resolve(dict->GetValue("TR"));
  if (!PDFObjectAs<TPDFDictionary>(tr) && !PDFObjectAs<TPDFStream>(tr)) return;
  TransferFunction = TPDFFunction::CreateFromObject(tr, OnLookupObject);
  if (TransferFunction && (TransferFunction->InputCount != 1 || TransferFunction->OutputCount != 1))
    TransferFunction.reset();
}

double TSoftMaskGroup::GetBackdropComponent(int32_t index) const {
  return index >= 0 && index < GetBackdropCount() ? Backdrop[index] : 0.0;
}

double TSoftMaskGroup::ApplyTransfer(const std::vector<double>& values) const {
  // The first value is taken up front because every fallback path returns it, including a function
  // whose output is empty.
  const double input = values.empty() ? 0.0 : values[0];
  if (!TransferFunction) return input;
  TPDFDoubleArray out;
  try {
    TransferFunction->Evaluate(values, out);
  } catch (const EPDFFunctionError&) {
    return input;
  }
  return out.empty() ? input : out[0];
}
