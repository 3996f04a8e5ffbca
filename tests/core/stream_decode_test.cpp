// SPDX-License-Identifier: Apache-2.0
// The Filter chain of stream objects.
#include <gtest/gtest.h>

#include <string>

#include "core/ByteFilters.h"
#include "core/Flate.h"
#include "core/Objects.h"

namespace {

// Fixture that builds streams in one store from dictionary text and raw bytes. All streams of a
// test share that store and its OnResolveIndirect.
class StreamDecode : public ::testing::Test {
 protected:
  TPDFStream* Stream(const std::string& dict, const std::string& data) {
    TPDFDictionary* d = PDFObjectAs<TPDFDictionary>(store.ParseObject(dict));
    EXPECT_NE(d, nullptr) << dict;
    return store.NewStreamWith(data, d);
  }
  TPDFStructure store;
};

TEST_F(StreamDecode, FilterChains) {
  const std::string text = "BT /F1 12 Tf (Hello) Tj ET";
  // The compressed form of text, reused by every Flate case in the table.
  const std::string z = CompressString(text);
  // Each case gives the dictionary, the raw data, the expected output and the expected result. The
  // rows cover abbreviated names, arrays applied in order, pass-through filters, odd and spaced
  // hex digits, and data after the hex end marker. They also show that a missing end marker is
  // reported while its bytes are still returned.
  struct Case {
    std::string dict, data, out;
    bool ok;
  } cases[] = {
      {"<< >>", "raw", "raw", true},
      {"<< /Filter /FlateDecode >>", z, text, true},
      {"<< /Filter /Fl >>", z, text, true},
      {"<< /Filter [/ASCII85Decode /FlateDecode] >>", EncodeASCII85(z), text, true},
      {"<< /Filter /A85 >>", "87cURD]i,\"Ebo7~>", "Hello World", true},
      {"<< /Filter /ASCIIHexDecode >>", "48 65 6c6C 6>", "He\x6c\x6c\x60", true},
      {"<< /Filter /ASCIIHexDecode >>", "4142>4344", "AB", true},  // nothing after the end marker
      {"<< /Filter /ASCIIHexDecode >>", "4142", "AB", false},
      {"<< /Filter [/RunLengthDecode] >>", std::string("\x02\x41\x42\x43\xFE\x44\x80", 7), "ABCDDD", true},
      {"<< /Filter /RL >>", std::string("\x00\x41", 2), "A", true},
      {"<< /Filter /DCTDecode >>", "\xFF\xD8jpeg", "\xFF\xD8jpeg", true},
      {"<< /Filter [/Crypt /FlateDecode] >>", z, text, true},
      {"<< /Filter [/Bogus 12 /FlateDecode] >>", z, text, true},  // non-names are skipped
      {"<< /Filter /FlateDecode >>", "", "", true},
      {"<< /Filter /FlateDecode >>", z.substr(0, z.size() - 6), text.substr(0, 0), false},
      {"<< /Filter /FlateDecode >>", "not zlib", "", false},
      {"<< /Filter /LZWDecode >>", std::string("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9), "-----A---B", true},
  };
  for (const Case& c : cases) {
    // out starts non-empty, so each check also shows that Decode replaces the output rather than
    // appending to it.
    std::string out = "old";
    TPDFStream* s = Stream(c.dict, c.data);
    bool ok = s->Decode(out);
    // The truncated case is recognised by its length, six bytes short of z.
    if (c.dict == "<< /Filter /FlateDecode >>" && c.data.size() + 6 == z.size()) {
      // A cut stream: what inflated before the cut.
      EXPECT_FALSE(ok);
      // Only a prefix of text is required, of whatever length inflated before the cut.
      EXPECT_EQ(out, text.substr(0, out.size()));
      continue;
    }
    EXPECT_EQ(ok, c.ok) << c.dict;
    EXPECT_EQ(out, c.out) << c.dict;
    // The stream also keeps the decoded bytes, and they must equal what Decode returned.
    EXPECT_EQ(s->GetDecodedData(), c.out) << c.dict;
  }
}

TEST_F(StreamDecode, PredictorParametersUnderDecodeParmsOrDP) {
  // Two rows of five columns, each led by PNG tag 2 (Up). Row 1 has no previous row, so it decodes
  // to 1 2 3 4 5. Row 2 adds 1 to each byte above it, giving 2 3 4 5 6.
  const std::string rows("\x02\x01\x02\x03\x04\x05" "\x02\x01\x01\x01\x01\x01", 12);
  const std::string expect("\x01\x02\x03\x04\x05\x02\x03\x04\x05\x06", 10);
  // The three dictionaries spell the same parameters differently. The third gives Columns as 5.2
  // and must still decode as five columns.
  for (const char* dict : {"<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 5 >> >>",
                           "<< /Filter /FlateDecode /DP << /Predictor 12 /Columns 5 >> >>",
                           "<< /Filter [/FlateDecode] /DecodeParms [<< /Predictor 12 /Columns 5.2 >>] >>"}) {
    std::string out;
    EXPECT_TRUE(Stream(dict, CompressString(rows))->Decode(out)) << dict;
    EXPECT_EQ(out, expect) << dict;
  }
  // Parameters go with their own filter in a chain; null stands for none.
  std::string out;
  // TIFF predictor 2 with three colours and two columns. The second pixel is added to the first:
  // 0x01+0x10 gives 0x11, 0x02+0x20 gives 0x22, 0x03+0x30 gives 0x33.
  const std::string hex = "<< /Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [null << /Predictor 2 /Colors 3 /Columns 2 >>] >>";
  std::string tiff("\x01\x02\x03\x10\x20\x30", 6);
  std::string hexData;
  // Upper-case hex digits of the compressed bytes, two per byte, for the ASCIIHexDecode stage.
  for (unsigned char c : CompressString(tiff)) {
    const char* digits = "0123456789ABCDEF";
    hexData += digits[c >> 4];
    hexData += digits[c & 15];
  }
  // The ">" end marker lets the hex stage succeed before Flate runs.
  EXPECT_TRUE(Stream(hex, hexData + ">")->Decode(out));
  EXPECT_EQ(out, std::string("\x01\x02\x03\x10\x20\x30", 6).substr(0, 3) + std::string("\x11\x22\x33", 3));
  // Columns 0 is damage: the rows come back as inflated, reported.
  EXPECT_FALSE(Stream("<< /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 0 >> >>",
                      CompressString(rows))->Decode(out));
  EXPECT_EQ(out, rows);
}

TEST_F(StreamDecode, ReferencesInFilterAreResolved) {
  const std::string text = "q 1 0 0 1 0 0 cm Q";
  // The resolver hands object 7 the FlateDecode name and object 8 the parameter dictionary; every
  // other number resolves to nullptr.
  TPDFObject* flate = store.NewName("FlateDecode");
  TPDFObject* parms = store.ParseObject("<< /Predictor 1 >>");
  store.OnResolveIndirect = [&](TPDFIndRef*, int32_t number, int32_t, TPDFObject*& result) {
    result = number == 7 ? flate : number == 8 ? parms : nullptr;
  };
  std::string out;
  EXPECT_TRUE(Stream("<< /Filter 7 0 R /DecodeParms 8 0 R >>", CompressString(text))->Decode(out));
  EXPECT_EQ(out, text);
  EXPECT_TRUE(Stream("<< /Filter [7 0 R] >>", CompressString(text))->Decode(out));
  EXPECT_EQ(out, text);
  // A caller's resolver takes precedence for Filter.
  TPDFObject* a85 = store.NewName("ASCII85Decode");
  // The second argument to Decode maps the Filter object itself. Here 7 0 R reads as
  // ASCII85Decode, not as the FlateDecode that OnResolveIndirect would give.
  auto resolver = [&](TPDFObject*) { return a85; };
  EXPECT_TRUE(Stream("<< /Filter 7 0 R >>", "87cURD]i,\"Ebo7~>")->Decode(out, resolver));
  EXPECT_EQ(out, "Hello World");
}

}  // namespace
