// A PDF writer for monospaced pages: US Letter portrait in points, measured from the top-left
// corner. Text is placed character by character on a grid of columns, so every face and every
// fallback font keeps the columns aligned; characters the main font lacks are drawn from an
// installed font that has them, and the file carries each character's text for copying and
// searching. Errors are kept, not thrown: the first one is what output() reports.
#pragma once

#include <memory>
#include <string>
#include <string_view>

enum class PdfFace { Regular, Bold, Oblique, BoldOblique };

// "" once the libraries PDF output draws with are loaded (by the first call), else the message
// naming the one that cannot be. Nothing else here works without them.
std::string loadPdfLibraries();

// The file of the installed font fontconfig gives for "monospace"; "" when there is none.
std::string systemMonospaceFont();

// Columns a character takes on the grid: 0 for a combining mark, 2 for a wide (CJK) character.
int pdfColumns(char32_t cp);

class PdfWriter {
   public:
    PdfWriter();
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // The monospaced font of the text, from a TrueType file; its bold and oblique faces are the
    // installed faces of the same family, made from the regular one where there are none.
    void setMonoFont(const std::string& fontPath);
    // The width of a column for a font size: the advance of the monospaced font.
    double columnWidth(double size) const;
    // A new page; the first drawing starts one by itself.
    void addPage();
    // Draws valid UTF-8 text, one character per grid cell of `colWidth` from x, on the baseline
    // y. Returns the columns taken.
    int text(double x, double baseline, double colWidth, std::string_view utf8, PdfFace face,
             double size);
    // A horizontal rule (underline, strike-through) from x0 to x1 at y.
    void rule(double x0, double x1, double y, double thickness);
    // Writes the document to `path` through a crash-safe replace. "" or the first error.
    std::string output(const std::string& path);
    int pageCount() const;

    static constexpr double kPageWidth = 612;
    static constexpr double kPageHeight = 792;

    struct State;  // cairo's surface and the fonts

   private:
    std::unique_ptr<State> s_;
};
