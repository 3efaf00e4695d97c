/*
 * Runs the same random replaces on a LineStore and on a vector of strings, checking after each one
 * that the sizes agree and a random line matches, then compares the whole contents, a slice, and a
 * replace on a cleared store.
 */
#include "document/line_store.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Random replaces across chunk boundaries, checked line for line against a plain vector.
TEST(LineStore, BehavesLikeAVectorUnderRandomReplaces) {
    // Fixed seed, so any failing step can be reproduced.
    std::mt19937 rng(7);
    std::vector<std::string> model;
    for (int i = 0; i < 3000; ++i) model.push_back("line " + std::to_string(i));
    LineStore store;
    store.assign(model);
    for (int step = 0; step < 400; ++step) {
        const size_t lo = rng() % (model.size() + 1);
        // Most steps remove 0 to 3 lines, but every 50th removes up to 1499, clamped to the lines
        // after lo; lo may equal the size, which makes the step an append.
        const size_t count =
            std::min<size_t>(rng() % (step % 50 == 0 ? 1500 : 4), model.size() - lo);
        std::vector<std::string> lines;
        for (size_t k = rng() % (step % 37 == 0 ? 1200 : 3); k > 0; --k)
            lines.push_back("new " + std::to_string(step) + "." + std::to_string(k));
        model.erase(model.begin() + static_cast<long>(lo),
                    model.begin() + static_cast<long>(lo + count));
        model.insert(model.begin() + static_cast<long>(lo), lines.begin(), lines.end());
        store.replace(lo, count, lines);
        ASSERT_EQ(store.size(), model.size()) << step;
        if (!model.empty()) {
            const size_t probe = rng() % model.size();
            ASSERT_EQ(store[probe], model[probe]) << step;
        }
    }
    EXPECT_EQ(store.toVector(), model);
    EXPECT_EQ(store.slice(10, 20),
              std::vector<std::string>(model.begin() + 10, model.begin() + 20));

    store.clear();
    EXPECT_TRUE(store.empty());
    store.replace(5, 3, {"only"});  // out of range on an empty store: appended
    EXPECT_EQ(store.toVector(), std::vector<std::string>{"only"});
}

}  // namespace
