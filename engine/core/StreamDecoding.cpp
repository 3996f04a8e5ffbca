// SPDX-License-Identifier: Apache-2.0
// The stream decoding chain: a stream's Filter entry applied in order with the
// matching DecodeParms.
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteFilters.h"
#include "core/Flate.h"
#include "core/Objects.h"

namespace {

// More filters than this on one stream is not a real file; the rest are left.
constexpr size_t kMaxFilters = 32;

TPDFObject* ResolveWith(TPDFObject* obj, const TPDFStream::TLookupObject& resolver) {
  if (PDFObjectAs<TPDFIndRef>(obj) == nullptr) return obj;
  return resolver ? resolver(obj) : PDFObjectAs<TPDFIndRef>(obj)->Resolve();
}

// A parameter read as a number and rounded; a missing or non-numeric value
// gives the default.
int32_t IntegerParm(const TPDFDictionary* parms, std::string_view name, int32_t fallback) {
  return PDFIntegerEntry(parms, name, fallback);
}

TPDFFlateParms ReadPredictorParms(const TPDFDictionary* parms) {
  TPDFFlateParms p;
  p.Colors = IntegerParm(parms, "Colors", 1);
  p.BitsPerComponent = IntegerParm(parms, "BitsPerComponent", 8);
  p.Columns = IntegerParm(parms, "Columns", 1);
  p.Predictor = IntegerParm(parms, "Predictor", 1);
  return p;
}

}  // namespace

bool TPDFStream::Decode(std::string& out, const TLookupObject& resolver) const {
  if (Dictionary == nullptr) {
    out = RawData();
    return true;
  }

  std::vector<std::string_view> filters;
  TPDFObject* filter = ResolveWith(Dictionary->GetValue("Filter", false), resolver);
  if (const TPDFName* name = PDFObjectAs<TPDFName>(filter)) {
    filters.push_back(name->GetValue());
  } else if (const TPDFArray* list = PDFObjectAs<TPDFArray>(filter)) {
    for (int32_t i = 0; i < list->GetCount(); ++i)
      if (const TPDFName* item = PDFObjectAs<TPDFName>(ResolveWith(list->GetItem(i), resolver)))
        filters.push_back(item->GetValue());
  }
  if (filters.empty()) {
    out = RawData();
    return true;
  }
  bool ok = true;
  if (filters.size() > kMaxFilters) {
    filters.resize(kMaxFilters);
    ok = false;
  }

  TPDFObject* parmsObj = Dictionary->GetValue("DecodeParms", true);
  if (parmsObj == nullptr) parmsObj = Dictionary->GetValue("DP", true);
  std::vector<const TPDFDictionary*> parms(filters.size(), nullptr);
  if (const TPDFDictionary* one = PDFObjectAs<TPDFDictionary>(parmsObj)) {
    parms[0] = one;
  } else if (const TPDFArray* list = PDFObjectAs<TPDFArray>(parmsObj)) {
    for (size_t k = 0; k < filters.size() && k < size_t(list->GetCount()); ++k)
      parms[k] = ResolvedAs<TPDFDictionary>(list->GetItem(int32_t(k)));
  }

  // The first filter reads the raw bytes where they lie and each later one
  // the output of the one before: only decoded bytes are ever written.
  std::string_view in = RawData();
  bool decoded = false;
  // The first filter writes into the caller's string, in the room it reserved.
  std::string next;
  next.swap(out);
  // Empty data stays empty through every filter.
  for (size_t k = 0; k < filters.size() && !in.empty(); ++k) {
    const std::string_view f = filters[k];
    next.clear();
    bool step = true;
    if (f == "FlateDecode" || f == "Fl") {
      const TPDFFlateParms p = ReadPredictorParms(parms[k]);
      if (parms[k] == nullptr || p.Predictor <= 1)
        step = DecompressBuffer(in.data(), in.size(), next);
      else
        step = DecodeFlatePredictor(in, p, next);
    } else if (f == "RunLengthDecode" || f == "RL") {
      step = DecodeRunLength(in, next);
    } else if (f == "ASCII85Decode" || f == "A85") {
      step = DecodeASCII85(in, next);
    } else if (f == "ASCIIHexDecode") {
      // The data ends at its end marker ">"; what follows it is not data.
      const size_t end = in.find('>');
      std::string text = "<";
      text.append(in.substr(0, end));
      text += '>';
      next = HexStringToBytes(text);
      step = end != std::string::npos;
    } else if (f == "LZWDecode") {
      TPDFLZWDecompressor lzw;
      lzw.EarlyChangeOn = IntegerParm(parms[k], "EarlyChange", 1) == 1;
      step = lzw.DecodeWithParms(in, ReadPredictorParms(parms[k]), next);
    } else {
      continue;  // image filters, Crypt and unknown names pass the data on
    }
    ok = ok && step;
    out.swap(next);
    in = out;
    decoded = true;
  }
  if (!decoded) out = RawData();
  return ok;
}

std::string TPDFStream::GetDecodedData() const {
  std::string out;
  Decode(out);
  return out;
}
