// Dictionaries at an address are fetched on a worker thread: the editor goes on taking keys, Esc
// lets go of a server that never answers, and the check starts by itself once the file is in.
#include "tools/downloads.h"

#include <gtest/gtest.h>

#include <thread>

#include "input/keys.h"
#include "input/writing_tools.h"
#include "platform/files.h"
#include "support/document_support.h"
#include "support/local_http_server.h"
#include "support/no_desktop.h"
#include "support/scratch_home.h"
#include "tools/dictionary.h"

namespace {

class DownloadsTest : public ::testing::Test {
   protected:
    void SetUp() override { resetGlobals(); }
    static void keys(std::initializer_list<const char*> ks) {
        for (const char* k : ks) Form_Key(k);
    }
    ScratchHome home;
    LocalHttpServer server;
};

TEST_F(DownloadsTest, ASilentServerNeverHoldsTheEditorAndEscLetsItGo) {
    server.route("/never.dic", {200, "", "", true});
    gDictPath = server.url("/never.dic");
    loadDocument({"teh cat"});
    keys({"ctrl+q", "n"});
    ASSERT_TRUE(downloadRunning());
    ASSERT_EQ(startedTimers().size(), 1u);
    std::thread worker(startedTimers()[0]);
    keys({"x"});  // the editor goes on
    EXPECT_EQ(gLines[0], "xteh cat");
    EXPECT_EQ(downloadProgressText(), "Downloading dictionary\u2026 0.0 MB \u2014 Esc to cancel");
    keys({"esc"});
    EXPECT_FALSE(downloadRunning());
    EXPECT_EQ(gMessage, "Download of the dictionary cancelled");
    worker.join();  // the worker lets go of the server by itself
    pollDownload();
    EXPECT_EQ(gPromptMode, "");
    EXPECT_FALSE(pathExists(cachedDataPath(gDictPath)));
}

TEST_F(DownloadsTest, TheCheckStartsOnceTheFileIsInAndFailuresSayWhy) {
    server.route("/words", {200, "the\ncat\n", "", false});
    gDictPath = server.url("/words");
    loadDocument({"teh cat"});
    keys({"ctrl+q", "n"});
    ASSERT_EQ(startedTimers().size(), 1u);
    startedTimers()[0]();
    EXPECT_TRUE(downloadRunning());
    pollDownload();
    EXPECT_FALSE(downloadRunning());
    EXPECT_EQ(gPromptMode, "spell");
    EXPECT_EQ(gSpellWord, "teh");
    EXPECT_EQ(ScratchDir::read(cachedDataPath(gDictPath)), "the\ncat\n");

    resetGlobals();
    startedTimers().clear();
    gThesPath = server.url("/gone.dat");
    loadDocument({"cat"});
    startThesaurus();
    ASSERT_EQ(startedTimers().size(), 1u);
    startedTimers()[0]();
    pollDownload();
    EXPECT_EQ(gMessage, "Cannot download the thesaurus (" + gThesPath + "): HTTP status 404");
    EXPECT_EQ(gPromptMode, "");
}

}  // namespace
