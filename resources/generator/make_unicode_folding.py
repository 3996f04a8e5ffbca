#!/usr/bin/python3
# SPDX-License-Identifier: Apache-2.0
"""Build-time maker of the folding table of text search.

For every code point it works out what search compares it as: its full
decomposition (canonical and compatibility, as NFKD gives it) and its full
case folding (CaseFolding.txt, statuses C and F), applied in turn until
nothing changes, so that characters NFKC with case folding calls equal fold
alike ("\uFB01" -> "fi", "\u00DF" -> "ss", "\uFF21" -> "a", "\u00C9" -> "e"
and a combining acute). Left as they are: Hangul syllables (both sides of a
search hold them composed) and the spacing clones of accents ("\u00B4",
"\u02DC", whose decomposition is a space and a mark). Default ignorable
characters (zero-width spaces and joiners, variation selectors; not the
Hangul fillers, which are letters) fold to nothing.

Beside the folding each code point gets the classes search needs: letter
(L*, and private use, where fonts without a Unicode map put their glyphs),
digit (N*), mark (M*), accent (a non-spacing mark attached to its base:
combining class not 0, and not a virama, which is part of a letter), and
ignorable.

The output is a C++ source defining FoldCharacter (resources/UnicodeFolding.h)
over a two-stage table: blocks of 128 code points, equal blocks stored once.

make_unicode_folding.py UnicodeData.txt CaseFolding.txt DerivedCoreProperties.txt OUT.cpp
The three files come from the Debian package unicode-data.
"""
import sys

LAST = 0x10FFFF
BLOCK = 128

LETTER, DIGIT, MARK, ACCENT, IGNORABLE = 1, 2, 4, 8, 16


def read_fields(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [x.strip() for x in line.split(";")]


def code_range(text):
    if ".." in text:
        a, b = text.split("..")
        return range(int(a, 16), int(b, 16) + 1)
    return range(int(text, 16), int(text, 16) + 1)


def main():
    unicode_data, case_folding, core_properties, out_path = sys.argv[1:5]
    classes = [0] * (LAST + 1)
    decomposition = {}
    first = None
    for f in read_fields(unicode_data):
        cp, name, category, ccc, decomp = int(f[0], 16), f[1], f[2], int(f[3]), f[5]
        value = 0
        if category.startswith("L") or category == "Co":
            value = LETTER
        elif category.startswith("N"):
            value = DIGIT
        elif category.startswith("M"):
            value = MARK
            if category == "Mn" and ccc != 0 and ccc != 9:
                value |= ACCENT
        if name.endswith(", First>"):
            first = cp
            continue
        span = range(first, cp + 1) if name.endswith(", Last>") else range(cp, cp + 1)
        first = None
        for c in span:
            classes[c] = value
        if decomp:
            parts = decomp.split()
            if parts[0].startswith("<"):
                parts = parts[1:]
            decomposition[cp] = [int(x, 16) for x in parts]
    for f in read_fields(core_properties):
        if f[1] == "Default_Ignorable_Code_Point":
            for c in code_range(f[0]):
                # The Hangul fillers are letters that text holds on their own.
                if not classes[c] & LETTER:
                    classes[c] |= IGNORABLE

    folding = {}
    for f in read_fields(case_folding):
        if f[1] in ("C", "F"):
            folding[int(f[0], 16)] = [int(x, 16) for x in f[2].split()]

    def spacing_accent(seq):
        return len(seq) > 1 and seq[0] == 0x20 and all(classes[c] & MARK for c in seq[1:])

    def step(seq):
        out = []
        for c in seq:
            if classes[c] & IGNORABLE:
                continue
            d = decomposition.get(c)
            if d is not None and not spacing_accent(d):
                out.extend(d)
            elif c in folding:
                out.extend(folding[c])
            else:
                out.append(c)
        return out

    mapped = {}
    for c in set(decomposition) | set(folding) | {c for c in range(LAST + 1) if classes[c] & IGNORABLE}:
        seq = [c]
        for _ in range(10):
            nxt = step(seq)
            if nxt == seq:
                break
            seq = nxt
        else:
            sys.exit(f"the folding of U+{c:04X} does not settle")
        if seq != [c]:
            if len(seq) > 255:
                sys.exit(f"the folding of U+{c:04X} is too long")
            mapped[c] = seq

    # Records: (offset, length, classes); record 0 is a character that stays
    # itself with no class.
    pool = []
    pool_at = {}
    records = [(0, 0, 0)]
    record_at = {(0, 0, 0): 0}

    def record_of(c):
        seq = mapped.get(c)
        offset, length = 0, 0
        if seq is not None:
            key = tuple(seq)
            if key not in pool_at:
                pool_at[key] = len(pool)
                pool.extend(seq)
            offset, length = pool_at[key], len(seq)
        rec = (offset, length, classes[c] | (0x80 if seq is not None else 0))
        if rec not in record_at:
            record_at[rec] = len(records)
            records.append(rec)
        return record_at[rec]

    blocks = []
    block_at = {}
    block_of = []
    for start in range(0, LAST + 1, BLOCK):
        block = tuple(record_of(c) for c in range(start, start + BLOCK))
        if block not in block_at:
            block_at[block] = len(blocks)
            blocks.append(block)
        block_of.append(block_at[block])
    if len(records) > 0xFFFF or len(blocks) > 0xFFFF:
        sys.exit("the folding table outgrew its 16-bit indexes")

    def rows(values, per_line=16):
        values = list(values)
        return ",\n".join("    " + ", ".join(values[i:i + per_line]) for i in range(0, len(values), per_line))

    with open(out_path, "w", encoding="ascii") as out:
        out.write("// Generated by resources/generator/make_unicode_folding.py from the Unicode\n"
                  "// character database (Debian package unicode-data). Do not edit.\n"
                  "#include \"resources/UnicodeFolding.h\"\n\n#include <cstddef>\n\n"
                  "namespace {\n\n"
                  "struct TFoldRecord {\n  uint32_t Offset;\n  uint8_t Length;\n  uint8_t Classes;  // 0x80: folds to Offset/Length\n};\n\n")
        out.write(f"constexpr char32_t kFoldedText[{max(len(pool), 1)}] = {{\n")
        out.write(rows((f"0x{c:X}" for c in pool) if pool else ["0"]) + "};\n\n")
        out.write(f"constexpr TFoldRecord kFoldRecords[{len(records)}] = {{\n")
        out.write(rows((f"{{{o}, {n}, {k}}}" for o, n, k in records), 8) + "};\n\n")
        out.write(f"constexpr uint16_t kRecordOfCode[{len(blocks) * BLOCK}] = {{\n")
        out.write(rows((str(r) for b in blocks for r in b), 32) + "};\n\n")
        out.write(f"constexpr uint16_t kBlockOfCode[{len(block_of)}] = {{\n")
        out.write(rows((str(b) for b in block_of), 32) + "};\n\n")
        out.write("}  // namespace\n\n"
                  "TCharFolding FoldCharacter(char32_t c) {\n"
                  f"  if (c > 0x{LAST:X}) return {{nullptr, 0, 0}};\n"
                  f"  const TFoldRecord& r = kFoldRecords[kRecordOfCode[std::size_t(kBlockOfCode[c / {BLOCK}]) * {BLOCK} + c % {BLOCK}]];\n"
                  "  if (!(r.Classes & 0x80)) return {nullptr, 0, r.Classes};\n"
                  "  return {kFoldedText + r.Offset, r.Length, uint8_t(r.Classes & 0x7F)};\n"
                  "}\n")


if __name__ == "__main__":
    main()
