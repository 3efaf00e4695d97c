// Word-processor documents and web pages read in as documents (File > Import, --import, the
// opening menu): ODT, DOCX and HTML become lines wrapped between the margins, their formatting
// print controls and their page furniture dot commands. Markdown keeps its own import; the
// command here chooses between them by the file's name.
#pragma once

#include <string>
#include <string_view>

#include "files/markdown_import.h"

enum class ImportFormat { Markdown, Odt, Docx, Html };

// By the name's extension, case aside: .odt, .docx, .html/.htm/.xhtml; anything else is taken
// as Markdown, which has no mark of its own to check.
ImportFormat importFormatOf(const std::string& path);

// A name the opening menu opens through the import rather than as plain text.
bool opensThroughImport(const std::string& path);

struct OfficeImport {
    ImportedLines lines;
    std::string error;    // why nothing came across ("not a DOCX file: ..."); "" when it did
    std::string leftOut;  // what the document could not take ("2 images were left out"), or ""
};

// The bytes of one file as document lines. Paragraphs are wrapped as ^B lays them out with a
// hard return at their end and a blank line after; bold, italic, underline, strike-out,
// superscript and subscript become print controls, closed at every line end and opened again on
// the next line; headings become bold; centred and right-aligned paragraphs are padded as ^O C
// pads; page breaks, headers, footers and footnotes become ".pa", ".he", ".fo" and ".fn" lines;
// list items keep their markers; table rows become lines of aligned cells. No other line starts
// with "." and no control byte of the file reaches the document. Never throws but bad_alloc.
OfficeImport docxToLines(std::string_view bytes);
OfficeImport odtToLines(std::string_view bytes);
OfficeImport htmlToLines(std::string_view bytes);

// The document name an imported file takes: its extension replaced by ".WSu", beside it.
std::string importedName(const std::string& path);

// Replaces the document with the file imported in the format its name says, named
// importedName(path) and modified, so that saving never writes over the original and asks
// before replacing a file of that name. A file that cannot be read or is not what its name
// says changes nothing and the message says why; false then.
bool importDocumentFile(const std::string& path);
