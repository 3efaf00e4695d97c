#include "state/line_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

// The text a change record gives back when applied to the lines as they are now.
Lines applyRecord(Lines lines, const LineDelta& d) {
    if (d.inLine) {
        lines[static_cast<size_t>(d.lo)].replace(static_cast<size_t>(d.byteLo),
                                                 static_cast<size_t>(d.byteLen), d.bytes);
        return lines;
    }
    Lines out(lines.begin(), lines.begin() + d.lo);
    for (const Line& line : d.lines) out.emplace_back(line.view());
    out.insert(out.end(), lines.begin() + d.lo + d.refCount, lines.end());
    return out;
}

// Random replaces of every size, across and within chunks, against a plain vector; the removed
// elements must come out in order.
TEST(ChunkedList, BehavesLikeAVectorUnderRandomReplaces) {
    std::mt19937 rng(7);
    std::vector<int> model;
    ChunkedList<int> list;
    int next = 0;
    for (int step = 0; step < 3000; ++step) {
        const size_t at = rng() % (model.size() + 1);
        const size_t big = step % 97 == 0 ? 5000 : step % 13 == 0 ? 700 : 4;
        const size_t count = std::min<size_t>(rng() % big, model.size() - at);
        std::vector<int> items(rng() % (step % 89 == 0 ? 4000 : 6));
        for (int& v : items) v = next++;
        const std::vector<int> want(model.begin() + static_cast<long>(at),
                                    model.begin() + static_cast<long>(at + count));
        model.erase(model.begin() + static_cast<long>(at),
                    model.begin() + static_cast<long>(at + count));
        model.insert(model.begin() + static_cast<long>(at), items.begin(), items.end());
        std::vector<int> removed;
        list.replace(at, count, std::vector<int>(items), &removed);
        ASSERT_EQ(removed, want) << step;
        ASSERT_EQ(list.size(), model.size()) << step;
        if (!model.empty()) {
            const size_t probe = rng() % model.size();
            ASSERT_EQ(list[probe], model[probe]) << step;
        }
        if (step % 100 == 0) {
            ASSERT_TRUE(list == model) << step;
        }
    }
    EXPECT_TRUE(list == model);
    list.resize(3, -1);
    EXPECT_TRUE(list == std::vector<int>(model.begin(), model.begin() + 3));
    list.clear();
    list.resize(2, 9);
    list.push_back(4);
    EXPECT_TRUE(list == (std::vector<int>{9, 9, 4}));
}

// Random line and byte edits (of borrowed lines cut from shared text and of owned ones, short
// and long, through the store and through LineRef) against a vector of strings. The change
// record, applied to the lines as they are, must give back the lines as they were when it was
// last emptied.
TEST(LineStore, MatchesAVectorAndItsRecordGivesBackTheOldLines) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](size_t n) { return n == 0 ? 0 : rng() % n; };
        std::string text;
        for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\n";
        LineDelta record;
        LineStore store;
        store.assignText(TextBytes(text));
        store.recordChangesIn(&record);
        Lines model = store.toVector();
        Lines before = model;
        for (int step = 0; step < 600; ++step) {
            const size_t n = model.size();
            const int op = static_cast<int>(rng() % 10);
            if (op <= 2) {  // lines replaced, now and then many at once
                const size_t lo = pick(n + 1);
                const size_t count = std::min<size_t>(pick(step % 50 == 0 ? 2500 : 4), n - lo);
                Lines added;
                for (size_t k = pick(step % 41 == 0 ? 1800 : 4); k > 0; --k)
                    added.push_back("new " + std::to_string(step) + "." + std::to_string(k));
                std::vector<Line> lines;
                for (const std::string& l : added) lines.emplace_back(l);
                model.erase(model.begin() + static_cast<long>(lo),
                            model.begin() + static_cast<long>(lo + count));
                model.insert(model.begin() + static_cast<long>(lo), added.begin(), added.end());
                store.replaceLines(lo, count, std::move(lines));
            } else if (op <= 6 && n > 0) {  // bytes of one line, sometimes a long one
                const size_t row = pick(n);
                if (pick(30) == 0) {
                    model[row] = std::string(200000 + pick(1000), 'x');
                    store[row] = model[row];
                }
                const size_t pos = pick(model[row].size() + 1);
                const size_t count = std::min<size_t>(pick(4), model[row].size() - pos);
                const std::string bytes(pick(3), static_cast<char>('a' + pick(26)));
                model[row].replace(pos, count, bytes);
                store.replaceBytes(row, pos, count, bytes);
            } else if (op == 7 && n > 0) {  // through LineRef, as std::string has it
                const size_t row = pick(n);
                store[row] += "!";
                model[row] += "!";
                store[row].pop_back();
                model[row].pop_back();
                store[row].insert(0, "<");
                model[row].insert(0, "<");
            } else if (op == 8 && pick(10) == 0) {
                const std::string fresh = pick(2) ? "a\nb\n" : text;
                store.assignText(TextBytes(fresh));
                model = store.toVector();
                ASSERT_EQ(model.size(),
                          static_cast<size_t>(std::count(fresh.begin(), fresh.end(), '\n')) + 1);
            } else {
                // What undo does at the start of a key: the record gives back the old lines,
                // then starts again from the present ones.
                ASSERT_EQ(applyRecord(model, record), before) << seed << "/" << step;
                record = LineDelta{};
                before = model;
            }
            ASSERT_EQ(store.size(), model.size()) << seed << "/" << step;
            if (!model.empty()) {
                const size_t probe = pick(model.size());
                ASSERT_EQ(store[probe], model[probe]) << seed << "/" << step;
            }
        }
        ASSERT_TRUE(store == model);
        ASSERT_EQ(applyRecord(model, record), before) << seed;
    }
}

