#include "document/undo.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "document/buffer.h"
#include "support/key_support.h"

namespace {

// The behaviour undo must have, written the plain way: whole texts compared and copied.
struct ReferenceUndo {
    struct Entry {
        std::string text;
        i64 row, col;
    };
    std::vector<Entry> undo, redo;
    std::string last;
    i64 lastRow = 0, lastCol = 0;

    void push(Entry e) {
        undo.push_back(std::move(e));
        if (undo.size() > 200) undo.erase(undo.begin());
    }
    void reconcile() {
        const std::string t = joinDoc();
        if (t != last) {
            push({last, lastRow, lastCol});
            last = t;
            redo.clear();
        }
        lastRow = gRow;
        lastCol = gCol;
    }
    void sync() {
        last = joinDoc();
        lastRow = gRow;
        lastCol = gCol;
    }
    // Returns the text and cursor the document must show afterwards.
    Entry step(std::vector<Entry>& from, std::vector<Entry>& to, bool toIsUndo) {
        Entry present{joinDoc(), gRow, gCol};
        if (toIsUndo)
            push(present);
        else
            to.push_back(present);
        Entry e = from.back();
        from.pop_back();
        last = e.text;
        return e;
    }
};

class UndoTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetGlobals();
        setDoc("");
        syncUndoBaseline();
    }
};

TEST_F(UndoTest, EachChangingKeyIsOneStep) {
    pressKeys({"a"});
    pressKeys({"b"});
    pressKeys({"c"});
    reconcileUndo();  // the key that chooses Undo records the last change first
    const std::string want[] = {"ab", "a", ""};
    for (const std::string& w : want) {
        doUndo();
        EXPECT_EQ(joinDoc(), w);
        EXPECT_EQ(gCol, static_cast<i64>(w.size()));
        EXPECT_EQ(gMessage, "Undid last change");
        reconcileUndo();
    }
    doUndo();
    EXPECT_EQ(gMessage, "Nothing to undo");
    for (const char* w : {"a", "ab", "abc"}) {
        doRedo();
        EXPECT_EQ(joinDoc(), w);
        EXPECT_EQ(gMessage, "Redid change");
        reconcileUndo();
    }
    doRedo();
    EXPECT_EQ(gMessage, "Nothing to redo");
}

TEST_F(UndoTest, NewChangeEmptiesRedoAndCursorMovesAddNothing) {
    pressKeys({"x"});
    reconcileUndo();
    doUndo();
    reconcileUndo();
    pressKeys({"y"});
    reconcileUndo();
    doRedo();
    EXPECT_EQ(gMessage, "Nothing to redo");

    const i64 depth = undoDepth();
    gCol = 0;
    reconcileUndo();
    reconcileUndo();
    EXPECT_EQ(undoDepth(), depth);
}

TEST_F(UndoTest, CapKeepsTwoHundredSteps) {
    for (int i = 0; i < 250; ++i) pressKeys({"z"});
    reconcileUndo();
    for (int i = 0; i < 200; ++i) {
        doUndo();
        ASSERT_EQ(gMessage, "Undid last change") << i;
    }
    EXPECT_EQ(joinDoc(), std::string(50, 'z'));
    doUndo();
    EXPECT_EQ(gMessage, "Nothing to undo");
}

// The texts on the stacks hold no flags: a step keeps the flag of every line it does not rewrite,
// and a rewritten range's last line keeps the flag of the line end it shares with the old one.
TEST_F(UndoTest, UndoAndRedoKeepTheHardFlagsOfLinesTheyDoNotRewrite) {
    setDoc("Jane\nHigh St\nSpringfield\nbody");
    syncUndoBaseline();
    gHard = {true, true, true, false};
    gLines[3] = "body!";
    touchLine(3);
    reconcileUndo();
    gModified = false;
    doUndo();
    EXPECT_EQ(joinDoc(), "Jane\nHigh St\nSpringfield\nbody");
    EXPECT_EQ(gHard, (HardFlags{true, true, true, false}));
    EXPECT_TRUE(gModified);
    doRedo();
    EXPECT_EQ(gHard, (HardFlags{true, true, true, false}));

    // A line split in two: undo joins them back, and the line keeps its paragraph end.
    reconcileUndo();
    gLines[1] = "High";
    gLines.insert(gLines.begin() + 2, " St");
    noteLinesChanged(1, 3);
    gHard = {true, false, true, true, false};
    reconcileUndo();
    doUndo();
    EXPECT_EQ(joinDoc(), "Jane\nHigh St\nSpringfield\nbody!");
    EXPECT_EQ(gHard, (HardFlags{true, true, true, false}));
}

TEST_F(UndoTest, UndoWithoutReconcileGoesOneFurther) {
    // Undo chosen with the mouse right after typing: the newest text lands on the redo stack.
    pressKeys({"a"});
    pressKeys({"b"});
    doUndo();  // "b" was never recorded
    EXPECT_EQ(joinDoc(), "");
    doRedo();
    EXPECT_EQ(joinDoc(), "ab");
}

TEST_F(UndoTest, LoadingMovesTheBaselineButKeepsHistory) {
    pressKeys({"a"});
    reconcileUndo();
    setDoc("loaded\nfile");
    syncUndoBaseline();
    doUndo();
    EXPECT_EQ(joinDoc(), "");  // back past the load, as with whole-text snapshots
    doRedo();
    EXPECT_EQ(joinDoc(), "loaded\nfile");
}

