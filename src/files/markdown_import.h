// Markdown read in as a document (File > Import, --import): CommonMark parsed by cmark-gfm, its
// paragraphs wrapped between the margins, its emphasis turned into print controls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/globals.h"

struct ImportedLines {
    std::vector<std::string> lines;  // at least one
    HardFlags hard;                  // one flag per line
};

// Imported lines as the document will hold them: joined by LF, one flag per line.
struct ImportedText {
    std::string text;
    HardFlags hard;
};

// The Markdown text as document lines. Paragraphs are wrapped as ^B lays them out, with a hard
// return at their end and a blank line after; *emphasis*, **strong**, ~~strike-out~~ and the HTML
// tags b, i, u, s, sup and sub become print controls, switched off at every line end and on
// again at the next line's start so that each line shows as it prints. Headings become bold
// lines; list items keep their markers as text; code keeps its lines; footnotes ([^1]) become
// ".fn" lines after their paragraph; a thematic break becomes a page break. No text line starts
// with "." and no control byte of the file reaches the document, so the file's text never turns
// into dot commands or print controls of its own.
//
// GitHub tables become rows of columns two spaces apart, each padded to its widest cell as the
// delimiter row aligns it, with a rule of dashes under the header; code blocks keep every line
// as written. Both carry kept flags (kHardTableRow, kHardCodeLine), so no reformat or wrap
// changes them. The file is parsed a slice of top-level blocks at a time, so the parse tree
// never holds more than a slice; link reference definitions reach every slice. One empty line
// when cmark-gfm cannot be loaded (importMarkdownFile says so before it gets here).
ImportedText markdownToText(std::string_view markdown);
// The same cut into lines.
ImportedLines markdownToLines(std::string_view markdown);

// The inline content of the first paragraph of `markdown`, as one line of document text; "" when
// cmark-gfm cannot be loaded.
std::string markdownParagraphText(std::string_view markdown);

// The document name an imported file takes: ".md" (or ".markdown") replaced by ".WSu".
std::string importedDocumentName(const std::string& path);

// The print-control toggles open at the end of `line` added to `open`, one control byte each in
// order of opening (a toggle met again closes): imports close them at a line's end and open them
// again on the next.
void trackToggles(std::string_view line, std::string& open);

// Makes imported lines the document, under `name`: new and unsaved, in UTF-8 with the line ends
// the name takes, with no undo history. False, with the message, when memory ran out.
bool adoptImportedLines(const std::string& path, ImportedLines&& imported,
                        const std::string& name);
bool adoptImportedText(const std::string& path, ImportedText&& imported, const std::string& name);

// Replaces the document with the imported file under importedDocumentName(path), modified, so
// that saving never writes over the Markdown file. A file that cannot be read changes nothing
// and the message says why; false then.
bool importMarkdownFile(const std::string& path);
