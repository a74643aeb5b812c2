#include <gtest/gtest.h>

#include <cstdio>

#include "desktop_program.hpp"

using namespace tormelbrook::e2e;

namespace {

// What fontconfig's own tool says the interface font ("Sans" in GTK's defaults) is drawn with.
std::string sans_family() {
  FILE* out = ::popen("fc-match -f '%{family[0]}' Sans", "r");
  char name[256] = {};
  const std::size_t length = out ? std::fread(name, 1, sizeof name - 1, out) : 0;
  if (out) ::pclose(out);
  return std::string(name, length);
}

}  // namespace

// The style sheet names "Segoe UI Variable" and "Segoe UI" first; no Linux font carries them. Inside
// the web process's sandbox they draw in the interface font instead of being skipped for the next
// family of the list (here monospace, whose width shows a skip), as they do in Chromium.
TEST(DesktopDisplay, TheStyleSheetsWindowsFamiliesDrawInTheInterfaceFont) {
  const std::string interface_font = sans_family();
  ASSERT_FALSE(interface_font.empty());
  // A session's runtime folder, apart from the folders the web process's sandbox shows anyway.
  TemporaryFolder runtime;
  DesktopProgram program({.environment = {{"XDG_RUNTIME_DIR", runtime.path().string()}}});
  const nlohmann::json widths = program.execute(R"JS(
    const width = (family) => {
      const probe = document.createElement('span');
      probe.style.font = `32px ${family}`;
      probe.style.whiteSpace = 'pre';
      probe.textContent = 'Tormelbrook mmm iii WWW 0123';
      document.body.append(probe);
      const value = probe.getBoundingClientRect().width;
      probe.remove();
      return value;
    };
    const [face] = arguments;
    return {
      variable: width('"Segoe UI Variable", monospace'),
      segoe: width('"Segoe UI", monospace'),
      interface: width(`"${face}", monospace`),
      monospace: width('monospace'),
    };
  )JS", nlohmann::json::array({interface_font}));
  EXPECT_NE(widths["interface"], widths["monospace"]);
  EXPECT_EQ(widths["variable"], widths["interface"]);
  EXPECT_EQ(widths["segoe"], widths["interface"]);
  EXPECT_EQ(program.standard_error().find("Fontconfig"), std::string::npos) << program.standard_error();
}

// On software OpenGL the program sets GTK's renderer and fontconfig's file for itself only: the
// browser that opens the maker's links gets the user's environment.
TEST(DesktopDisplay, ProgramsItStartsKeepTheUsersEnvironment) {
  TemporaryFolder tools;
  // Stands in for the system's opener and records the environment it was started with.
  tools.write("xdg-open", "#!/bin/sh\nenv > \"$(dirname \"$0\")/environment\"\n");
  std::filesystem::permissions(tools.path() / "xdg-open", std::filesystem::perms::owner_all);
  DesktopProgram program({.environment = {{"PATH", tools.path().string() + ":/usr/bin:/bin"},
                                          {"FONTCONFIG_FILE", ""}, {"GSK_RENDERER", ""}, {"GDK_DEBUG", ""}}});
  InvokeResult opened = program.invoke("open_external_url", R"({"url":"https://www.tormelbrook.example/impressum.html"})");
  ASSERT_TRUE(opened.resolved) << opened.rejection;
  ASSERT_TRUE(eventually([&] { return read_file(tools.path() / "environment").find("PATH=") != std::string::npos; }));
  const std::string environment = "\n" + read_file(tools.path() / "environment");
  for (const char* name : {"FONTCONFIG_FILE=", "GSK_RENDERER=", "GDK_DEBUG="}) {
    EXPECT_EQ(environment.find(std::string("\n") + name), std::string::npos) << environment;
  }
  EXPECT_NE(environment.find("TORMELBROOK_AUTOMATION=1"), std::string::npos);
}
