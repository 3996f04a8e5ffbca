// SPDX-License-Identifier: Apache-2.0
// Form fields read from the AcroForm tree, and the XFA packets.
#include "core/FormFields.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>

#include "core/Objects.h"
#include "core/TextConversion.h"

namespace {

// Bits of the Ff flags value. buttonKind tests the push-button bit first, so a value with both
// bits set counts as a push button.
constexpr int32_t kPushButtonBit = 0x10000;
constexpr int32_t kRadioBit = 0x8000;

// Anything that is not a finite number, including null, gives 0. Values outside the int32 range
// are clamped before the cast, so 3e9 gives 2147483647 rather than an out-of-range conversion.
int32_t IntegerOf(TPDFObject* obj) {
  const auto* n = PDFObjectAs<TPDFNumeric>(obj);
  return n && std::isfinite(n->GetValue()) ? int32_t(std::clamp(n->GetValue(), -2147483648.0, 2147483647.0)) : 0;
}

// A packet parsed into a tree: no network, no entities, no DTD.
xmlDoc* ParsePacket(const std::string& text) {
  // Empty or oversized text gives null without calling the parser. Callers test the result before
  // taking its root element.
  if (text.empty() || text.size() > TPDFForm::kMaxPacketSize) return nullptr;
  return xmlReadMemory(text.data(), int(text.size()), nullptr, nullptr,
                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

}  // namespace

// ---------------------------------------------------------------------------
// Fields

TPDFObject* TPDFField::ResolveObject(TPDFObject* obj) const {
  // Only indirect references are resolved, through the OnResolve hook when one is set and
  // otherwise by the reference itself. Any other object is returned as it is.
  if (auto* ref = PDFObjectAs<TPDFIndRef>(obj)) return OnResolve ? OnResolve(obj) : ref->Resolve();
  return obj;
}

// Parent, kids and Kind are reset first, and Kind 0 makes GetFieldKind work the kind out again. If
// the reference does not resolve to a dictionary, Reference and Dictionary keep their earlier
// values. Both are set before FindWidget and GetFieldKind, which read them.
void TPDFField::ReadRect(TPDFObject* reference) {
  ParentField = nullptr;
  HasKids = false;
  Kind = 0;
  auto* dict = PDFObjectAs<TPDFDictionary>(ResolveObject(reference));
  if (!dict) return;
  Reference = reference;
  Dictionary = dict;
  FindWidget();
  Structure = dict->Owner;
  GetFieldKind();
  // Rect [10 20 110 70] gives Left 10, Width 100, Height 50 and Top 20 + 50 = 70.
  if (double rect[4]; dict->GetRectangle("Rect", rect)) {
    Left = rect[0];
    Width = rect[2] - rect[0];
    Height = rect[3] - rect[1];
    Top = rect[1] + Height;
  }
  if (const auto* t = PDFObjectAs<TPDFString>(ResolveObject(dict->GetValue("T"))))
    Name = PDFTextToWide(std::string(t->GetValue()));
}

// The field starts out as its own widget. It switches only when Kids is a one-item array holding
// an indirect reference, or an indirect reference itself, whose target has Subtype Widget. Two
// kids, or a direct kid, leave it as its own widget.
void TPDFField::FindWidget() {
  OwnWidget = true;
  WidgetDictionary = Dictionary;
  WidgetReference = Reference;
  if (!Dictionary) return;
  TPDFObject* kids = Dictionary->GetValue("Kids");
  TPDFObject* candidate = nullptr;
  if (auto* array = PDFObjectAs<TPDFArray>(ResolveObject(kids))) {
    if (array->GetCount() == 1 && PDFObjectAs<TPDFIndRef>(array->GetItem(0))) candidate = array->GetItem(0);
  } else if (PDFObjectAs<TPDFIndRef>(kids)) {
    candidate = kids;
  }
  if (!candidate) return;
  auto* widget = PDFObjectAs<TPDFDictionary>(ResolveObject(candidate));
  const auto* subtype = widget ? PDFObjectAs<TPDFName>(ResolveObject(widget->GetValue("Subtype"))) : nullptr;
  if (subtype && subtype->GetValue() == "Widget") {
    WidgetDictionary = widget;
    WidgetReference = candidate;
    OwnWidget = false;
  }
}

// The nearest dictionary holding the key wins. The value comes back unresolved, so callers resolve
// it themselves.
TPDFObject* TPDFField::GetInheritedValue(TPDFDictionary* dict, std::string_view key) const {
  // A /Parent chain that loops or runs too deep ends the search.
  std::vector<const TPDFDictionary*> seen;
  for (int depth = 0; dict && depth < TPDFForm::kMaxFieldDepth; ++depth) {
    if (std::find(seen.begin(), seen.end(), dict) != seen.end()) break;
    seen.push_back(dict);
    if (TPDFObject* v = dict->GetValue(key)) return v;
    dict = PDFObjectAs<TPDFDictionary>(ResolveObject(dict->GetValue("Parent")));
  }
  return nullptr;
}

// Kind 0 means not yet worked out. An FT outside the four handled types leaves it 0, so every
// later call looks again.
uint8_t TPDFField::GetFieldKind() {
  if (Kind == 0 && Dictionary) {
    const auto* ft = PDFObjectAs<TPDFName>(ResolveObject(GetInheritedValue(Dictionary, "FT")));
    const std::string_view type = ft ? ft->GetValue() : std::string_view();
    auto buttonKind = [&](int32_t flags) -> uint8_t {
      if (flags & kPushButtonBit) return fkPushButton;
      if (flags & kRadioBit) {
        HasKids = Dictionary->GetValue("Kids") != nullptr;
        return fkRadioButton;
      }
      return fkCheckBox;
    };
    if (type == "Tx") {
      Kind = fkText;
    } else if (type == "Ch") {
      Kind = fkChoice;
    } else if (type == "Sig") {
      Kind = fkSignature;
    } else if (type == "Btn") {
      int32_t flags = IntegerOf(ResolveObject(GetInheritedValue(Dictionary, "Ff")));
      Kind = buttonKind(flags);
      // This fallback reads Ff only from the first kid's own dictionary, not from that kid's
      // parents. It runs only when the field itself came out as a check box.
      if (Kind == fkCheckBox && Dictionary->GetValue("Kids")) {
        // A check box with kids may be a radio group whose flags sit on the kids.
        HasKids = true;
        if (auto* kids = PDFObjectAs<TPDFArray>(ResolveObject(Dictionary->GetValue("Kids"))); kids && kids->GetCount() > 0)
          if (auto* kid = PDFObjectAs<TPDFDictionary>(ResolveObject(kids->GetItem(0))))
            if (TPDFObject* ff = ResolveObject(kid->GetValue("Ff"))) flags = IntegerOf(ff);
        Kind = buttonKind(flags);
      }
    }
  }
  // The stored Kind is not changed here. HasKids is set by LoadFieldFromKid after its own call, so
  // a text field with kids reads as fkParent only on calls made after loading.
  return (Kind == fkUnknown || Kind == fkText) && HasKids ? uint8_t(fkParent) : Kind;
}

// ---------------------------------------------------------------------------
// The form

TPDFObject* TPDFForm::ResolveObject(TPDFObject* obj) const {
  if (auto* ref = PDFObjectAs<TPDFIndRef>(obj)) return OnResolve ? OnResolve(obj) : ref->Resolve();
  return obj;
}

// The OnRegisterIndirect hook, when set, fills in the object number and generation. Without it the
// reference is made with 0 and 0.
TPDFIndRef* TPDFForm::AddIndirect(TPDFStream* stream) {
  int32_t number = 0, generation = 0;
  if (Structure->OnRegisterIndirect) Structure->OnRegisterIndirect(this, number, generation, stream);
  return Structure->NewIndRef(number, generation);
}

// Missing Fields, CO and DR entries are created empty in the AcroForm dictionary, so loading
// changes the document. Only indirect entries of Fields are loaded. One seen list covers the whole
// tree, so a dictionary reached twice yields one field.
void TPDFForm::LoadFields(TPDFDictionary* acroForm) {
  Structure = acroForm->Owner;
  AcroForm = acroForm;
  TPDFStructure& s = *Structure;
  TPDFObject* fields = acroForm->GetValue("Fields");
  if (!fields) {
    fields = s.NewArray();
    acroForm->SetValue("Fields", fields);
  }
  FieldArray = PDFObjectAs<TPDFArray>(ResolveObject(fields));
  if (FieldArray) {
    Fields.clear();
    std::vector<const void*> seen;
    for (int32_t i = 0; i < FieldArray->GetCount(); ++i)
      if (PDFObjectAs<TPDFIndRef>(FieldArray->GetItem(i))) LoadFieldFromKid(nullptr, FieldArray->GetItem(i), 0, seen);
  }
  TPDFObject* co = acroForm->GetValue("CO");
  if (!co) acroForm->SetValue("CO", co = s.NewArray());
  CalculationOrder = PDFObjectAs<TPDFArray>(ResolveObject(co));
  TPDFObject* dr = acroForm->GetValue("DR");
  if (!dr) acroForm->SetValue("DR", dr = s.NewDictionary());
  DefaultResources = PDFObjectAs<TPDFDictionary>(ResolveObject(dr));
}

// The field joins Fields before it is read, so it is owned from the start. ParentField is set
// after ReadRect, because ReadRect clears it. A dictionary deeper than kMaxFieldDepth, or one
// already seen, adds nothing.
void TPDFForm::LoadFieldFromKid(TPDFField* parent, TPDFObject* reference, int depth,
                                std::vector<const void*>& seen) {
  auto* dict = PDFObjectAs<TPDFDictionary>(ResolveObject(reference));
  if (!dict || depth > kMaxFieldDepth || std::find(seen.begin(), seen.end(), dict) != seen.end()) return;
  seen.push_back(dict);
  auto field = std::make_unique<TPDFField>();
  TPDFField* f = field.get();
  Fields.push_back(std::move(field));
  f->OnResolve = OnResolve;
  f->ReadRect(reference);
  f->Form = this;
  f->ParentField = parent;
  // A top-level field loses its Parent entry, so GetInheritedValue never climbs above a field
  // listed in Fields.
  if (!parent) dict->RemoveEntry("Parent");
  const uint8_t kind = f->GetFieldKind();
  // The kids of check boxes and radio buttons are not loaded as fields.
  if (kind == fkCheckBox || kind == fkRadioButton) return;  // their kids are widgets
  if (auto* kids = PDFObjectAs<TPDFArray>(ResolveObject(dict->GetValue("Kids")))) {
    f->HasKids = true;
    for (int32_t i = 0; i < kids->GetCount(); ++i)
      if (PDFObjectAs<TPDFIndRef>(kids->GetItem(i))) LoadFieldFromKid(f, kids->GetItem(i), depth + 1, seen);
  }
}

// ---------------------------------------------------------------------------
// XFA

TPDFXFARecord::~TPDFXFARecord() {
  // Nodes kept in the record point into these documents and become invalid once they are freed.
  if (TemplateDoc) xmlFreeDoc(TemplateDoc);
  if (DatasetsDoc) xmlFreeDoc(DatasetsDoc);
}

bool TPDFForm::HasSingleXFAStream() const {
  return AcroForm && PDFObjectAs<TPDFStream>(ResolveObject(AcroForm->GetValue("XFA")));
}

// An empty name returns the decoded stream only when XFA is a single stream. Otherwise XFA is read
// as name/stream pairs: the first matching name wins and an odd last item is ignored.
std::string TPDFForm::GetXFAPacket(std::string_view name) const {
  if (!AcroForm) return {};
  TPDFObject* xfa = ResolveObject(AcroForm->GetValue("XFA"));
  auto decoded = [&](TPDFObject* obj) {
    std::string data;
    if (auto* stream = PDFObjectAs<TPDFStream>(ResolveObject(obj)))
      stream->Decode(data, [this](TPDFObject* o) { return ResolveObject(o); });
    return data;
  };
  if (name.empty()) return PDFObjectAs<TPDFStream>(xfa) ? decoded(xfa) : std::string();
  if (auto* array = PDFObjectAs<TPDFArray>(xfa))
    for (int32_t i = 0; i + 1 < array->GetCount(); i += 2)
      if (const auto* s = PDFObjectAs<TPDFString>(ResolveObject(array->GetItem(i))); s && s->GetValue() == name)
        return decoded(array->GetItem(i + 1));
  return {};
}

// Any earlier record is replaced. The single-stream form keeps only the whole text and parses
// nothing. A packet that fails to parse keeps its text, with a null document and node.
bool TPDFForm::LoadXFA() {
  if (!AcroForm || !AcroForm->GetValue("XFA")) return false;
  XFA = std::make_unique<TPDFXFARecord>();
  if (HasSingleXFAStream()) {
    XFA->WholeText = GetXFAPacket("");
    return true;
  }
  XFA->DatasetsText = GetXFAPacket("datasets");
  XFA->TemplateText = GetXFAPacket("template");
  if ((XFA->DatasetsDoc = ParsePacket(XFA->DatasetsText))) XFA->DatasetsNode = xmlDocGetRootElement(XFA->DatasetsDoc);
  if ((XFA->TemplateDoc = ParsePacket(XFA->TemplateText))) XFA->TemplateNode = xmlDocGetRootElement(XFA->TemplateDoc);
  return true;
}

// A null name writes the single-stream form, replacing the data of an existing stream or adding a
// new indirect one. A named packet updates only a matching pair whose value is an indirect stream,
// and a match returns either way. With no match the pair is appended. An XFA entry that is not an
// array is replaced by a new one.
void TPDFForm::StoreXFAPacket(const std::string* name, const std::string& text) {
  TPDFStructure& s = *Structure;
  TPDFObject* xfa = ResolveObject(AcroForm->GetValue("XFA"));
  if (!name) {
    if (auto* stream = PDFObjectAs<TPDFStream>(xfa)) {
      stream->SetData(text, true);
    } else {
      AcroForm->SetValue("XFA", AddIndirect(s.NewStream(text, true)));
    }
    return;
  }
  auto* array = PDFObjectAs<TPDFArray>(xfa);
  if (array) {
    for (int32_t i = 0; i + 1 < array->GetCount(); i += 2) {
      const auto* key = PDFObjectAs<TPDFString>(ResolveObject(array->GetItem(i)));
      if (!key || key->GetValue() != *name) continue;
      if (PDFObjectAs<TPDFIndRef>(array->GetItem(i + 1)))
        if (auto* stream = PDFObjectAs<TPDFStream>(ResolveObject(array->GetItem(i + 1)))) stream->SetData(text, true);
      return;
    }
  } else {
    array = s.NewArray();
    AcroForm->SetValue("XFA", array);
  }
  array->Add(s.NewString(*name, 0));
  array->Add(AddIndirect(s.NewStream(text, true)));
}

void TPDFForm::StoreXFANodeXML(xmlNode* node, std::string& packet, bool& changed) {
  if (!node) return;
  xmlBuffer* buffer = xmlBufferCreate();
  if (!buffer) return;
  // When WholeText is non-empty the dumped XML replaces it, and the packet and flag passed in are
  // left alone.
  if (xmlNodeDump(buffer, node->doc, node, 0, 0) >= 0) {
    const std::string xml(reinterpret_cast<const char*>(xmlBufferContent(buffer)), size_t(xmlBufferLength(buffer)));
    if (!XFA->WholeText.empty()) {
      XFA->WholeText = xml;
      XFA->WholeChanged = true;
    } else {
      packet = xml;
      changed = true;
    }
  }
  xmlBufferFree(buffer);
}

// Datasets are dumped before the single-stream check, so the whole-stream form stores the edited
// datasets through WholeText. The template is dumped only in the packet form. Both packets are
// then stored whether they changed or not.
void TPDFForm::StoreXFAPackets() {
  if (!XFA || !AcroForm) return;
  if (XFA->DatasetsChanged) StoreXFANodeXML(XFA->DatasetsNode, XFA->DatasetsText, XFA->DatasetsChanged);
  if (HasSingleXFAStream()) {
    StoreXFAPacket(nullptr, XFA->WholeText);
    return;
  }
  if (XFA->TemplateChanged) StoreXFANodeXML(XFA->TemplateNode, XFA->TemplateText, XFA->TemplateChanged);
  const std::string datasets = "datasets", templ = "template";
  StoreXFAPacket(&datasets, XFA->DatasetsText);
  StoreXFAPacket(&templ, XFA->TemplateText);
}
