// SPDX-License-Identifier: Apache-2.0
// The information dictionary read and written as bytes or as text, every
// text change mirrored into the metadata packet; the catalog's packet.
#include <string>

#include "core/Document.h"
#include "core/TextConversion.h"
#include "core/XmpMetadata.h"

TPDFDictionary* TPDFDocument::GetInfoDictionary() { return TrailerDictionary("Info"); }

std::string TPDFDocument::GetInfoRaw(std::string_view key) {
  TPDFObject* value = GetInfoDictionary()->GetValue(key, true);
  if (const auto* s = PDFObjectAs<TPDFString>(value)) return std::string(s->GetValue());
  if (const auto* stream = PDFObjectAs<TPDFStream>(value)) {
    std::string data;
    stream->Decode(data);
    return data;
  }
  return {};
}

std::u16string TPDFDocument::GetInfoText(std::string_view key) { return PDFTextToWide(GetInfoRaw(key)); }

void TPDFDocument::SetInfoRaw(std::string_view key, std::string_view bytes) {
  TPDFDictionary* info = GetInfoDictionary();
  TPDFObject* value = info->GetValue(key, true);
  if (auto* s = PDFObjectAs<TPDFString>(value)) {
    s->SetValue(bytes);
    return;
  }
  if (auto* stream = PDFObjectAs<TPDFStream>(value)) stream->SetRawData("");
  info->SetValue(key, Store->NewString(bytes, 0));
}

void TPDFDocument::SetInfoText(std::string_view key, const std::u16string& text) {
  // The metadata packet is loaded once from the catalog's stored packet, before the first text
  // change, so edits build on what the file already holds.
  if (!XMP) {
    XMP = std::make_unique<TXMPMetadata>();
    XMP->LoadPacket(GetMetadataText());
  }
  // The key dc:subject goes only into the metadata packet. Every other key is also written into
  // the information dictionary as text bytes.
  if (key != "dc:subject") SetInfoRaw(key, WideToPDFText(text, false));
  // Only these keys are mirrored into the packet. Any other key changes the dictionary alone.
  if (key == "Title") XMP->SetTitle(text);
  else if (key == "Author") XMP->SetCreator(text);
  else if (key == "Subject") XMP->SetDescription(text);
  else if (key == "Keywords") XMP->SetKeywords(text);
  else if (key == "Creator") XMP->SetCreatorTool(text);
  else if (key == "Producer") XMP->SetProducer(text);
  else if (key == "CreationDate") XMP->SetCreateDate(text);
  else if (key == "ModDate") XMP->SetModifyDate(text);
  else if (key == "dc:subject") XMP->SetSubject(text);
}

std::string TPDFDocument::GetMetadataText() {
  auto* stream = PDFObjectAs<TPDFStream>(GetRootDictionary()->GetValue("Metadata", true));
  if (!stream || !stream->Dictionary) return {};
  auto nameIs = [&](std::string_view k, std::string_view v) {
    const auto* n = PDFEntry<TPDFName>(stream->Dictionary, k);
    return n && n->GetValue() == v;
  };
  // The stream counts as metadata only with Type Metadata and a Subtype (or SubType) of XML;
  // otherwise the text is empty.
  if (!nameIs("Type", "Metadata") || !(nameIs("Subtype", "XML") || nameIs("SubType", "XML"))) return {};
  std::string data;
  stream->Decode(data);
  return data;
}
