// SPDX-License-Identifier: Apache-2.0
#include "tests/images/ImageTestPdf.h"

#include "api/Kestrel.h"
#include "core/ByteFilters.h"
#include "core/Flate.h"
#include "platform/Bitmap.h"
#include "platform/Stream.h"
#include "tests/common/ImageCompare.h"
#include "tests/common/TestPdfWriter.h"

TTestImage GradientImage(int width, int height, int components, int bits, int maxValue) {
  TTestImage image;
  image.Width = width;
  image.Height = height;
  image.Bits = bits;
  image.Components = components;
  // A negative maxValue, such as the default -1, means the full range of the bit depth: 255 for 8
  // bits, 15 for 4 bits, 65535 for 16 bits.
  const int max = maxValue >= 0 ? maxValue : (1 << bits) - 1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c) {
        int v;
        if (bits == 1) {
          // One-bit samples form a checkerboard of 4 x 4 blocks, shifted by one per component so
          // that neighbouring components are inverted; for example x = 5, y = 2, c = 0 gives (1 +
          // 0 + 0) & 1 = 1.
          v = ((x / 4) + (y / 4) + c) & 1;
        } else {
          // Components cycle through four ramps: across, down, diagonal, and reversed across at
          // half height; component 4 repeats component 0's ramp.
          switch (c % 4) {
            // For example, with width 40 and max 255, x = 39 gives 255 and x = 20 gives 20 * 255 /
            // 39 = 130.
            case 0: v = x * max / (width - 1); break;
            case 1: v = y * max / (height - 1); break;
            case 2: v = (x + y) * max / (width + height - 2); break;
            default: v = (width - 1 - x) * max / (width - 1) / 2; break;
          }
        }
        // Samples go in row by row with the components of a pixel together, the layout that
        // PackSamples reads back.
        image.Samples.push_back(v);
      }
  return image;
}

TTestImage Pixels(int width, int height, int components, int bits, std::vector<int> samples) {
  TTestImage image;
  image.Width = width;
  image.Height = height;
  image.Components = components;
  image.Bits = bits;
  image.Samples = std::move(samples);
  return image;
}

// Each row starts on a fresh byte. 16-bit samples become two bytes, 8-bit samples one byte, and
// smaller depths are packed into bytes.
std::string PackSamples(const TTestImage& image) {
  std::string out;
  const size_t perRow = size_t(image.Width) * image.Components;
  for (int y = 0; y < image.Height; ++y) {
    const int* row = image.Samples.data() + size_t(y) * perRow;
    if (image.Bits == 16) {
      for (size_t i = 0; i < perRow; ++i) {
        // The high byte goes first, so 0x1234 becomes 0x12 then 0x34.
        out += char(row[i] >> 8);
        out += char(row[i] & 255);
      }
      continue;
    }
    if (image.Bits == 8) {
      for (size_t i = 0; i < perRow; ++i) out += char(row[i]);
      continue;
    }
    uint32_t acc = 0;
    int filled = 0;
    for (size_t i = 0; i < perRow; ++i) {
      // Each sample is masked to its depth before it is shifted in, so any higher bits are
      // dropped. With 4 bits, 0xA then 0x5 gives the byte 0xA5.
      acc = (acc << image.Bits) | uint32_t(row[i] & ((1 << image.Bits) - 1));
      filled += image.Bits;
      // For 1, 2 and 4 bits the accumulator reaches exactly 8 bits at each byte boundary.
      if (filled == 8) {
        out += char(acc);
        acc = 0;
        filled = 0;
      }
    }
    // A partial byte at a row's end is left-aligned and padded with zero bits, so the one-bit
    // samples 1, 0, 1 give 0b101 << 5 = 0xA0.
    if (filled) out += char(acc << (8 - filled));
  }
  return out;
}

namespace {

// LZW data of literal codes only (valid for any decoder): nine-bit codes,
// a clear code before the table would widen them.
std::string EncodeLZWLiterals(const std::string& data) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  // Codes are written most significant bit first. Only the low `bits` bits of acc are still
  // pending; bits already written are masked away by & 255.
  auto put = [&](uint32_t code) {
    acc = (acc << 9) | code;
    bits += 9;
    while (bits >= 8) {
      out += char((acc >> (bits - 8)) & 255);
      bits -= 8;
    }
  };
  // Code 256 is the clear code and 257 ends the data. The table starts at 258 and gains at most
  // one entry per code, so 250 literals leave it near 507, below 511.
  put(256);
  int sinceClear = 0;
  for (unsigned char c : data) {
    if (sinceClear == 250) {
      put(256);
      sinceClear = 0;
    }
    put(c);
    ++sinceClear;
  }
  put(257);
  // Leftover bits are padded with zeros on the right to fill the last byte.
  if (bits) out += char((acc << (8 - bits)) & 255);
  return out;
}

