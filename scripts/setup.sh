#!/usr/bin/env bash
# Installs the Debian packages Quillory builds and tests with. Safe to run again: it only
# asks apt for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libutf8proc-dev      # Unicode case, widths, categories
  libgtest-dev         # unit tests
  libbenchmark-dev     # benchmarks
  libvterm-dev         # terminal emulator for end-to-end tests
  libcairo2-dev        # PDF writer for Print to PDF (fonts subset, text kept)
  fonts-dejavu-core    # a monospace Unicode font for PDF output
  poppler-utils        # pdftotext and pdfinfo, to check written PDFs in tests
  libcurl4-openssl-dev # downloading dictionaries and thesaurus files given as addresses
  wamerican            # the default spelling word list, /usr/share/dict/words
  mythes-en-us         # the default thesaurus, /usr/share/mythes/th_en_US_v2.dat
  hunspell-en-us       # en_US.dic/.aff, for the affix-rule tests on real data
  libzip-dev           # zip packages of the ODT and DOCX exports
  pandoc               # reads the exported files back in the tests
  libreoffice-writer-nogui  # opens the ODT and DOCX exports in the tests (soffice --headless)
  ccache               # keeps rebuilds of unchanged sources cheap
  libhunspell-dev      # Hunspell dictionaries: affix rules, compounding, ranked suggestions
  hunspell             # the hunspell command, the yardstick of the spelling tests
  libuchardet-dev      # guessing the encoding of legacy 8-bit text files
  libunibreak-dev      # Unicode line breaking for scripts written without spaces
  libicu-dev           # word lists for line breaks in Thai, Lao, Khmer and Myanmar
  libxml2-dev          # reading ODT, DOCX and HTML documents
  libfontconfig-dev    # finding a fallback font for glyphs the PDF's main font lacks
  fonts-dejavu-extra   # the bold and oblique faces of the PDF's monospaced font
  fonts-droid-fallback # a CJK-capable fallback font for PDF output
  libcmark-gfm-dev     # GitHub-flavoured Markdown (tables) for Markdown import
  libcmark-gfm-extensions-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
