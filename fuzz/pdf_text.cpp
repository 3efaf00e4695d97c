// The PDF's text path: arbitrary bytes (invalid UTF-8, controls, print controls, wide and
// combining characters) drawn into a page at a font size the page length chooses (the input's
// first two bytes). The size stays between 6 and 12 points and rows never come closer than it,
// for every page length; the writer takes every byte without failing.
#include <cstdint>

#include "document/buffer.h"
#include "fuzz_check.h"
#include "platform/pdf.h"
#include "print/pdf_output.h"
#include "print/print_text.h"
#include "state/globals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    resetGlobals();
    gPageLength = static_cast<i64>(static_cast<int16_t>(data[0] | data[1] << 8));
    const double fontSize = pdfFontSize();
    FUZZ_CHECK(fontSize >= 6 && fontSize <= 12, "a font size outside 6-12 points");
    FUZZ_CHECK(pdfLineHeight() >= fontSize, "rows closer than the font size");

    static const std::string font = monoFontFile().empty() ? systemMonospaceFont() : monoFontFile();
    const std::string_view text = bytesOf(data + 2, size - 2);
    PdfWriter pdf;
    pdf.setMonoFont(font);
    const double colWidth = pdf.columnWidth(fontSize);
    pdf.text(54, 60, colWidth, text, PdfFace::Bold, fontSize);
    pdf.text(54, 80, colWidth, stripMarkers(text), PdfFace::Regular, fontSize);
    return 0;
}
