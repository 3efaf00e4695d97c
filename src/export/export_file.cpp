// Choosing the writer and putting its bytes on disk. The document is never changed by an export.
#include "export/export_file.h"

#include <new>

#include "export/docx_writer.h"
#include "export/export_model.h"
#include "export/html_writer.h"
#include "export/markdown_writer.h"
#include "export/odt_writer.h"
#include "platform/text.h"
#include "platform/zip.h"
#include "state/globals.h"

static const char* const kKnownExtensions = ".odt, .docx, .html, .htm or .md";

ExportFormat exportFormatOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return ExportFormat::Unknown;
    const std::string ext = utf8Lower(path.substr(dot));
    if (ext == ".odt") return ExportFormat::Odt;
    if (ext == ".docx") return ExportFormat::Docx;
    if (ext == ".html" || ext == ".htm") return ExportFormat::Html;
    if (ext == ".md") return ExportFormat::Markdown;
    return ExportFormat::Unknown;
}

SysStatus exportBytes(ExportFormat format, std::string& bytes, i64& dropped) {
    try {
        const ExportDoc doc = buildExportDoc();
        dropped = doc.droppedChars;
        switch (format) {
            case ExportFormat::Odt:
                return buildZip(odtParts(doc), bytes);
            case ExportFormat::Docx:
                return buildZip(docxParts(doc), bytes);
            case ExportFormat::Html:
                bytes = htmlDocument(doc);
                return SysStatus::ok();
            case ExportFormat::Markdown:
                bytes = markdownDocument(doc);
                return SysStatus::ok();
            case ExportFormat::Unknown:
                break;
        }
        return SysStatus::failure("no such format");
    } catch (const std::bad_alloc&) {
        return SysStatus::failure("not enough memory");
    }
}

WriteOutcome exportFile(const std::string& path, bool overwrite) {
    const ExportFormat format = exportFormatOf(path);
    if (format == ExportFormat::Unknown) {
        gMessage = "Export needs a name ending in " + std::string(kKnownExtensions);
        return WriteOutcome::Failed;
    }
    if (!overwrite && writeRisk(path) != WriteRisk::None) return WriteOutcome::AskFirst;
    std::string bytes;
    i64 dropped = 0;
    SysStatus st = exportBytes(format, bytes, dropped);
    if (st) st = replaceFile(path, bytes);
    if (!st) {
        gMessage = "Export FAILED: " + st.reason;
        return WriteOutcome::Failed;
    }
    gMessage = "Exported " + path;
    if (dropped > 0)
        gMessage += " (" + std::to_string(dropped) + " control character" +
                    (dropped == 1 ? "" : "s") + " left out)";
    return WriteOutcome::Written;
}
