// The editor's whole state: every global with its start value. Each subsystem reads and changes
// these directly; resetGlobals() puts every one back to its start value.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/files.h"
#include "platform/measures.h"
#include "platform/process.h"
#include "state/line_store.h"

using WallTime = std::chrono::system_clock::time_point;
class VisRowTable;  // state/vis_row_table

// The program's version as the build names it (--version, the usage text, the About box).
extern const char* const kQuilloryVersion;

// --- Shell ----------------------------------------------------------------------------------
extern bool keyConsumed;               // the current key was consumed by Form_Key
extern bool quitRequested;             // a handler asked the loop to end after this event
extern std::atomic<bool> gResizeShow;  // the window-size popup is showing (timer threads too)
extern std::atomic<i64> gResizeGen;    // counter of window-size events (timer threads too)
extern std::string gMode;              // top-level screen: "edit", "open", "preview", "config", "help"
extern std::string gMessage;           // the message line; cleared at the start of every key
extern bool gNonDocument;              // non-document mode: dot commands not applied

// --- Document, cursor and view --------------------------------------------------------------
extern LineStore gLines;  // the document, one entry per line, no line feeds
// Hard-return flags as plain values, one byte per flag (0/1).
using HardFlags = std::vector<unsigned char>;
// The flags of the document, chunked like its lines so inserting a line anywhere stays cheap.
using HardFlagList = ChunkedList<unsigned char>;
extern HardFlagList gHard;          // hard-return flag per line (0/1), parallel to gLines (lazily)
extern i64 gRow;                    // cursor line index
extern i64 gCol;                    // cursor byte offset in the cursor line
extern bool gModified;              // the document has unsaved changes
extern bool gInsert;                // insert mode (false: overtype)
extern std::vector<i64> gTabStops;  // set tab stops, character columns from 0
extern i64 gTop;                    // first document line on screen (hard wrap, no wrap)
extern i64 gLeft;                   // horizontal scroll as a byte offset; 0 in soft wrap
extern i64 gW;                      // width of the window content, stored by every redraw
extern i64 gH;                      // height of the window content, stored by every redraw
extern std::atomic<i64> gAutoScroll;     // auto-scroll: -1 up, 1 down, 0 off (ticker threads too)
extern i64 gPrevRow;                     // line of the previous cursor position (-1: none)
extern i64 gPrevCol;                     // byte offset of the previous cursor position
extern std::vector<i64> gMarkRow;        // line of place markers 0-9 (-1: not set)
extern std::vector<i64> gMarkCol;        // byte offset of place markers 0-9
extern std::deque<LineDelta> gUndoDoc;   // undo stack of whole texts, at most 200 (see LineDelta)
extern std::vector<i64> gUndoRow;        // cursor line stored with each undo text
extern std::vector<i64> gUndoCol;        // cursor byte offset stored with each undo text
extern std::deque<LineDelta> gRedoDoc;   // redo stack of whole texts
extern std::vector<i64> gRedoRow;        // cursor line stored with each redo text
extern std::vector<i64> gRedoCol;        // cursor byte offset stored with each redo text
extern LineDelta gLastDoc;               // undo baseline, as the change that turns gLines back
                                         // into it (gLines notes each of its changes here first)
extern i64 gLastRow;                     // cursor line at the start of the last key
extern i64 gLastCol;                     // cursor byte offset at the start of the last key

// --- Blocks, clipboard, find ----------------------------------------------------------------
extern i64 gBBRow;               // line of the block begin mark (-1: not set)
extern i64 gBBCol;               // byte offset of the block begin mark
extern i64 gBERow;               // line of the block end mark (-1: not set)
extern i64 gBECol;               // byte offset of the block end mark
extern bool gBlockShow;          // the block is shown (not hidden)
extern bool gColumnMode;         // block commands work on a rectangle of character columns
extern std::string gClip;        // the program's own clipboard copy
extern std::string gFindStr;     // search text
extern std::string gReplaceStr;  // replacement text
extern bool gFindIgnore;         // find option: ignore case
extern bool gFindWhole;          // find option: whole words
extern bool gFindBack;           // find option: backwards
extern bool gReplNoConfirm;      // replace option: no confirmation
extern i64 gReplCount;           // replacements made in the current replace run
extern i64 gFindRow;             // line of the last successful find (-1: none)
extern i64 gFindCol;             // byte offset of the last successful find

