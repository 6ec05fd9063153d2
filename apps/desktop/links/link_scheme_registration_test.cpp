/*
 * Gives each registration test a temporary directory in which the applications folder does not
 * exist until the test or the code makes it. These tests cover the outcomes written, already ours
 * and a failure text; the last test checks the quoting of the Exec line without touching the disk.
 */
#include "apps/desktop/links/link_scheme_registration.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "sdk/store/testing/temp_directory.hpp"

namespace halvorsine::desktop {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class LinkSchemeRegistrationTest : public ::testing::Test {
 protected:
  fs::path applications() const { return data_ / "applications"; }
  fs::path entry() const { return applications() / kLinkSchemeEntryName; }

  // Must stay declared before data_, which is initialised from its path.
  sdk::store::testing::TempDirectory scratch_;
  const fs::path data_ = scratch_.path() / "data";
  const fs::path program_ = "/opt/halvorsine/halvorsine";
};

TEST_F(LinkSchemeRegistrationTest, AMissingEntryIsWrittenForThisProgramAndItsScheme) {
  EXPECT_EQ(register_link_scheme(applications(), program_),
            (std::variant<LinkSchemeRegistration, std::string>(LinkSchemeRegistration::written)));
  const auto text = read_text(entry());
  EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << text;
  // The line breaks on both sides make this match a whole line.
  EXPECT_NE(text.find("\nExec=\"/opt/halvorsine/halvorsine\" %u\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nMimeType=x-scheme-handler/org.halvorsine.desktop;\n"), std::string::npos);
  // A successful rename leaves no temporary behind.
  EXPECT_FALSE(fs::exists(fs::path(entry()).concat(".new")));
}

TEST_F(LinkSchemeRegistrationTest, AnEntryNamingAnotherProgramIsRewritten) {
  fs::create_directories(applications());
  // The unnamed stream closes at the end of the statement, so the text is on disk before the
  // registration reads it.
  std::ofstream(entry()) << "[Desktop Entry]\nExec=\"/old/place/halvorsine\" %u\n";
  EXPECT_EQ(register_link_scheme(applications(), program_),
            (std::variant<LinkSchemeRegistration, std::string>(LinkSchemeRegistration::written)));
  EXPECT_NE(read_text(entry()).find(desktop_entry_exec_line(program_)), std::string::npos);
  EXPECT_EQ(read_text(entry()).find("/old/place"), std::string::npos);
}

TEST_F(LinkSchemeRegistrationTest, AnEntryAlreadyNamingThisProgramIsLeftUntouched) {
  fs::create_directories(applications());
  // The name and the second group differ from what would be written, so a rewrite would show. The
  // other Exec line must not affect the comparison.
  const auto own = "[Desktop Entry]\nName=Mine\n" + desktop_entry_exec_line(program_) +
                   "\n[Desktop Action x]\nExec=other\n";
  std::ofstream(entry()) << own;
  EXPECT_EQ(
      register_link_scheme(applications(), program_),
      (std::variant<LinkSchemeRegistration, std::string>(LinkSchemeRegistration::already_ours)));
  EXPECT_EQ(read_text(entry()), own);
}

TEST_F(LinkSchemeRegistrationTest, AnUnwritableFolderIsReportedNotThrown) {
  fs::create_directories(data_);
  // A regular file in the folder's place makes creating the folder fail whatever rights the test
  // runs with.
  std::ofstream(applications()) << "a file where the folder should be";
  const auto outcome = register_link_scheme(applications(), program_);
  ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
}

TEST(DesktopEntryExecLineTest, QuotesThePathByTheDesktopEntryRules) {
  // The raw strings show the line as stored. One backslash in the path becomes two by quoting and
  // four by escaping, while a real line break becomes a backslash and an "n".
  const struct {
    const char* path;
    const char* line;
  } cases[] = {
      {"/opt/h/halvorsine", R"(Exec="/opt/h/halvorsine" %u)"},
      {"/home/a b/halvorsine", R"(Exec="/home/a b/halvorsine" %u)"},
      {"/x/\"q\"/h", R"(Exec="/x/\\"q\\"/h" %u)"},
      {"/x/$HOME`id`/h", R"(Exec="/x/\\$HOME\\`id\\`/h" %u)"},
      {"/x/back\\slash/h", R"(Exec="/x/back\\\\slash/h" %u)"},
      {"/x/100%/h", R"(Exec="/x/100%%/h" %u)"},
      {"/x/line\nbreak/h", R"(Exec="/x/line\nbreak/h" %u)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(desktop_entry_exec_line(c.path), c.line) << c.path;
}

}  // namespace
}  // namespace halvorsine::desktop
