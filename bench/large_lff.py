#!/usr/bin/env python3
# Writes large.lff into the current folder: a single-line font of about 1.5 MB and 12,000 glyphs,
# as the large fonts are written: glyphs of two to five strokes each, corners with one or two
# decimals, an arc (bulge) now and then, a reference to another glyph now and then.
import random
random.seed(7)
def num():
    v = random.randint(0, 900) / 100
    return f"{v:g}" if random.random() < 0.7 else f"{int(v)}."
with open("large.lff", "w", newline="\n") as f:
    f.write("# Format:            LibreCAD Font 1\n# LetterSpacing:     3\n# WordSpacing:       6.75\n\n")
    codes = list(range(0x21, 0x7F)) + list(range(0xA1, 0x2FFF)) + list(range(0x4E00, 0x4E00 + 800))
    for code in codes[:12000]:
        f.write(f"[{code:04X}] x\n")
        if code > 0x100 and random.random() < 0.1:
            f.write("C0041\n")
        for _ in range(random.randint(2, 5)):
            corners = []
            for k in range(random.randint(2, 6)):
                corner = f"{num()},{num()}"
                if k > 0 and random.random() < 0.15:
                    corner += f",A{random.choice(['0.4142', '1.', '-0.2679'])}"
                corners.append(corner)
            f.write(";".join(corners) + "\n")
        f.write("\n")
