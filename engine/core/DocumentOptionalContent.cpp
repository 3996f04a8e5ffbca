// Optional content of a document: the groups of the catalog's list and
// whether each is seen on screen or in print, as the default configuration
// and its usage applications decide. Reading never changes the document.
#include <string>
#include <string_view>

#include "core/Document.h"
#include "core/Objects.h"

namespace {

TPDFObject* Resolved(TPDFObject* obj) {
  TPDFIndRef* ref = PDFObjectAs<TPDFIndRef>(obj);
  return ref ? ref->Resolve() : obj;
}

TPDFDictionary* ResolvedDictionary(TPDFObject* obj) {
  return PDFObjectAs<TPDFDictionary>(Resolved(obj));
}

// A group's Name as it is written (text strings compare by their bytes).
std::string GroupName(TPDFDictionary* group) {
  if (!group) return {};
  if (const TPDFString* s = PDFObjectAs<TPDFString>(Resolved(group->GetValue("Name"))))
    return std::string(s->GetValue());
  return {};
}

bool ListsText(TPDFObject* list, const std::string& text) {
  const TPDFArray* array = PDFObjectAs<TPDFArray>(Resolved(list));
  return array && array->ContainsText(text);
}

}  // namespace

TPDFDictionary* TPDFDocument::GetOCProperties() const {
  if (!Trailer) return nullptr;
  TPDFDictionary* catalog = ResolvedDictionary(Trailer->GetValue("Root"));
  return catalog ? ResolvedDictionary(catalog->GetValue("OCProperties")) : nullptr;
}

int32_t TPDFDocument::GetOCGCount() const {
  TPDFDictionary* properties = GetOCProperties();
  if (!properties) return 0;
  const TPDFArray* groups = PDFObjectAs<TPDFArray>(Resolved(properties->GetValue("OCGs")));
  return groups ? groups->GetCount() : 0;
}

TPDFObject* TPDFDocument::GetOCG(int32_t index) const {
  TPDFDictionary* properties = GetOCProperties();
  if (!properties) return nullptr;
  const TPDFArray* groups = PDFObjectAs<TPDFArray>(Resolved(properties->GetValue("OCGs")));
  if (!groups) return nullptr;
  TPDFObject* item = groups->GetItem(index - 1);
  return PDFObjectAs<TPDFIndRef>(item) ? item : nullptr;
}

int32_t TPDFDocument::GetOCGUsage(TPDFObject* group, std::string_view event) const {
  TPDFDictionary* properties = GetOCProperties();
  if (!properties || !group) return 1;
  TPDFDictionary* config = ResolvedDictionary(properties->GetValue("D"));
  if (!config) return 1;
  const std::string text = group->AsString();
  const TPDFName* base = PDFObjectAs<TPDFName>(Resolved(config->GetValue("BaseState")));
  const bool baseOn = !(base && base->GetValue() == "OFF");
  int32_t result = baseOn ? !ListsText(config->GetValue("OFF"), text)
                          : ListsText(config->GetValue("ON"), text);
  const std::string name = GroupName(ResolvedDictionary(group));
  // Usage applications can only make a group visible. A configuration
  // without them is read as it stands: reading adds nothing to it.
  const TPDFArray* applications = PDFObjectAs<TPDFArray>(Resolved(config->GetValue("AS")));
  for (int32_t i = 0; applications && i < applications->GetCount(); ++i) {
    TPDFDictionary* app = ResolvedDictionary(applications->GetItem(i));
    if (!app || app->GetText("Event") != event) continue;
    const TPDFArray* members = PDFObjectAs<TPDFArray>(Resolved(app->GetValue("OCGs")));
    for (int32_t j = 0; members && j < members->GetCount(); ++j) {
      TPDFDictionary* member = ResolvedDictionary(members->GetItem(j));
      if (member && GroupName(member) == name) result = 1;
    }
  }
  return result;
}

TOptionalContentStates TPDFDocument::GetOCGStates(std::string_view event) const {
  TOptionalContentStates states;
  const int32_t count = GetOCGCount();
  for (int32_t i = 1; i <= count; ++i) {
    TOptionalContentState state;
    state.Group = GetOCG(i);
    if (state.Group) state.Text = state.Group->AsString();
    state.State = uint8_t(GetOCGUsage(state.Group, event));
    states.push_back(std::move(state));
  }
  return states;
}
