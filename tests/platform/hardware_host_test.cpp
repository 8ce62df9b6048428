// The hardware description's files on the host: names that stay in the folder, whole
// replacement of a file, symbolic links that lead out, and the real card's ports.
#include "platform/files/hardware_host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/card/direct_ports.h"
#include "platform/card/no_card_ports.h"
#include "support/temp_folder.h"

namespace viradav {
namespace {

// A scratch folder with small file helpers; the folder goes with the object.
struct TempFolder {
  testing::TempFolder Folder{"viradav-hw"};
  std::string Path = Folder.Path.string();
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path + "/" + name) << text;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path + "/" + name);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST(SafeFileNames, KeepFilesInsideTheFolder) {
  struct Case {
    const char* Name;
    bool Ok;
  };
  const Case cases[] = {
      {"socket1.bin", true},
      {"images/s 1.bin", true},
      {"./a.bin", true},
      {"a..b.bin", true},
      {"", false},
      {"/etc/passwd", false},
      {"../a.bin", false},
      {"a/../../b", false},
      {"a/..", false},
      {"..", false},
      {"a\\b", false},
      {"dir/", false},
      {"a#b", false},
      {"a\tb", false},
      {"a\nb", false},
      // a folder, not a file
      {".", false},
      {"a/.", false},
      {"./.", false},
      {"a/./b", true},
      // the program's own files in the folder, whatever the letter case or the way there
      {"VIRADAV.HW", false},
      {"viradav.hw", false},
      {"./VIRADAV.HW", false},
      {"VIRADAV.CFG", false},
      {"VIRADAV.$$$", false},
      {"viradav.$$n", false},
      {".//Viradav.$$O", false},
      {"parts/VIRADAV.HW", true},
      {"VIRADAV.BIN", true},
      {"VIRADAV.HW.bin", true},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_EQ(SafeFileName(c.Name, &why), c.Ok) << "\"" << c.Name << "\": " << why;
    EXPECT_EQ(why.empty(), c.Ok) << c.Name;
  }
}

TEST(HostHardwareFolder, FindsTheDescriptionInAnyCaseAndCreatesItLowerCase) {
  TempFolder dir;
  HostHardwareFolder folder(dir.Path);
  std::string text, error;
  EXPECT_EQ(folder.ReadDescription(&text, &error), FileRead::Missing);
  EXPECT_EQ(folder.DescriptionPath(), dir.Path + "/viradav.hw");
  ASSERT_TRUE(folder.WriteDescription("card = sim\n", &error)) << error;
  EXPECT_EQ(dir.Read("viradav.hw"), "card = sim\n");

  TempFolder upper;
  upper.Write("VIRADAV.HW", "adapter = gang\n");
  HostHardwareFolder other(upper.Path);
  ASSERT_EQ(other.ReadDescription(&text, &error), FileRead::Ok);
  EXPECT_EQ(text, "adapter = gang\n");
  ASSERT_TRUE(other.WriteDescription("adapter = none\n", &error));
  EXPECT_EQ(upper.Read("VIRADAV.HW"), "adapter = none\n");  // replaced under its own name
  EXPECT_EQ(access((upper.Path + "/viradav.hw").c_str(), F_OK), -1);
}

TEST(HostHardwareFolder, ImagesAreWholeFilesWithTheirModeKept) {
  TempFolder dir;
  HostHardwareFolder folder(dir.Path);
  std::string error;
  std::vector<uint8_t> data(8192, 0xFF);
  data[5] = 0x00;
  ASSERT_TRUE(folder.WriteImage("s1.bin", data, &error)) << error;
  chmod((dir.Path + "/s1.bin").c_str(), 0640);
  data[6] = 0x01;
  ASSERT_TRUE(folder.WriteImage("s1.bin", data, &error)) << error;
  struct stat st {};
  ASSERT_EQ(stat((dir.Path + "/s1.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  std::vector<uint8_t> back;
  ASSERT_EQ(folder.ReadImage("s1.bin", &back, &error), FileRead::Ok);
  EXPECT_EQ(back, data);
  EXPECT_EQ(folder.ReadImage("none.bin", &back, &error), FileRead::Missing);
  // No temporary file is left behind.
  EXPECT_EQ(std::system(("test -z \"$(ls -A '" + dir.Path + "' | grep -v '^s1.bin$')\"").c_str()),
            0);
  // A subfolder that does not exist is an error, not a crash.
  EXPECT_FALSE(folder.WriteImage("nowhere/s.bin", data, &error));
  EXPECT_NE(error.find("nowhere"), std::string::npos) << error;
}

TEST(HostHardwareFolder, RefusesNamesAndLinksThatLeadOut) {
  TempFolder dir;
  TempFolder outside;
  outside.Write("victim.bin", "keep");
  ASSERT_EQ(symlink(outside.Path.c_str(), (dir.Path + "/out").c_str()), 0);
  ASSERT_EQ(symlink((outside.Path + "/victim.bin").c_str(), (dir.Path + "/link.bin").c_str()), 0);
  HostHardwareFolder folder(dir.Path);
  std::string error, path;
  const std::vector<uint8_t> data{1, 2, 3};
  EXPECT_FALSE(folder.WriteImage("../victim.bin", data, &error));
  EXPECT_FALSE(folder.WriteImage(outside.Path + "/victim.bin", data, &error));
  EXPECT_FALSE(folder.WriteImage("out/victim.bin", data, &error));
  EXPECT_NE(error.find("leads out of the folder"), std::string::npos) << error;
  // A link in the folder itself is replaced by the image, never written through.
  EXPECT_TRUE(folder.WriteImage("link.bin", data, &error)) << error;
  EXPECT_EQ(outside.Read("victim.bin"), "keep");
  // The trace file is written in place, so a link there is refused.
  ASSERT_EQ(symlink((outside.Path + "/victim.bin").c_str(), (dir.Path + "/trace.txt").c_str()), 0);
  EXPECT_FALSE(folder.WritablePath("trace.txt", &path, &error));
  EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
  EXPECT_TRUE(folder.WritablePath("fresh.txt", &path, &error)) << error;
  EXPECT_EQ(path, dir.Path + "/fresh.txt");
}

TEST(DirectPorts, OpensOnlyWithTheRightAndTouchesOnlyTheCardsPorts) {
  std::string why;
  const auto ports = DirectPorts::Open(0x300, &why);
  if (!ports) {
    // The usual case for a test: no I/O permission (or no x86).
    EXPECT_TRUE(why.find("ioperm") != std::string::npos || why.find("x86") != std::string::npos)
        << why;
    return;
  }
  // With the right (run as root): accesses beside the card's eight ports never reach
  // the hardware. Nothing is sent to the card itself.
  EXPECT_EQ(ports->Base(), 0x300);
  EXPECT_EQ(ports->In(0x2FF), 0xFF);
  EXPECT_EQ(ports->In(0x1F0), 0xFF);
  ports->Out(0x308, 0x55);
  EXPECT_FALSE(DirectPorts::Open(0x400, &why));
}

TEST(NoCardPorts, AnswersNothing) {
  Ports& none = NoCardPorts::Instance();
  none.Out(0x305, 0x55);
  EXPECT_EQ(none.In(0x305), 0xFF);
  EXPECT_EQ(none.In(0x306), 0xFF);
}

}  // namespace
}  // namespace viradav
