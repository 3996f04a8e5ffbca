// SPDX-License-Identifier: Apache-2.0
// A file from the input: its form fields and their kinds, its XFA packets
// stored back, its optional-content groups and states, its information
// entries and their dates through the API.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "api/Kestrel.h"
#include "core/Document.h"
#include "core/FormFields.h"
#include "platform/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    TPDFDocument doc;
    TMemoryStream in(bytes);
    if (doc.LoadFromStream(in, u"") != 0) return 0;
    if (auto* acroForm = PDFObjectAs<TPDFDictionary>(doc.GetRootDictionary()->GetValue("AcroForm", true))) {
      TPDFForm form;
      form.LoadFields(acroForm);
      for (auto& f : form.Fields) f->GetFieldKind();
      if (form.LoadXFA()) {
        form.XFA->DatasetsChanged = form.XFA->TemplateChanged = true;
        form.StoreXFAPackets();
      }
    }
    // Optional content: every group's usage and the state lists.
    for (int32_t i = 1, n = std::min(doc.GetOCGCount(), 1000); i <= n; ++i) {
      doc.GetViewUsage(doc.GetOCG(i));
      doc.GetPrintUsage(doc.GetOCG(i));
    }
    doc.GetViewOCGStates();
    doc.GetPrintOCGStates();
    doc.SetInfoText("Title", doc.GetInfoText("Title") + u"!");
    if (doc.XMP) doc.XMP->SavePacket();
  }
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(bytes);
  if (api.OpenDocumentStream(in, u"") != 1) return 0;
  for (int32_t item = 0; item <= 9; ++item) api.GetDocInfoItem(item);
  return 0;
}
