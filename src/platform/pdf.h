// A PDF writer with the few operations the print output needs: a US Letter portrait document in
// points, a Unicode TrueType font or the built-in Courier, text placed as left-aligned cells
// line by line with automatic page breaks, and the file written whole. Errors are kept, not
// thrown: the first one is what output() reports.
#pragma once

#include <memory>
#include <string>

class PdfWriter {
   public:
    PdfWriter();
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Registers a TrueType font file (.ttf, or the first face of a .ttc) for UTF-8 text under
    // `family`.
    void addUnicodeFont(const std::string& family, const std::string& fontPath);
    void setMargins(double left, double top, double right);
    // With `on`, a cell that would pass pageHeight - bottomMargin starts a new page first.
    void setAutoPageBreak(bool on, double bottomMargin);
    // A registered family, or "Courier" (built in; its text should be ASCII).
    void setFont(const std::string& family, double size);
    // A new page; the position goes to the left and top margins.
    void addPage();
    void setX(double x);
    // Text in a cell of width w (0: up to the right margin) and height h, left-aligned, no border
    // or fill; the position moves to the cell's right edge.
    void cell(double w, double h, const std::string& text);
    // Back to the left margin and h down.
    void ln(double h);
    // Writes the document to `path` through a crash-safe replace. "" or the first error.
    std::string output(const std::string& path);

    double x() const;
    double y() const;  // from the top of the page
    int pageCount() const;

    static constexpr double kPageWidth = 612;
    static constexpr double kPageHeight = 792;

    struct State;  // libharu's handles and the writer's position

   private:
    std::unique_ptr<State> s_;
};
