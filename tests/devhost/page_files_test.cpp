/*
 * Runs PageFiles on a small page folder built afresh for each fixture test, with a file outside
 * that folder and a link that leads out to it. The cases cover what is served and marked, what is
 * refused, and what falls back to the entry document. The marking function is also tested alone on
 * plain strings.
 */
#include "tests/devhost/page_files.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace halvorsine::devhost {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the text is written out before a
  // test reads the file.
  std::ofstream(file, std::ios::binary) << text;
}

class PageFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder name, so tests of this fixture do not share files, and
    // leftovers of an earlier run are removed first.
    base_ = fs::temp_directory_path() /
            ("devhost-page-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    write(base_ / "page/index.html", "<!doctype html><html><head><title>H</title></head></html>");
    write(base_ / "page/assets/app.js", "console.log(1)");
    write(base_ / "page/e2e/bridge.html", "<html><HEAD lang=en></HEAD></html>");
    write(base_ / "page/probe/index.html", "<p>probe</p>");
    write(base_ / "secret.txt", "outside");
    // The link leads to the parent of the page folder, so /escape/secret.txt names an existing
    // file whose resolved path lies outside the root.
    fs::create_directory_symlink(base_, base_ / "page/escape");
  }
  void TearDown() override { fs::remove_all(base_); }

  fs::path base_;
};

TEST_F(PageFilesTest, ServesFilesWithTheirTypesAndMarksDocuments) {
  PageFiles page(base_ / "page");
  auto index = page.find("/");
  ASSERT_TRUE(index);
  EXPECT_TRUE(index->document);
  EXPECT_EQ(index->content_type, "text/html; charset=utf-8");
  EXPECT_EQ(index->body, "<!doctype html><html><head>" + std::string(kDevHostMeta) +
                             "<title>H</title></head></html>");

  auto script = page.find("/assets/app.js?v=1#top");
  ASSERT_TRUE(script);
  EXPECT_FALSE(script->document);
  EXPECT_EQ(script->content_type, "text/javascript; charset=utf-8");
  EXPECT_EQ(script->body, "console.log(1)");

  auto folder = page.find("/probe/");
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->body, std::string(kDevHostMeta) + "<p>probe</p>");

  // "%62" is the letter b. The head tag is in capitals and has an attribute, so the mark belongs
  // after its closing bracket.
  auto nested = page.find("/e2e/%62ridge.html");
  ASSERT_TRUE(nested);
  EXPECT_EQ(nested->body, "<html><HEAD lang=en>" + std::string(kDevHostMeta) + "</HEAD></html>");
}

TEST_F(PageFilesTest, RefusesEverythingOutsideTheFolderOrNotAFile) {
  PageFiles page(base_ / "page");
  // /missing.js has a well-formed path, so it is refused only as long as it does not count as a
  // page route.
  for (const char* target :
       {"/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt", "/%2E%2E%2Fsecret.txt",
        "/assets/..%2f..%2fsecret.txt", "/escape/secret.txt", "/missing.js", "/../../etc/passwd",
        "/assets/app.js%00.html", "/assets\\app.js", "/%zz", "/%4", "relative.html", ""}) {
    EXPECT_FALSE(page.find(target)) << target;
  }
}

TEST_F(PageFilesTest, RoutesOfThePageLoadItsEntryDocument) {
  PageFiles page(base_ / "page");
  const auto index = page.find("/");
  ASSERT_TRUE(index);
  // /assets is a real folder, but without a trailing slash it resolves to a directory rather than
  // a regular file, and so is answered as a route.
  for (const char* route : {"/welcome", "/r/!room:example.org", "/assets", "/space/a/b?x=1"}) {
    const auto answer = page.find(route);
    ASSERT_TRUE(answer) << route;
    EXPECT_EQ(answer->body, index->body) << route;
  }
}

TEST(WithDevHostMark, FindsTheHeadTagNotAHeaderAndFallsBackToTheStart) {
  const std::string meta(kDevHostMeta);
  EXPECT_EQ(with_devhost_mark("<header></header><head></head>"),
            "<header></header><head>" + meta + "</head>");
  EXPECT_EQ(with_devhost_mark("<p>no head</p>"), meta + "<p>no head</p>");
}

}  // namespace
}  // namespace halvorsine::devhost
