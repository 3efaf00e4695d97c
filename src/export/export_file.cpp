// Choosing the writer and putting its bytes on disk. The document is never changed by an export.
#include "export/export_file.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <vector>

#include "export/docx_writer.h"
#include "export/export_model.h"
#include "export/html_writer.h"
#include "export/markdown_writer.h"
#include "export/odt_writer.h"
#include "export/part_stream.h"
#include "platform/text.h"
#include "platform/zip.h"
#include "state/globals.h"

// Named in the message when a target's extension matches none of the formats.
static const char* const kKnownExtensions = ".odt, .docx, .html, .htm or .md";

ExportFormat exportFormatOf(const std::string& path) {
    // A dot before the last slash belongs to a directory, so "notes.v2/draft" (dot 5, slash 8) has
    // no extension and gives Unknown, as does a path with no dot.
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return ExportFormat::Unknown;
    // Everything from the last dot, lowercased, so "Report.DOCX" gives ".docx" and "a.tar.md"
    // gives ".md"; a name ending in a bare dot gives "." and falls through to Unknown.
    const std::string ext = utf8Lower(path.substr(dot));
    if (ext == ".odt") return ExportFormat::Odt;
    if (ext == ".docx") return ExportFormat::Docx;
    if (ext == ".html" || ext == ".htm") return ExportFormat::Html;
    if (ext == ".md") return ExportFormat::Markdown;
    return ExportFormat::Unknown;
}

// Writes the document, read a paragraph at a time, to `fd`, or into `bytes` when that is given.
static SysStatus writeExport(ExportFormat format, const ExportDoc& head,
                             DocumentParagraphs& paragraphs, int fd, std::string* bytes) {
    try {
        switch (format) {
            case ExportFormat::Odt:
            case ExportFormat::Docx: {
                // Both zip formats build their entry list first; the DOCX document part is filled
                // from `paragraphs` while the archive is written, so `head` and `paragraphs` must
                // outlive the buildZip or writeZip call below.
                const std::vector<ZipEntry> entries = format == ExportFormat::Odt
                                                          ? odtPackage(head, paragraphs)
                                                          : docxPackage(head, paragraphs);
                // With `bytes` the whole archive is built in memory; otherwise it goes straight to
                // `fd`.
                return bytes != nullptr ? buildZip(entries, *bytes) : writeZip(fd, entries);
            }
            case ExportFormat::Html:
            case ExportFormat::Markdown: {
                const std::unique_ptr<PartWriter> writer =
                    format == ExportFormat::Html ? htmlWriter(head) : markdownWriter(head);
                // Streaming to `fd` writes a paragraph at a time; only the in-memory case holds
                // the whole part.
                if (bytes == nullptr) return writePart(fd, *writer, paragraphs);
                *bytes = wholePart(*writer, paragraphs);
                return SysStatus::ok();
            }
            case ExportFormat::Unknown:
                break;
        }
        // Reached only for Unknown, since every other case returns inside the switch.
        return SysStatus::failure("no such format");
    } catch (const std::bad_alloc&) {
        return SysStatus::failure("not enough memory");
    } catch (const std::length_error&) {  // a paragraph longer than a string can hold
        return SysStatus::failure("not enough memory");
    }
}

SysStatus exportBytes(ExportFormat format, std::string& bytes, i64& dropped) {
    try {
        const ExportDoc head = buildExportHead();
        DocumentParagraphs paragraphs(head.plain);
        // The fd of -1 is never used, because `bytes` is given.
        const SysStatus st = writeExport(format, head, paragraphs, -1, &bytes);
        // Read after writing, because `paragraphs` counts its dropped characters as it is read;
        // the head's count covers the title, header, footer and footnotes.
        dropped = head.droppedChars + paragraphs.dropped();
        return st;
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
    // With `overwrite` false, any risk reported for the path returns before anything is built or
    // written.
    if (!overwrite && writeRisk(path) != WriteRisk::None) return WriteOutcome::AskFirst;
    i64 dropped = 0;
    SysStatus st;
    try {
        const ExportDoc head = buildExportHead();
        DocumentParagraphs paragraphs(head.plain);
        // Written straight into the file being replaced, which stays as it was until all of it
        // is there; a second attempt (writing in place behind a copy) starts over.
        st = replaceFile(
            path, [&](int fd) { return writeExport(format, head, paragraphs, fd, nullptr); });
        // Taken only after replaceFile returns, once every paragraph has been read.
        dropped = head.droppedChars + paragraphs.dropped();
    } catch (const std::bad_alloc&) {
        st = SysStatus::failure("not enough memory");
    }
    if (!st) {
        gMessage = "Export FAILED: " + st.reason;
        return WriteOutcome::Failed;
    }
    gMessage = "Exported " + path;
    // One dropped character gives, for example, "Exported a.md (1 control character left out)";
    // two give "characters".
    if (dropped > 0)
        gMessage += " (" + std::to_string(dropped) + " control character" +
                    (dropped == 1 ? "" : "s") + " left out)";
    return WriteOutcome::Written;
}