// A line edited a character at a time keeps room to grow, and gives it back when it is cut
// short; bytes taken from the line itself are safe to put back into it.
TEST(Line, GrowsInPlaceAndGivesBackRoom) {
    Line line(std::string(100000, 'a'));
    line.replace(0, 0, "x");
    const char* grown = line.view().data();
    for (int i = 0; i < 1000; ++i) line.replace(0, 0, "y");
    // The bytes move within the room they had, by at most what was typed before them.
    const std::ptrdiff_t moved = grown - line.view().data();
    EXPECT_TRUE(moved >= 0 && moved <= 1000) << "typing moved the line to new memory";
    line.replace(10, line.size() - 10, "");
    EXPECT_NE(line.view().data(), grown) << "the short line kept the long one's memory";
    EXPECT_EQ(line.view(), "yyyyyyyyyy");
    line.replace(5, 0, line.view().substr(0, 5));
    EXPECT_EQ(line.view(), std::string(15, 'y'));
}

// Edits of every size anywhere in short and long lines, against a plain string: whichever end of
// its room a line's bytes move into, they read back as the string does.
TEST(Line, EditsAnywhereMatchAString) {
    std::mt19937 rng(11);
    for (size_t start : {0, 10, 5000, 70000}) {
        Line line(std::string(start, 's'));
        std::string want(start, 's');
        for (int i = 0; i < 3000; ++i) {
            const size_t pos = rng() % (want.size() + 1);
            const size_t count = rng() % 4 == 0 ? rng() % (want.size() - pos + 1) % 50 : 0;
            std::string bytes(rng() % 3 == 0 ? 0 : 1 + rng() % 9, static_cast<char>('a' + i % 26));
            if (rng() % 50 == 0) bytes.assign(rng() % 8000, 'B');
            line.replace(pos, count, bytes);
            want.replace(pos, count, bytes);
            ASSERT_EQ(line.view(), want) << "start " << start << " step " << i;
        }
        // Bytes taken from the line itself, near each end of a long line.
        if (want.size() > 20) {
            line.replace(3, 0, line.view().substr(want.size() - 10, 10));
            want.replace(3, 0, want.substr(want.size() - 10, 10));
            line.replace(want.size() - 2, 1, line.view().substr(0, 7));
            want.replace(want.size() - 2, 1, want.substr(0, 7));
            EXPECT_EQ(line.view(), want);
        }
    }
}

// Lines that cannot borrow (longer than the borrowed form holds, or cut from more blocks than
// the table has places for) are copied, and read back the same.
TEST(Line, LinesThatCannotBorrowAreCopied) {
    std::vector<Line> kept;
    const std::string huge(size_t{33} << 20, 'h');
    TextBytes(huge + "\nb").cutLines([&](Line&& line) { kept.push_back(std::move(line)); });
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_FALSE(kept[0].borrowed());
    EXPECT_EQ(kept[0].view(), huge);
    EXPECT_EQ(kept[1].view(), "b");
    for (size_t i = 0; i < Line::kMaxBlocks + 10; ++i)
        TextBytes("text " + std::to_string(i)).cutLines([&](Line&& line) {
            kept.push_back(std::move(line));
        });
    EXPECT_TRUE(kept[2].borrowed());
    EXPECT_FALSE(kept.back().borrowed());
    for (size_t i = 0; i < Line::kMaxBlocks + 10; ++i)
        EXPECT_EQ(kept[2 + i].view(), "text " + std::to_string(i));
}

}  // namespace
