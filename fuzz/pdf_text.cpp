// The PDF's text path: a line narrowed for the built-in font and drawn into a page, at a font
// size the page length chooses (the input's first two bytes). Narrowed text holds one byte per
// character; the size stays between 6 and 12 points for every page length.
#include <cstdint>

#include "document/buffer.h"
#include "fuzz_check.h"
#include "platform/pdf.h"
#include "print/pdf_output.h"
#include "print/print_text.h"
#include "shell/globals.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    resetGlobals();
    gPageLength = static_cast<i64>(static_cast<int16_t>(data[0] | data[1] << 8));
    const double fontSize = pdfFontSize();
    FUZZ_CHECK(fontSize >= 6 && fontSize <= 12, "a font size outside 6-12 points");
    FUZZ_CHECK(pdfLineHeight() > 0, "a line height of nothing");

    const std::string_view text = bytesOf(data + 2, size - 2);
    const std::string narrow = toLatin(text);
    i64 chars = 0;
    for (i64 pos = 0; pos < byteLen(text); pos = nextRuneStart(text, pos)) ++chars;
    FUZZ_CHECK(byteLen(narrow) == chars, "narrowed text is not one byte per character");

    PdfWriter pdf;
    pdf.setMargins(54, 54, 54);
    pdf.setAutoPageBreak(true, 36);
    pdf.setFont("Courier", fontSize);
    pdf.addPage();
    pdf.cell(0, pdfLineHeight(), narrow);
    pdf.ln(pdfLineHeight());
    pdf.cell(0, pdfLineHeight(), stripMarkers(narrow));
    return 0;
}
