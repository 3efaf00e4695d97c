// The PDF has one text cell per output line on US Letter pages, the line height chosen so that a
// page of the document's page length fills the writable height. A Unicode monospace font is
// used when the system has one; the built-in Courier shows only ASCII, so the text is narrowed.
#include "print/pdf_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/files.h"
#include "platform/pdf.h"
#include "print/dot_commands.h"
#include "print/pagination.h"
#include "print/print_text.h"

static constexpr double kMargin = 54;
static constexpr double kBottomMargin = 36;
static constexpr double kWritableHeight = PdfWriter::kPageHeight - kMargin - kBottomMargin;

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
    return kWritableHeight / static_cast<double>(lines);
}

double pdfFontSize() {
    return std::clamp(0.82 * pdfLineHeight(), 6.0, 12.0);
}

static bool readable(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

static std::string replaceRules(const std::string& line) {
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size();) {
        if (line.compare(i, 3, "─") == 0) {
            out += '-';
            i += 3;
        } else {
            out += line[i++];
        }
    }
    return out;
}

std::string renderPdf(const std::string& path) {
    applyDotCommands();
    const std::vector<std::string> lines = buildPaginated(false);
    const double lineHeight = pdfLineHeight();
    PdfWriter pdf;
    std::string family = "Courier";
    const std::string fontPath = monoFontFile();
    if (!fontPath.empty() && readable(fontPath)) {
        pdf.addUnicodeFont("doc", fontPath);
        family = "doc";
    }
    pdf.setMargins(kMargin, kMargin, kMargin);
    pdf.setAutoPageBreak(true, kBottomMargin);
    pdf.setFont(family, pdfFontSize());
    pdf.addPage();
    for (const std::string& line : lines) {
        if (line == "\f") {
            pdf.addPage();
            continue;
        }
        pdf.setX(kMargin);
        pdf.cell(0, lineHeight, family == "doc" ? line : toLatin(replaceRules(line)));
        pdf.ln(lineHeight);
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
