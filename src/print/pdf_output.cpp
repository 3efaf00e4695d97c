// The PDF lays each printed page on a grid of rows on US Letter paper, the row height chosen so
// that a page of the document's page length fills the writable height. The header sits just
// above the text and the footer in the bottom margin, wherever the text of the page ends. The
// print controls are drawn (faces of the monospaced font, rules for underline and strike-out,
// raised and lowered small text); every face keeps the columns of the plain printout.
#include "print/pdf_output.h"

#include <sys/stat.h>
#include <utf8proc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "platform/files.h"
#include "platform/pdf.h"
#include "print/dot_commands.h"
#include "print/pagination.h"
#include "print/print_text.h"

static constexpr double kMargin = 54;
static constexpr double kBottomMargin = 36;
static constexpr double kWritableHeight = PdfWriter::kPageHeight - kMargin - kBottomMargin;
// The smallest font size; rows are never closer than it, so lines never print over each other.
static constexpr double kMinFontSize = 6;

static const std::vector<std::string> kSystemFonts = {
    "/Library/Fonts/Courier New.ttf",
    "/System/Library/Fonts/Menlo.ttc",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
};
static std::vector<std::string> testFonts;
static bool testFontsSet = false;

void setPdfFontCandidatesForTest(std::vector<std::string> paths) {
    testFontsSet = !paths.empty();
    testFonts = std::move(paths);
}

std::string monoFontFile() {
    for (const std::string& path : testFontsSet ? testFonts : kSystemFonts) {
        struct stat st {};
        if (stat(path.c_str(), &st) == 0) return path;
    }
    return "";
}

double pdfLineHeight() {
    const i64 lines = gPageLength < 10 ? 66 : gPageLength;
    return std::max(kWritableHeight / static_cast<double>(lines), kMinFontSize);
}

double pdfFontSize() {
    return std::clamp(0.82 * pdfLineHeight(), kMinFontSize, 12.0);
}

// Rows on one sheet: the page length, or as many as fit when its rows would be too close.
static i64 rowsPerSheet() {
    return std::max<i64>(static_cast<i64>(std::floor(kWritableHeight / pdfLineHeight() + 1e-9)), 1);
}

// --- Drawing one line -----------------------------------------------------------------------

namespace {

enum StyleBit : unsigned {
    kBold = 1,
    kDouble = 2,
    kUnderline = 4,
    kSuper = 8,
    kSub = 16,
    kStrike = 32,
    kItalic = 64,
};

constexpr std::pair<unsigned char, unsigned> kStyleBits[] = {
    {0x02, kBold}, {0x04, kDouble}, {0x13, kUnderline}, {0x14, kSuper},
    {0x16, kSub},  {0x18, kStrike}, {0x19, kItalic},
};

unsigned styleBitOf(unsigned char b) {
    for (const auto& [control, bit] : kStyleBits)
        if (control == b) return bit;
    return 0;
}

struct LineDraw {
    PdfWriter& pdf;
    double left, baseline, size, colWidth;
    i64 col = 0;
};

}  // namespace

// Composed characters draw as one glyph where the font has it; a line that is not valid UTF-8
// is drawn as it is, its bad bytes as placeholders.
static std::string composed(std::string_view line) {
    utf8proc_uint8_t* out = nullptr;
    const utf8proc_ssize_t n =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(line.data()),
                     static_cast<utf8proc_ssize_t>(line.size()), &out,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (n < 0) return std::string(line);
    std::string text(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
    std::free(out);
    return text;
}

static void drawRun(LineDraw& d, const std::string& text, unsigned style) {
    if (text.empty()) return;
    const bool bold = (style & (kBold | kDouble)) != 0;
    const bool italic = (style & kItalic) != 0;
    const PdfFace face = bold && italic ? PdfFace::BoldOblique
                         : bold         ? PdfFace::Bold
                         : italic       ? PdfFace::Oblique
                                        : PdfFace::Regular;
    double size = d.size, baseline = d.baseline;
    if ((style & (kSuper | kSub)) != 0) {
        size = d.size * 0.7;
        baseline += (style & kSuper) != 0 ? -0.35 * d.size : 0.2 * d.size;
    }
    const double x = d.left + static_cast<double>(d.col) * d.colWidth;
    const int cols = d.pdf.text(x, baseline, d.colWidth, text, face, size);
    const double end = x + cols * d.colWidth;
    if ((style & kUnderline) != 0) d.pdf.rule(x, end, d.baseline + 0.15 * d.size, 0.06 * d.size);
    if ((style & kStrike) != 0) d.pdf.rule(x, end, d.baseline - 0.3 * d.size, 0.06 * d.size);
    d.col += cols;
}

static void drawLine(LineDraw d, std::string_view line) {
    const std::string text = composed(line);
    const i64 tabWidth = std::clamp<i64>(gTabWidth, 1, 64);
    unsigned style = 0;
    std::string run;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (const unsigned bit = styleBitOf(b); bit != 0) {
            drawRun(d, run, style);
            run.clear();
            style ^= bit;
        } else if (c == '\t') {
            drawRun(d, run, style);
            run.clear();
            const i64 next = (d.col / tabWidth + 1) * tabWidth;
            if ((style & (kUnderline | kStrike)) != 0)
                drawRun(d, std::string(static_cast<size_t>(next - d.col), ' '), style);
            d.col = next;
        } else {
            run += c;
        }
    }
    drawRun(d, run, style);
}