// --- Input ----------------------------------------------------------------------------------
extern std::string gPrefix;                  // pending control prefix: "K", "Q", "O", "P", "J", ""
extern i64 gRepeatNext;                      // repeat count for the next key
extern std::vector<std::string> gMacroKeys;  // recorded macro keys
extern bool gMacroRecording;                 // a macro is being recorded
extern bool gMacroPlaying;                   // a macro is being played
extern std::string gPromptMode;              // the open prompt's mode ("" none)
extern std::string gPromptLabel;             // the open prompt's label
extern std::string gPromptText;              // the answer typed so far
extern std::string gOverwritePath;           // the file the overwrite question is about
extern std::string gOverwriteThen;           // what Y does: save, savequit, savemenu, saveas, block, export, open, import, pdf, prn, merge or recover
extern i64 gMenuOpen;                        // open menu 0-7 (-1: none)
extern i64 gMenuSel;                         // highlighted item of the open menu
extern bool gMouseDown;                      // a left press in the text area is held
extern bool gMouseMoved;                     // the pointer moved with the button held since then
extern bool gDragDrop;                       // the press was inside the shown block
extern i64 gDragAnchorRow;                   // line where a drag selection started
extern i64 gDragAnchorCol;                   // byte offset where a drag selection started
extern i64 gLastClickRow;                    // line of the previous press (-1: none)
extern i64 gLastClickCol;                    // byte offset of the previous press
extern WallTime gLastClickTime;              // time of the previous press
extern bool gClickInText;                    // the last left click put the cursor in the text

// --- Screen ---------------------------------------------------------------------------------
extern std::string gDialog;         // open dialog: "exit", "about", "softwrap" or ""
extern i64 gDialogSel;              // highlighted dialog button
extern i64 gDlgBtnRow;              // content row of the buttons of the last drawn dialog
extern std::vector<i64> gDlgBtnLo;  // per button of the last drawn dialog: its first column
extern std::vector<i64> gDlgBtnHi;  // per button: the column after its last
extern bool gSoftWrapWarned;        // the soft-wrap question was accepted once
extern bool gExitDialogShown;       // the open exit dialog has reached the terminal at least once
extern bool gShowRuler;             // the ruler row shows the ruler
extern bool gShowFlags;             // the flag column is shown
extern bool gShowTags;              // print controls are shown as tag letters
extern i64 gHelpLevel;              // help level 0-3
extern i64 gPrevTop;                // first line shown in the print preview
// The help viewer (gMode "help"): a help document read as plain text, for a terminal without a
// desktop to show it in.
extern std::vector<std::string> gHelpViewLines;  // the document's lines
extern std::string gHelpViewTitle;               // what its header row calls it
extern std::string gHelpViewBack;                // the gMode to go back to when it closes
extern i64 gHelpViewTop;                         // first line shown
extern bool gHelpViewQuick;                      // ^Q was pressed: R or C goes to an end

// --- Wrapping -------------------------------------------------------------------------------
extern std::string gWrapMode;       // "hard", "soft" or "off"
extern bool gWordWrap;              // typing wraps at the right margin
extern bool gJustify;               // reformatted lines are justified
extern i64 gLeftMargin;             // spaces before every wrapped line
extern i64 gRightMargin;            // the greatest width of a wrapped line
extern VisRowTable gVisRows;        // soft wrap: line and byte range of each visual row
extern i64 gTopVis;                 // soft wrap: first visual row on screen

// The largest margin (also tab width, page offset and line spacing) any setter takes: a larger
// number counts as this one, so that a typing slip cannot make every wrapped or printed line
// gigabytes wide.
inline constexpr i64 kMaxMargin = 9999;

// --- Files ----------------------------------------------------------------------------------
extern std::string gFileName;                // path of the current document
extern bool gIsUnicode;                      // LF line ends, no WordStar recognition (false: CR LF)
extern FileId gFileId;                       // the file last read from or saved to (zero: none)
extern std::string gOpenDir;                 // directory listed by the opening menu
extern std::vector<std::string> gOpenFiles;  // entries of the opening menu
extern i64 gOpenSel;                         // selected entry
extern i64 gOpenTop;                         // first entry on screen
extern std::string gOpFile;                  // entry a pending rename, copy or delete works on
extern std::string gOpTarget;                // new name a pending overwrite question is about
// The file's own format, kept through every save (a document from no file: UTF-8, with the
// line ends gIsUnicode takes from the name or the settings).
extern std::string gFileEncoding;  // iconv name of the encoding the file is written in ("UTF-8")
extern bool gLineEndsKept;         // gIsUnicode came from the file read, so a new name keeps it

// Side files (PDF, print copy, merge output) this run wrote, by absolute path, as they were after
// the write: replacing one of them again needs no question.
extern std::unordered_map<std::string, FileId> gSideFilesWritten;

