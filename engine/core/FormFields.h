// SPDX-License-Identifier: Apache-2.0
// An interactive form read into a flat list of fields (parents before their
// kids), each with its name, rectangle, kind and widget; and the form's XFA
// packets, read into XML trees and written back into their streams.
//
// For callers:
// - Loading completes the AcroForm dictionary (/Fields, /CO, /DR made when
//   missing) and takes /Parent off top-level fields.
// - The field tree and /Parent walks are bounded: a field met twice, or one
//   nested deeper than kMaxFieldDepth, is not followed again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TPDFArray;
class TPDFDictionary;
class TPDFIndRef;
class TPDFObject;
class TPDFStream;
class TPDFStructure;
class TPDFForm;
struct _xmlDoc;
struct _xmlNode;

using TPDFResolveEvent = std::function<TPDFObject*(TPDFObject*)>;

enum TPDFFieldKind : uint8_t {
  fkUnknown = 0,
  fkText = 1,
  fkPushButton = 2,
  fkCheckBox = 3,
  fkRadioButton = 4,
  fkChoice = 5,
  fkSignature = 6,
  fkParent = 7,
};

class TPDFField {
 public:
  TPDFStructure* Structure = nullptr;
  TPDFDictionary* Dictionary = nullptr;
  double Left = 0, Top = 0, Width = 0, Height = 0;  // points; Top is the larger y
  std::u16string Name;                              // /T, empty when not a string
  uint8_t Kind = 0;                                 // cached by GetFieldKind
  bool OwnWidget = true;
  TPDFDictionary* WidgetDictionary = nullptr;
  TPDFObject* WidgetReference = nullptr;
  TPDFObject* Reference = nullptr;
  TPDFForm* Form = nullptr;
  TPDFField* ParentField = nullptr;
  bool HasKids = false;
  TPDFResolveEvent OnResolve;

  TPDFObject* ResolveObject(TPDFObject* obj) const;
  // Reads the field that reference names (nothing when it is no dictionary).
  void ReadRect(TPDFObject* reference);
  // The key in dict or its nearest /Parent that has it; nullptr at the top.
  TPDFObject* GetInheritedValue(TPDFDictionary* dict, std::string_view key) const;
  // The field's kind (TPDFFieldKind); a text or unknown field with kids is a parent (7).
  uint8_t GetFieldKind();
  void FindWidget();
};

// The XFA packets: the whole XFA text when /XFA is one stream, else the
// datasets and template packets; each parsed into a tree whose serialised
// text replaces the packet once it is marked changed.
struct TPDFXFARecord {
  std::string WholeText, DatasetsText, TemplateText;
  bool WholeChanged = false, DatasetsChanged = false, TemplateChanged = false;
  _xmlNode* TemplateNode = nullptr;
  _xmlNode* DatasetsNode = nullptr;
  _xmlDoc* TemplateDoc = nullptr;
  _xmlDoc* DatasetsDoc = nullptr;
  TPDFXFARecord() = default;
  ~TPDFXFARecord();
  TPDFXFARecord(const TPDFXFARecord&) = delete;
  TPDFXFARecord& operator=(const TPDFXFARecord&) = delete;
};

class TPDFForm {
 public:
  static constexpr int kMaxFieldDepth = 64;
  static constexpr size_t kMaxPacketSize = 64u << 20;

  TPDFStructure* Structure = nullptr;
  TPDFDictionary* AcroForm = nullptr;
  std::vector<std::unique_ptr<TPDFField>> Fields;
  TPDFResolveEvent OnResolve;
  TPDFArray* FieldArray = nullptr;
  TPDFArray* CalculationOrder = nullptr;
  TPDFDictionary* DefaultResources = nullptr;
  std::unique_ptr<TPDFXFARecord> XFA;

  void LoadFields(TPDFDictionary* acroForm);
  TPDFObject* ResolveObject(TPDFObject* obj) const;
  // Registers the stream as a new indirect object.
  TPDFIndRef* AddIndirect(TPDFStream* stream);
  bool HasSingleXFAStream() const;
  // Reads /XFA into the XFA record (the packets' texts and trees); false
  // when the form has no XFA.
  bool LoadXFA();
  // The packet's text: the whole XFA for an empty name, else the packet
  // named in the /XFA array; empty when missing.
  std::string GetXFAPacket(std::string_view name) const;
  // Writes text into the named packet's stream (the whole /XFA without a
  // name), adding the stream and the pair when missing. Compressed.
  void StoreXFAPacket(const std::string* name, const std::string& text);
  // Before a save: changed trees and texts back into their streams.
  void StoreXFAPackets();

 private:
  void LoadFieldFromKid(TPDFField* parent, TPDFObject* reference, int depth, std::vector<const void*>& seen);
  void StoreXFANodeXML(_xmlNode* node, std::string& packet, bool& changed);
};
