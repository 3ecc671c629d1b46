/*
 * Checks that a widget manager makes one font for each name, asks its factory only once even for
 * bytes it refuses, and deletes its fonts with itself. The fixture writes small files under the
 * fonts root, installs its own file system and sets a factory that logs the bytes it gets.
 * CountedFont reports its deletion to the fixture, which makes the end of ownership visible.
 */
#include "widgets/manager/widget_font_library.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/widget_font.h"
#include "support/files/temp_dir.h"
#include "support/media/silent_font.h"
#include "system/io/disk_file_system.h"
#include "system/resources/resource_name.h"
#include "widgets/manager/widget_manager.h"

namespace tsr {
namespace {

class CountedFont : public test::SilentFont {
 public:
  explicit CountedFont(int* deleted) : deleted_(deleted) {}
  // The counter lives in the fixture because the font itself is gone after delete this.
  void Delete() override {
    ++*deleted_;
    delete this;
  }

 private:
  int* deleted_;
};

ResourceName PathName(const char* path) {
  ResourceName name;
  ResourceNameFromTextUnregistered(name, path);
  return name;
}

// Files under "$fonts:"; the factory takes bytes that start with "FONT" as a font.
class WidgetFontLibraryTest : public testing::Test {
 protected:
  WidgetFontLibraryTest() {
    dir_.Write("a.ttf", "FONT a");
    dir_.Write("b.ttf", "FONT b");
    dir_.Write("notes.txt", "not a font");
    files_.AddRoot("fonts", dir_.path());
    previous_ = SetFileSystem(&files_);
    manager_->SetFontFactory([this](std::vector<uint8_t> bytes) -> WidgetFont* {
      // Logged before the check, so refused bytes appear in asked_ as well.
      asked_.emplace_back(bytes.begin(), bytes.end());
      if (std::string(bytes.begin(), bytes.end()).rfind("FONT", 0) != 0) return nullptr;
      return new CountedFont(&deleted_);
    });
  }
  ~WidgetFontLibraryTest() override { SetFileSystem(previous_); }

  test::TempDir dir_;
  DiskFileSystem files_;
  FileSystem* previous_ = nullptr;
  std::vector<std::string> asked_;
  int deleted_ = 0;
  // Declared last and so destroyed first, while deleted_, which its fonts write to, still exists.
  // The optional lets a test end the manager early with reset().
  std::optional<WidgetManager> manager_{std::in_place};
};

TEST_F(WidgetFontLibraryTest, EachNameIsMadeOnceAndKeptWhileTheManagerLives) {
  WidgetFont* a = manager_->GetFont(PathName("$fonts:a.ttf"), 0, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(manager_->GetFont(PathName("$fonts:a.ttf"), 16, 1), a);
  WidgetFont* b = manager_->GetFont(PathName("$fonts:b.ttf"), 0, 0);
  EXPECT_NE(b, nullptr);
  EXPECT_NE(b, a);
  EXPECT_EQ(asked_, (std::vector<std::string>{"FONT a", "FONT b"}));
  // Two GetFont calls for this name left the count at 1: callers get a borrowed pointer, and a and
  // b must not be used after the reset below.
  EXPECT_EQ(a->RefCount(), 1);
  manager_.reset();
  EXPECT_EQ(deleted_, 2);
}

TEST_F(WidgetFontLibraryTest, MissingAndNonFontFilesGiveNoneAndAreAskedOnce) {
  EXPECT_EQ(manager_->GetFont(PathName("$fonts:missing.ttf"), 0, 0), nullptr);
  EXPECT_EQ(manager_->GetFont(PathName("$fonts:notes.txt"), 0, 0), nullptr);
  EXPECT_EQ(manager_->GetFont(PathName("$fonts:notes.txt"), 0, 0), nullptr);
  EXPECT_EQ(manager_->GetFont(ResourceName(), 0, 0), nullptr);
  // Only the file that exists reached the factory, once.
  EXPECT_EQ(asked_, std::vector<std::string>{"not a font"});
}

TEST(WidgetFontLibraryNoFactoryTest, WithoutAFactoryThereAreNoFonts) {
  WidgetManager manager;
  EXPECT_EQ(manager.GetFont(PathName("$fonts:a.ttf"), 0, 0), nullptr);
}

}  // namespace
}  // namespace tsr