// --- Laying out the pages -------------------------------------------------------------------

namespace {

struct SheetLayout {
    i64 rows, bodyStart, bodyLimit, headerRow, footerRow;
};

}  // namespace

static SheetLayout sheetLayout(bool hasHeader, bool hasFooter) {
    const i64 rows = rowsPerSheet();
    const i64 top = std::clamp<i64>(gMarginTop, 0, rows / 2);
    const i64 bottom = std::clamp<i64>(gMarginBottom, 0, rows / 2);
    SheetLayout s{};
    s.rows = rows;
    s.bodyStart = std::max<i64>(top, hasHeader ? 2 : 0);
    s.headerRow = s.bodyStart - 2;
    s.footerRow = std::min(rows - bottom + 1, rows - 1);
    s.bodyLimit = hasFooter ? std::max(s.footerRow - 1, s.bodyStart + 1) : rows;
    return s;
}

std::string renderPdf(const std::string& path) {
    if (std::string missing = loadPdfLibraries(); !missing.empty()) return missing;
    applyDotCommands();
    const std::vector<std::string> lines = buildPaginatedStyled();
    std::string fontPath = monoFontFile();
    if (fontPath.empty()) fontPath = systemMonospaceFont();
    PdfWriter pdf;
    if (fontPath.empty()) return "no monospaced font is installed";
    pdf.setMonoFont(fontPath);
    const double lineHeight = pdfLineHeight();
    const double size = pdfFontSize();
    const double colWidth = pdf.columnWidth(size);
    const bool hasHeader = !gHeader.empty();
    const bool hasFooter = !gFooter.empty() || gPageNumbering;
    const SheetLayout layout = sheetLayout(hasHeader, hasFooter);
    const auto baselineOf = [&](i64 row) {
        return kMargin + static_cast<double>(row) * lineHeight + (lineHeight + 0.7 * size) / 2;
    };
    const auto draw = [&](i64 row, std::string_view text) {
        drawLine(LineDraw{pdf, kMargin, baselineOf(row), size, colWidth}, text);
    };

    for (size_t start = 0; start < lines.size() || start == 0;) {
        size_t end = start;
        while (end < lines.size() && lines[end] != "\f") ++end;
        size_t first = start, last = end;
        pdf.addPage();
        if (hasHeader && last - first >= 2) {
            draw(layout.headerRow, lines[first]);
            first += 2;
        }
        std::string_view footer;
        if (hasFooter && last - first >= 2) {
            footer = lines[last - 1];
            last -= 2;
        }
        i64 row = layout.bodyStart;
        for (size_t i = first; i < last; ++i) {
            // Only a page longer than a sheet goes on to the next one.
            if (row >= layout.bodyLimit) {
                pdf.addPage();
                row = layout.bodyStart;
            }
            draw(row++, lines[i]);
        }
        if (hasFooter) draw(layout.footerRow, footer);
        if (end >= lines.size()) break;
        start = end + 1;
    }
    return pdf.output(path);
}

std::string pdfPath() {
    return absolutePath(sideFileName(gFileName, ".pdf"));
}

WriteOutcome doPrintPdf(bool overwrite) {
    const std::string path = pdfPath();
    if (!overwrite && writeRisk(path, sideFileWritten(path)) != WriteRisk::None)
        return WriteOutcome::AskFirst;
    if (const std::string err = renderPdf(path); !err.empty()) {
        gMessage = "PDF failed: " + err;
        return WriteOutcome::Failed;
    }
    noteSideFileWritten(path);
    gMessage = (osOpen(path).ok ? "Wrote and opened " : "Wrote ") + path;
    return WriteOutcome::Written;
}