TEST_F(UndoTest, EditsOnALongLineStoreOnlyTheBytesThatChanged) {
    const std::string longLine(1 << 20, 'x');
    setDoc(longLine);
    syncUndoBaseline();
    gCol = 500000;
    for (int i = 0; i < 50; ++i) pressKeys({"ab"});
    reconcileUndo();
    size_t stored = 0;
    for (const LineDelta& d : gUndoDoc) {
        stored += d.bytes.size();
        for (const Line& l : d.lines) stored += l.size();
    }
    EXPECT_LT(stored, 1000u);
    for (int i = 0; i < 50; ++i) doUndo();
    EXPECT_EQ(joinDoc(), longLine);
    for (int i = 0; i < 50; ++i) doRedo();
    EXPECT_EQ(joinDoc().size(), longLine.size() + 100);
}

// Typing into a long line of words, at its start and in its middle, with word wrap cutting it
// and without: undo gives back the exact bytes. The stack keeps 200 steps, so 200 keys undo to
// the original text, and of 2000 keys the last 200 undo to the text after the first 1800.
TEST_F(UndoTest, TypingIntoALongLineUndoesToTheExactBytes) {
    std::string line;
    while (line.size() < (64 << 10)) line += "word after word ";
    std::string typed;
    for (int i = 0; typed.size() < 2000; ++i) typed += i % 3 != 0 ? "text " : "more ";
    typed.resize(2000);
    for (const bool wrap : {false, true}) {
        for (const ByteOffset at : {ByteOffset{0}, ByteOffset{30000}}) {
            SCOPED_TRACE(testing::Message() << (wrap ? "word wrap" : "no wrap") << " at " << at);
            auto start = [&] {
                resetGlobals();
                gWordWrap = wrap;
                setDoc(line);
                syncUndoBaseline();
                gCol = at;
            };
            start();
            typeKeys(typed.substr(0, 200));
            const std::string after200 = joinDoc();
            reconcileUndo();
            for (int i = 0; i < 200; ++i) doUndo();
            EXPECT_EQ(joinDoc(), line);
            for (int i = 0; i < 200; ++i) doRedo();
            EXPECT_EQ(joinDoc(), after200);

            start();
            typeKeys(typed.substr(0, 1800));
            const std::string after1800 = joinDoc();
            typeKeys(typed.substr(1800));
            reconcileUndo();
            for (int i = 0; i < 200; ++i) doUndo();
            EXPECT_EQ(joinDoc(), after1800);
        }
    }
}

// Random edits, loads, undos and redos, compared step by step with the whole-text behaviour.
TEST_F(UndoTest, MatchesWholeTextSnapshotsOnRandomEdits) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        resetGlobals();
        setDoc("alpha\nbeta\ngamma\ndelta");
        ReferenceUndo ref;
        syncUndoBaseline();
        ref.sync();
        std::mt19937 rng(seed);
        auto pick = [&](i64 n) { return static_cast<i64>(rng() % static_cast<unsigned>(n)); };
        for (int step = 0; step < 400; ++step) {
            const int op = static_cast<int>(rng() % 12);
            const i64 n = static_cast<i64>(gLines.size());
            if (op <= 2) {  // change a line in place
                const i64 r = pick(n);
                gLines[static_cast<size_t>(r)] += static_cast<char>('a' + pick(3));
                touchLine(r);
            } else if (op == 3) {
                lineInsertAt(pick(n + 1), std::string(1, static_cast<char>('p' + pick(3))));
            } else if (op == 4 && n > 1) {
                lineRemoveAt(pick(n));
            } else if (op == 5) {  // a change undone within the same key
                const i64 r = pick(n);
                gLines[static_cast<size_t>(r)] += "!";
                touchLine(r);
                gLines[static_cast<size_t>(r)].pop_back();
                touchLine(r);
            } else if (op == 6 && pick(8) == 0) {
                setDoc(pick(2) ? "x\ny" : joinDoc() + "\nmore");
                if (pick(2)) {
                    syncUndoBaseline();
                    ref.sync();
                }
            } else if (op == 7 || op == 8) {
                ref.reconcile();
                reconcileUndo();
                if (ref.undo.empty()) {
                    doUndo();
                    ASSERT_EQ(gMessage, "Nothing to undo");
                } else {
                    auto e = ref.step(ref.undo, ref.redo, false);
                    doUndo();
                    ASSERT_EQ(joinDoc(), e.text) << "seed " << seed << " step " << step;
                    ref.sync();
                }
            } else if (op == 9) {
                ref.reconcile();
                reconcileUndo();
                if (ref.redo.empty()) {
                    doRedo();
                    ASSERT_EQ(gMessage, "Nothing to redo");
                } else {
                    auto e = ref.step(ref.redo, ref.undo, true);
                    doRedo();
                    ASSERT_EQ(joinDoc(), e.text) << "seed " << seed << " step " << step;
                    ref.sync();
                }
            } else {
                gRow = pick(static_cast<i64>(gLines.size()));
                gCol = 0;
                ref.reconcile();
                reconcileUndo();
            }
            ASSERT_EQ(undoDepth(), static_cast<i64>(ref.undo.size())) << seed << "/" << step;
            ASSERT_EQ(redoDepth(), static_cast<i64>(ref.redo.size())) << seed << "/" << step;
        }
        // Walk the whole history both ways: every stored text must come back exactly.
        ref.reconcile();
        reconcileUndo();
        while (!ref.undo.empty()) {
            auto e = ref.step(ref.undo, ref.redo, false);
            doUndo();
            ASSERT_EQ(joinDoc(), e.text) << "seed " << seed;
            ASSERT_EQ(gRow, std::min<i64>(e.row, lastRow()));
            ref.sync();
        }
        while (!ref.redo.empty()) {
            auto e = ref.step(ref.redo, ref.undo, true);
            doRedo();
            ASSERT_EQ(joinDoc(), e.text) << "seed " << seed;
            ref.sync();
        }
    }
}

}  // namespace
