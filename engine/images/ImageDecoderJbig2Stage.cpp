// SPDX-License-Identifier: Apache-2.0
// The JBIG2 stage of the image decoder: the JBIG2 decoder gives page 1 of
// the stream (with the JBIG2Globals stream's segments before it), one byte
// per pixel with 1 for black; the stage turns it into one-bit samples in
// the image's sense (0 for black) and the raw sample stage makes the picture
// with the image's Decode array, colour space or stencil, as for any other
// one-bit image. The picture takes the size that the JBIG2 data declares.
// The image's Width x Height sizes the decode's budget and bounds the page
// (a JBIG2 page larger than the picture is cut to it); data that asks for
// more fails the image. An image without one of them gets the smallest
// budget, whatever size its JBIG2 page declares.
#include <algorithm>

#include "core/Objects.h"
#include "images/ImageDecoder.h"
#include "images/Jbig2Decoder.h"

namespace {

TJBIG2ByteArray GlobalsOf(TPDFImageDecoder& d, TPDFIndRef* ref) {
  if (!ref) return {};
  auto* stream = PDFObjectAs<TPDFStream>(d.ResolveObject(ref));
  if (!stream) return {};
  const std::string bytes = stream->GetDecodedData();
  return TJBIG2ByteArray(bytes.begin(), bytes.end());
}

// Packed rows of one-bit samples, 1 for white; false when nothing decoded.
bool DecodeSamples(TPDFImageDecoder& d, TJBIG2ByteArray data, TPDFIndRef* globalsRef, std::string& samples) {
  TJBIG2Decoder jbig2;
  jbig2.ShownWidth = std::max(d.Width, 0);
  jbig2.ShownHeight = std::max(d.Height, 0);
  jbig2.PageSizesBudget = false;
  const TJBIG2ByteArray globals = GlobalsOf(d, globalsRef);
  if (!jbig2.Decode(data, globals)) {
    if (!jbig2.Error.empty()) d.Failed = true;
    return false;
  }
  TJBIG2ByteArray().swap(data);
  const size_t rowBytes = (size_t(jbig2.Width) + 7) / 8;
  samples.assign(rowBytes * size_t(jbig2.Height), '\0');
  TJBIG2ByteArray row;
  for (int32_t y = 0; y < jbig2.Height; ++y) {
    jbig2.GetRow(y, row);
    auto* out = reinterpret_cast<uint8_t*>(samples.data()) + size_t(y) * rowBytes;
    for (int32_t x = 0; x < jbig2.Width; ++x)
      if (!row[size_t(x)]) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
  }
  d.Width = jbig2.Width;
  d.Height = jbig2.Height;
  d.BitsPerComponent = 1;
  // A picture without a colour space (not a stencil) is shown as grey.
  if (d.ColorSpace.empty() && d.MaskKind != 1) d.ColorSpace = "DeviceGray";
  return true;
}

}  // namespace

void TPDFImageDecoder::DecodeJBIG2ToBitmap(TPDFIndRef* globals) {
  BitmapReady = false;
  std::string samples;
  const std::string_view input = RawInput();
  const bool decoded = DecodeSamples(*this, TJBIG2ByteArray(input.begin(), input.end()), globals, samples);
  ReleaseRawInput();
  if (!decoded) return;
  Data.swap(samples);
  std::string().swap(samples);
  DecodeRawToBitmap();
}

void TPDFImageDecoder::DecodeJBIG2ToImage(TPDFIndRef* globals) {
  std::string samples;
  TJBIG2ByteArray data;
  data.swap(RawSamples);
  if (!DecodeSamples(*this, std::move(data), globals, samples)) return;
  RawSamples.assign(samples.begin(), samples.end());
  DecodeRawToImage();
}
