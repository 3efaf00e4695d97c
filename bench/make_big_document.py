#!/usr/bin/env python3
"""Writes the same long text twice: as a Quillory document (print controls for bold and italic,
lines wrapped at 65 columns, a blank line between paragraphs) and as Markdown for pandoc.

usage: make_big_document.py MEGABYTES OUT.txt OUT.md
"""
import random
import sys

WORDS = ("the of and to in is was that for on with as by at from this which be are or an "
         "report quarter sales margin office letter paper printer typewriter column page "
         "northwind customer invoice delivery budget figure summary review draft meeting "
         "résumé naïve café Zürich société").split()


def paragraph(rng):
    """One paragraph as (document lines, Markdown lines)."""
    doc_lines, md_lines = [], []
    doc, md, width = [], [], 0
    for _ in range(rng.randint(40, 90)):
        word = rng.choice(WORDS)
        style = rng.random()
        if style < 0.05:
            d, m = "\x02" + word + "\x02", "**" + word + "**"
        elif style < 0.08:
            d, m = "\x19" + word + "\x19", "*" + word + "*"
        else:
            d, m = word, word
        if doc and width + 1 + len(word) > 65:
            doc_lines.append(" ".join(doc))
            md_lines.append(" ".join(md))
            doc, md, width = [], [], 0
        width += len(word) + (1 if doc else 0)
        doc.append(d)
        md.append(m)
    doc_lines.append(" ".join(doc))
    md_lines.append(" ".join(md))
    return doc_lines, md_lines


def main():
    megabytes, doc_path, md_path = float(sys.argv[1]), sys.argv[2], sys.argv[3]
    rng = random.Random(23)
    target = int(megabytes * 1000 * 1000)
    written = 0
    with open(doc_path, "w", encoding="utf-8", newline="\n") as doc, \
            open(md_path, "w", encoding="utf-8", newline="\n") as md:
        doc.write(".he Quarterly report\n.fo Page #\n")
        while written < target:
            d, m = paragraph(rng)
            text = "\n".join(d) + "\n\n"
            doc.write(text)
            md.write("\n".join(m) + "\n\n")
            written += len(text.encode("utf-8"))


if __name__ == "__main__":
    main()
