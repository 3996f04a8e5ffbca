// SPDX-License-Identifier: Apache-2.0
// A document's XMP metadata packet held as an XML tree: loaded from the
// catalog's Metadata stream, changed one mirrored information entry at a
// time, and written back as packet text.
//
// For callers:
// - Packets are parsed without network access, entity substitution or DTD
//   loading, and only up to kMaxPacketSize bytes. Its root is x:xmpmeta or,
//   as older writers made them, rdf:RDF. A packet that does not parse, or has
//   another root, leaves the object Unusable: setters do nothing and
//   SavePacket gives empty text, so the stored Metadata stays as it is.
// - Setting a property removes every other copy of it (element or
//   attribute, in any rdf:Description): a saved packet holds one value.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

class TXMPMetadata {
 public:
  static constexpr size_t kMaxPacketSize = 16u << 20;

  // An empty packet (x:xmpmeta, rdf:RDF and dc:format). Its XML tree is
  // built on the first load of a packet or save; until then the setters only
  // note what they set.
  TXMPMetadata();
  ~TXMPMetadata();
  TXMPMetadata(const TXMPMetadata&) = delete;
  TXMPMetadata& operator=(const TXMPMetadata&) = delete;

  // Replaces the packet with the UTF-8 text; empty text changes nothing.
  // False (and Unusable) when the text does not parse.
  bool LoadPacket(const std::string& text);
  // The packet as UTF-8 text with 1024 bytes of padding before its end
  // instruction; empty when the object is Unusable.
  std::string SavePacket();
  bool Unusable() const { return FUnusable; }

  void SetTitle(const std::u16string& value);
  void SetCreator(const std::u16string& value);
  void SetDescription(const std::u16string& value);
  void SetKeywords(const std::u16string& value);
  void SetCreatorTool(const std::u16string& value);
  void SetProducer(const std::u16string& value);
  // PDF dates ("D:YYYYMMDDHHmmSSOHH'mm'", any tail left off) become XMP
  // dates of the fields present; other values are written as they are.
  void SetCreateDate(const std::u16string& value);
  void SetModifyDate(const std::u16string& value);
  // dc:subject as a bag of one item; an empty value removes it.
  void SetSubject(const std::u16string& value);

  // "D:20240115103000+01'00'" -> "2024-01-15T10:30:00+01:00".
  static std::string PDFDateToXMP(const std::string& date);

 private:
  enum TForm { kSimple, kSeq, kAlt, kBag };
  struct TPendingProperty {
    const char* Ns;
    const char* Prefix;
    const char* Name;
    std::string Value;
    TForm Form;
  };
  void Build();
  void CreateEmptyPacket();
  void SetProperty(const char* ns, const char* prefix, const char* name, const std::string& value, TForm form);
  _xmlNode* FindDescription(const char* ns, const char* prefix);
  void RemoveProperty(const char* ns, const char* name);
  std::string FirstItemText(const char* ns, const char* name, const char* container) const;
  void WriteEmptyProperties();
  bool Changed(std::u16string& cached, const std::u16string& value);

  _xmlDoc* FDoc = nullptr;
  _xmlNode* FMeta = nullptr;
  _xmlNode* FRDF = nullptr;
  bool FUnusable = false;
  bool FBuilt = false;
  // What the setters set before the tree was built, in order.
  std::vector<TPendingProperty> FPending;
  std::u16string FTitle, FCreator, FDescription, FKeywords, FCreatorTool, FProducer, FCreateDate, FModifyDate;
  std::u16string FSubject;
};
