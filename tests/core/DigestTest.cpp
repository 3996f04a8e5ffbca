// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>

#include "core/Digests.h"
#include "platform/Stream.h"

namespace {

// Hex writes each byte as two lowercase digits, high half first; 0x90 becomes "90".
template <size_t N>
std::string Hex(const std::array<uint8_t, N>& d) {
  static const char k[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : d) s += {k[b >> 4], k[b & 15]};
  return s;
}

TEST(MD5, Rfc1321Suite) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(MD5DigestToHex(MD5OfText(text)), want) << text;
}

// Lengths 55, 56, 63, 64 and 65 sit around the 64-byte block edge, where padding needs one final
// block or two.
TEST(MD5, PaddingBoundariesAndChunkedUpdates) {
  const std::pair<size_t, const char*> cases[] = {
      {55, "ef1772b6dff9a122358552954ad0df65"},  {56, "3b0c8ac703f828b04c6c197006d17218"},
      {63, "b06521f39153d618550606be297466d5"},  {64, "014842d480b571495a4a0363793f7367"},
      {65, "c743a45e0d2e6a95cb859adae0248435"},  {128, "e510683b3f5ffe4093d021808bc6ff70"},
      {1000, "cabe45dcc9ae5b66ba86600cca6b8ba8"},
  };
  for (const auto& [n, want] : cases) {
    const std::string data(n, 'a');
    EXPECT_EQ(MD5DigestToHex(MD5OfBuffer(data)), want) << n;
    // The same bytes fed in uneven pieces.
    TMD5Context ctx;
    MD5Init(ctx);
    // Piece sizes run 1, 4, 13, 40, 51, 14 and so on (step*3 % 70 + 1), so pieces cross block
    // edges at many offsets; std::min trims the last piece to what is left.
    for (size_t pos = 0, step = 1; pos < n; pos += step, step = step * 3 % 70 + 1)
      MD5Update(ctx, data.data() + pos, std::min(step, n - pos));
    EXPECT_EQ(MD5DigestToHex(MD5Final(ctx)), want) << n;
    // MD5Final zeroes the context state after producing the digest.
    EXPECT_EQ(ctx.State[0], 0u);  // the context is wiped
  }
  // One million 'a' bytes, fed 1000 at a time.
  TMD5Context big;
  MD5Init(big);
  const std::string chunk(1000, 'a');
  for (int i = 0; i < 1000; ++i) MD5Update(big, chunk.data(), chunk.size());
  EXPECT_EQ(MD5DigestToHex(MD5Final(big)), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(MD5, StreamAndBytes) {
  TMemoryStream stream(std::string("abc"));
  // The seek to offset 2 does not change the result, which equals the digest of all of "abc".
  stream.Seek(2, TSeekOrigin::soBeginning);
  const std::string digest = MD5OfMemoryStream(stream);
  // MD5OfMemoryStream returns the 16 raw digest bytes, not hex.
  ASSERT_EQ(digest.size(), 16u);
  EXPECT_EQ(digest, MD5DigestToBytes(MD5OfText("abc")));
  EXPECT_EQ(static_cast<unsigned char>(digest[0]), 0x90);
}

TEST(SHA2, Fips180Vectors) {
  std::array<uint8_t, 32> d256;
  std::array<uint8_t, 48> d384;
  std::array<uint8_t, 64> d512;
  // With the empty text and index -1, the digest is the one for empty input.
  SHA256OfBytes("", -1, d256);
  EXPECT_EQ(Hex(d256), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  SHA384OfBytes("", -1, d384);
  EXPECT_EQ(Hex(d384),
            "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b");
  SHA512OfBytes("", -1, d512);
  EXPECT_EQ(Hex(d512),
            "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f"
            "63b931bd47417a81a538327af927da3e");
  // The second argument is the highest index, not a length: 2 covers the bytes at 0, 1 and 2 of
  // "abc".
  SHA256OfBytes("abc", 2, d256);
  EXPECT_EQ(Hex(d256), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The 56-character text ends at index 55.
  SHA256OfBytes("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 55, d256);
  EXPECT_EQ(Hex(d256), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  SHA384OfBytes("abc", 2, d384);
  EXPECT_EQ(Hex(d384),
            "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7");
  SHA512OfBytes("abc", 2, d512);
  EXPECT_EQ(Hex(d512),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
            "454d4423643ce80e2a9ac94fa54ca49f");
  // Only bytes up to the highest index count, and an index past the end is clipped.
  SHA256OfBytes("abcXYZ", 2, d256);
  EXPECT_EQ(Hex(d256), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Index 99 is clipped to the last byte, index 2.
  SHA256OfBytes("abc", 99, d256);
  EXPECT_EQ(Hex(d256), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
