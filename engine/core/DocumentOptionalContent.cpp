// SPDX-License-Identifier: Apache-2.0
// Optional content of a document: the groups of the catalog's list and
// whether each is seen on screen or in print, as the default configuration
// and its usage applications decide. Reading never changes the document.
#include <string>
#include <string_view>

#include "core/Document.h"
#include "core/Objects.h"

namespace {

// A group's Name as it is written (text strings compare by their bytes).
std::string GroupName(TPDFDictionary* group) {
  if (!group) return {};
  if (const TPDFString* s = ResolvedAs<TPDFString>(group->GetValue("Name")))
    return std::string(s->GetValue());
  return {};
}

bool ListsText(TPDFObject* list, const std::string& text) {
  const TPDFArray* array = ResolvedAs<TPDFArray>(list);
  return array && array->ContainsText(text);
}

}  // namespace

TPDFDictionary* TPDFDocument::GetOCProperties() const {
  if (!Trailer) return nullptr;
  TPDFDictionary* catalog = Trailer->GetDictionary("Root");
  return catalog ? catalog->GetDictionary("OCProperties") : nullptr;
}

int32_t TPDFDocument::GetOCGCount() const {
  TPDFDictionary* properties = GetOCProperties();
  if (!properties) return 0;
  const TPDFArray* groups = properties->GetArray("OCGs");
  return groups ? groups->GetCount() : 0;
}

TPDFObject* TPDFDocument::GetOCG(int32_t index) const {
  TPDFDictionary* properties = GetOCProperties();
  if (!properties) return nullptr;
  const TPDFArray* groups = properties->GetArray("OCGs");
  if (!groups) return nullptr;
  TPDFObject* item = groups->GetItem(index - 1);
  return PDFObjectAs<TPDFIndRef>(item) ? item : nullptr;
}

int32_t TPDFDocument::GetOCGUsage(TPDFObject* group, std::string_view event) const {
  TPDFDictionary* properties = GetOCProperties();
  if (!properties || !group) return 1;
  TPDFDictionary* config = properties->GetDictionary("D");
  if (!config) return 1;
  const std::string text = group->AsString();
  const TPDFName* base = ResolvedAs<TPDFName>(config->GetValue("BaseState"));
  const bool baseOn = !(base && base->GetValue() == "OFF");
  int32_t result = baseOn ? !ListsText(config->GetValue("OFF"), text)
                          : ListsText(config->GetValue("ON"), text);
  const std::string name = GroupName(ResolvedAs<TPDFDictionary>(group));
  // Usage applications can only make a group visible. A configuration
  // without them is read as it stands: reading adds nothing to it.
  const TPDFArray* applications = config->GetArray("AS");
  for (int32_t i = 0; applications && i < applications->GetCount(); ++i) {
    TPDFDictionary* app = ResolvedAs<TPDFDictionary>(applications->GetItem(i));
    if (!app || app->GetText("Event") != event) continue;
    const TPDFArray* members = app->GetArray("OCGs");
    for (int32_t j = 0; members && j < members->GetCount(); ++j) {
      TPDFDictionary* member = ResolvedAs<TPDFDictionary>(members->GetItem(j));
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