// Each run of up to 128 literal bytes gets a length byte of n - 1 (0 to 127), and 128 marks the
// end. For example, 300 bytes become 127 + 128 bytes, 127 + 128 bytes, 43 + 44 bytes, then 128.
std::string EncodeRunLengthLiterals(const std::string& data) {
  std::string out;
  for (size_t i = 0; i < data.size(); i += 128) {
    const size_t n = std::min<size_t>(128, data.size() - i);
    out += char(n - 1);
    out.append(data, i, n);
  }
  out += char(128);
  return out;
}

// Digits are uppercase with a newline after every 32 bytes (64 digits). The '>' is the end marker,
// so empty input gives just ">".
std::string EncodeHex(const std::string& data) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < data.size(); ++i) {
    out += digits[(unsigned char)data[i] >> 4];
    out += digits[(unsigned char)data[i] & 15];
    if (i % 32 == 31) out += '\n';
  }
  return out + ">";
}

}  // namespace

// The filter text must match a dictionary form exactly; any other text, including "", returns the
// data unchanged.
std::string EncodeForFilter(const std::string& data, const std::string& filter) {
  if (filter == "/FlateDecode") return CompressString(data);
  if (filter == "/LZWDecode") return EncodeLZWLiterals(data);
  if (filter == "/RunLengthDecode") return EncodeRunLengthLiterals(data);
  if (filter == "/ASCIIHexDecode") return EncodeHex(data);
  if (filter == "/ASCII85Decode") return EncodeASCII85(data);
  // Decoders apply the array left to right, so the Flate data is compressed first and then wrapped
  // in ASCII85.
  if (filter == "[ /ASCII85Decode /FlateDecode ]") return EncodeASCII85(CompressString(data));
  return data;
}

// Objects 1 to 5 are fixed: catalog, pages, page, content stream and image. The image dictionary
// gets the filter and dictionaryExtra verbatim, and its /Length is the size of the encoded data.
std::string ImagePagePDF(const TTestImage& image, const std::string& filter,
                         const std::string& dictionaryExtra, const std::vector<std::string>& moreObjects,
                         const std::string& content) {
  const std::string w = std::to_string(image.Width), h = std::to_string(image.Height);
  // The cm matrix scales the unit square to the image size and moves it to (10, 10). A 40 x 30
  // image therefore fills its own area on a 60 x 50 page.
  const std::string draw = content.empty() ? "q " + w + " 0 0 " + h + " 10 10 cm /Im0 Do Q" : content;
  const std::string data = EncodeForFilter(PackSamples(image), filter);
  std::vector<std::string> objs = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(image.Width + 20) + " " +
          std::to_string(image.Height + 20) + "] /Contents 4 0 R /Resources << /XObject << /Im0 5 0 R >> >> >>",
      "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream",
      "<< /Type /XObject /Subtype /Image /Width " + w + " /Height " + h + " /BitsPerComponent " +
          std::to_string(image.Bits) + (filter.empty() ? "" : " /Filter " + filter) + " " +
          dictionaryExtra + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
          "\nendstream"};
  objs.insert(objs.end(), moreObjects.begin(), moreObjects.end());
  return AssembleTestPDF(objs);
}

// Each byte of the password becomes one UTF-16 unit. The API reports success as 1. error is only
// written after a successful render, so earlier failures leave it as it was.
bool RenderPDFBytes(const std::string& pdf, double dpi, TRGBImage& image, std::string* error,
                    const std::string& password) {
  TOrvantaPDFLibrary1111 api;
  TMemoryStream in(pdf);
  if (api.OpenDocumentStream(in, std::u16string(password.begin(), password.end())) != 1) return false;
  TMemoryStream out;
  if (api.RenderPageToImageStream(1, 0, dpi, out) != 1) return false;
  if (error) *error = api.RenderErrorText;
  TBitmap bitmap;
  // The stream is rewound because writing left its position at the end, where loading would find
  // nothing.
  out.SetPosition(0);
  if (!bitmap.LoadFromStream(out)) return false;
  image = RGBImageFromBitmap(bitmap);
  return true;
}