// Recovery copies, written now and then while the document has unsaved changes, and the
// emergency file written when a signal asks the program to end.
using MonoTime = std::chrono::steady_clock::time_point;
extern uint64_t gRecoverySeen;         // the text's change count when the last event ended
extern bool gRecoveryPending;          // the text has changes that no recovery copy holds
extern MonoTime gRecoveryLastChange;   // when the text last changed
extern MonoTime gRecoveryFirstChange;  // when the oldest change that no copy holds was made
extern std::string gRecoveryDoc;       // the document the copy written or being written is of
extern std::string gRecoveryCopy;      // the copy this run wrote last ("": none)
extern bool gRecoveryFailed;           // the last copy could not be written
extern std::string gRecoveryOffer;     // a newer recovery copy of the opened document to offer
extern uint64_t gRescuedChange;        // the change count the last emergency file holds
extern bool gRescued;                  // an emergency file was written in this run

// --- Printing -------------------------------------------------------------------------------
extern i64 gPageLength;            // lines per page
extern i64 gMarginTop;             // lines reserved at the top of a page
extern i64 gMarginBottom;          // lines reserved at the bottom of a page
extern std::string gHeader;        // header text ("#" stands for the page number)
extern std::string gFooter;        // footer text ("#" stands for the page number)
extern bool gPageNumbering;        // a centred page number when there is no footer
extern i64 gLineSpacing;           // 1 single, 2 double spacing and so on
extern i64 gPageOffset;            // spaces in front of every printed line
extern std::string gPrintCommand;  // print command; empty: the system's default printer
extern i64 gMergeRecords;          // number of records of the last merge
// The rows of every dot-command line, ascending, kept up to date as lines change so that the
// dot commands can be applied on every frame without looking at the other lines.
extern std::vector<i64> gDotRows;
extern i64 gDotRowsLineCount;  // the line count gDotRows describes (-1: rebuild before use)
extern i64 gDotVersion;        // goes up whenever a dot line may have been added, removed or edited

// --- Writing tools --------------------------------------------------------------------------
extern std::string gDictPath;                                   // main dictionary: path or address
extern std::unordered_set<std::string> gDict;                   // every known word, lower case
extern bool gDictLoaded;                                        // loaded (at most once per run)
extern i64 gDictCount;                                          // number of words loaded
extern std::unordered_map<std::string, std::string> gAffRules;  // affix rules per flag
extern std::string gSpellWord;                                  // the misspelled word on offer
extern i64 gSpellEnd;                                           // byte offset just after that word
extern std::vector<std::string> gSpellSugg;                     // the suggestions on offer
extern std::unordered_map<std::string, std::string> gThes;      // synonyms per word
extern bool gThesInit;         // the built-in synonym table is in gThes
extern std::string gThesPath;  // thesaurus data file: path or address
extern bool gThesLoaded;       // the thesaurus file has been read
extern std::string gThesWord;  // the word whose synonyms are on offer
extern i64 gThesStart;         // byte range of that word in the cursor line
extern i64 gThesEnd;
extern std::vector<std::string> gThesSyn;   // the synonyms on offer
// The thesaurus list: one row per meaning heading, synonym and line of opposites or related
// terms; the synonym each row stands for (-1 for the rows that never replace the word); the
// chosen synonym; the first row shown; and where the list was last drawn (content row of its
// first row, its column span, rows shown) so that a click is tested against what was seen.
extern std::vector<std::string> gThesRows;
extern std::vector<i64> gThesRowSyn;
extern i64 gThesSel;
extern i64 gThesTop;
extern i64 gThesBoxY;
extern i64 gThesBoxX;
extern i64 gThesBoxW;
extern i64 gThesBoxRows;
extern bool gCalcOpen;                      // the calculator box is open
extern std::string gCalcInput;              // the expression being typed
extern std::string gCalcResult;             // the last result
extern std::vector<std::string> gCalcTape;  // the last calculations
extern bool gCalcJustEval;                  // the last key evaluated the expression
extern std::string gCalcSrc;                // the expression being parsed
extern i64 gCalcPos;                        // the parser's byte position in it
// The last result at full precision, and the text that shows it at the start of the input: a
// chained calculation goes on from the value, not from its rounded display.
extern double gCalcExact;
extern std::string gCalcExactText;
// File > Run: the command running while the editor goes on (pid -1: none); while it runs only
// Esc reaches it, to stop it.
extern RunningCommand gRunCommand;
extern MonoTime gRunNextLook;  // when the running command is looked at next

// --- Configuration --------------------------------------------------------------------------
extern i64 gTabWidth;             // spacing of the default tab positions
extern i64 gStartCols;            // start-up columns setting
extern i64 gStartRows;            // start-up rows setting
extern bool gDefaultUnicode;      // a new document is a Unicode document
extern std::string gCfgReturn;    // screen to return to when the configuration screen closes
extern std::string gCfgSnapshot;  // configuration text taken when that screen opened
// What reading the configuration file skipped, for the configuration screen ("" when nothing).
extern std::string gCfgSkipped;

// Puts every global above back to its start value (tests call it before each case).
void resetGlobals();
