/*
 * Runs install_package on real folders and PendingUpdate on a stub installer. Each fixture test
 * starts from an old program tree in a scratch folder, makes a package there and installs it, then
 * compares the program's tree, the recorded restarts and the names left beside it. The restart
 * callback only records its argument, so no program is launched. The PendingUpdate test uses a
 * plain file as its package, because its installer fails without reading it.
 */
#include "apps/desktop/update/install_package.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>

#include "apps/desktop/update/pending_update.hpp"
#include "sdk/store/testing/temp_directory.hpp"

namespace halvorsine::desktop {
namespace {

namespace fs = std::filesystem;

using Tree = std::map<std::string, std::string>;

void write_tree(const fs::path& root, const Tree& tree) {
  for (const auto& [name, content] : tree) {
    fs::create_directories((root / name).parent_path());
    std::ofstream(root / name, std::ios::binary) << content;
  }
}

// Keys are paths relative to `root`, so a tree read back equals the Tree it was written from. Only
// regular files are kept; an empty folder left behind would not show here.
Tree read_tree(const fs::path& root) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file())
      continue;
    std::ifstream in(entry.path(), std::ios::binary);
    tree[fs::relative(entry.path(), root).string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  }
  return tree;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // directory_iterator gives entries in no fixed order, so the names are sorted to compare with a
  // literal list.
  std::sort(names.begin(), names.end());
  return names;
}

// A scratch folder holding a stand-in program ("app/halvorsine" and its files) and packages.
class InstallPackageTest : public ::testing::Test {
 protected:
  InstallPackageTest() { write_tree(scratch_ / "app", installed_); }

  // Packs `tree` as a tar archive, the way a release is packed.
  fs::path pack(const Tree& tree) {
    const auto source = scratch_ / "source";
    // Starting from an empty source folder keeps files of an earlier release out of this archive.
    fs::remove_all(source);
    write_tree(source, tree);
    const auto package = scratch_ / "package";
    // With -C and "." the entries are relative to the source folder, so the executable sits at the
    // archive's top level and not under an "app" folder.
    const auto command = "tar -cf '" + package.string() + "' -C '" + source.string() + "' .";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // The source folder lies beside the program, so it must go before a test lists what the
    // install left there.
    fs::remove_all(source);
    return package;
  }

  std::optional<std::string> install(const fs::path& package) {
    return install_package(package, scratch_ / "app" / "halvorsine",
                           [this](const fs::path& program) { restarted_.push_back(program); });
  }

  sdk::store::testing::TempDirectory temporary_;
  // Members are initialised in declaration order: this path needs `temporary_` above it, and the
  // constructor's body needs both this and `installed_`.
  const fs::path scratch_ = temporary_.path();
  const Tree installed_ = {{"halvorsine", "old program"}, {"lib/old.so", "old library"}};
  std::vector<fs::path> restarted_;
};

TEST_F(InstallPackageTest, ReplacesTheProgramsFolderAndRestartsTheNewProgram) {
  const Tree release = {{"halvorsine", "new program"}, {"share/icon.svg", "<svg/>"}};
  const auto package = pack(release);

  EXPECT_EQ(install(package), std::nullopt);
  EXPECT_EQ(read_tree(scratch_ / "app"), release);
  // The new program takes over the old one's path, so the restart gets the same path that was
  // passed in.
  EXPECT_EQ(restarted_, std::vector<fs::path>{scratch_ / "app" / "halvorsine"});
  // Nothing of the swap is left beside the program.
  EXPECT_EQ(names_in(scratch_), (std::vector<std::string>{"app", "package"}));
}

TEST_F(InstallPackageTest, AFailedInstallLeavesTheProgramAsItWas) {
  const struct {
    const char* name;
    // A function, so that each package is made when its case runs. The first two cases write the
    // same "package" file, and making them all up front would leave only the last.
    std::function<fs::path()> package;
    const char* failure_start;
  } cases[] = {
      {"not an archive",
       [this] {
         std::ofstream(scratch_ / "package") << "not a tar archive";
         return scratch_ / "package";
       },
       "cannot unpack the update: "},
      {"without the program",
       [this] {
         return pack({{"readme", "no program here"}});
       },
       "the update does not hold halvorsine"},
      {"missing package", [this] { return scratch_ / "nowhere"; }, "cannot unpack the update: "},
  };
  for (const auto& c : cases) {
    const auto failure = install(c.package());
    ASSERT_TRUE(failure.has_value()) << c.name;
    EXPECT_TRUE(failure->starts_with(c.failure_start)) << c.name << ": " << *failure;
    EXPECT_EQ(read_tree(scratch_ / "app"), installed_) << c.name;
    EXPECT_TRUE(restarted_.empty()) << c.name;
    // Any other name here would be an unpacked folder or a moved-away copy that the failed install
    // did not clean up.
    for (const auto& name : names_in(scratch_))
      EXPECT_TRUE(name == "app" || name == "package") << c.name << ": left " << name;
  }
}

TEST(PendingUpdateTest, InstallTakesTheUpdateAndDropsItWhenItFails) {
  // The process id in the name keeps test runs that share the temporary folder apart.
  const auto package =
      fs::temp_directory_path() / ("halvorsine-pending-" + std::to_string(::getpid()));
  std::ofstream(package) << "bytes";
  PendingUpdate pending;
  std::vector<std::string> installed;
  const auto failing = [&](const DownloadedUpdate& update) -> std::optional<std::string> {
    installed.push_back(update.version);
    return "disk full";
  };

  // With an empty slot the installer is not called, which is why `installed` ends with a single
  // version after three calls.
  EXPECT_EQ(pending.install(failing), "no update");
  pending.put({"27.0.0", package});
  EXPECT_TRUE(pending.ready());
  // The failure empties the slot and deletes the package file, so the next call finds no update.
  EXPECT_EQ(pending.install(failing), "disk full");
  EXPECT_FALSE(pending.ready());
  EXPECT_FALSE(fs::exists(package));
  EXPECT_EQ(pending.install(failing), "no update");
  EXPECT_EQ(installed, std::vector<std::string>{"27.0.0"});
}

}  // namespace
}  // namespace halvorsine::desktop
