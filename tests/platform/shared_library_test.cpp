/*
 * Loading a shared library by name gives a null handle and an error naming the library when it is
 * absent, and the same handle when loaded again; bindSymbol fills a typed function pointer or
 * names the missing symbol.
 */
#include "platform/shared_library.h"

#include <gtest/gtest.h>

TEST(SharedLibrary, LoadsByNameAndSaysWhatIsMissing) {
    std::string error;
    EXPECT_EQ(loadSharedLibrary("libquillory-absent.so.9", error), nullptr);
    EXPECT_NE(error.find("libquillory-absent.so.9"), std::string::npos) << error;

    error.clear();
    void* libc = loadSharedLibrary("libc.so.6", error);
    ASSERT_NE(libc, nullptr) << error;
    EXPECT_EQ(loadSharedLibrary("libc.so.6", error), libc);
    size_t (*length)(const char*) = nullptr;
    ASSERT_TRUE(bindSymbol(libc, "strlen", length, error)) << error;
    EXPECT_EQ(length("four"), 4u);
    EXPECT_FALSE(bindSymbol(libc, "quillory_no_such_function", length, error));
    EXPECT_NE(error.find("quillory_no_such_function"), std::string::npos) << error;
}
