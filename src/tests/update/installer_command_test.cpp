/*
 * Pins down how update installers are started: escape_nsis_argument and escape_msi_argument quote
 * single arguments, and build_installer_command joins them with the switches of the install mode
 * into a program to start and its parameter string. Each test runs a table of cases and names the
 * failing input.
 */
#include <gtest/gtest.h>

#include "lib/windows/installer_command.hpp"

using namespace tormelbrook::update;

// Whitespace, a '/' or an empty argument force quotes. A double quote gets a backslash and the
// backslashes right before it are doubled, so a\"b becomes a\\\"b. A trailing backslash stays
// single unquoted (C:\dir\) but is doubled before a closing quote.
TEST(InstallerCommand, EscapesArgumentsForNsis) {
  struct Case {
    const char* argument;
    const char* escaped;
  };
  const Case cases[] = {
      {"a.pdf", "a.pdf"},
      {R"(C:\Meine Dateien\a.pdf)", R"("C:\Meine Dateien\a.pdf")"},
      {"/flag", R"("/flag")"},
      {"C:/a.pdf", R"("C:/a.pdf")"},
      {"", R"("")"},
      {"a\tb", "\"a\tb\""},
      {R"(a"b)", R"(a\"b)"},
      {R"(a\"b)", R"(a\\\"b)"},
      {R"(a\\")", R"(a\\\\\")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\dir\)", R"(C:\dir\)"},
      {R"(C:\my dir\)", R"("C:\my dir\\")"},
      {R"(C:\my dir\\)", R"("C:\my dir\\\\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(escape_nsis_argument(c.argument), c.escaped) << c.argument;
}

// The result goes inside LAUNCHAPPARGS="...", so every quote it adds is doubled: quoting wraps in
// "" and an inner quote becomes four, so a"b becomes ""a""""b"". Only spaces or quotes force
// quoting, and backslashes stay. In -key=value only the part after the first '=' is quoted (-a=b=c
// d becomes -a=""b=c d""); without the leading '-' the whole argument is.
TEST(InstallerCommand, EscapesArgumentsForMsi) {
  struct Case {
    const char* argument;
    const char* escaped;
  };
  const Case cases[] = {
      {"", R"("""")"},
      {"a.pdf", "a.pdf"},
      {"-a=b", "-a=b"},
      {R"(C:\dir\a.pdf)", R"(C:\dir\a.pdf)"},
      {R"(C:\Meine Dateien\a.pdf)", R"(""C:\Meine Dateien\a.pdf"")"},
      {R"(a"b)", R"(""a""""b"")"},
      {"-name=value x", R"(-name=""value x"")"},
      {"-flag x", R"(""-flag x"")"},
      {"-a=b=c d", R"(-a=""b=c d"")"},
      {R"(-k="v w")", R"(-k=""""""v w"""""")"},
      {"x=y z", R"(""x=y z"")"},
  };
  for (const Case& c : cases) EXPECT_EQ(escape_msi_argument(c.argument), c.escaped) << c.argument;
}

// Passive adds /P and /R, Quiet /S and /R, BasicUi neither. Program arguments follow /ARGS
// NSIS-escaped, and installer arguments come last verbatim, so /D=C:\Program Files\T keeps its
// space unquoted.
TEST(InstallerCommand, BuildsTheNsisParametersForEveryMode) {
  const std::vector<std::string> program_args = {R"(C:\Meine Dateien\a.pdf)", "/flag", "b.pdf"};
  struct Case {
    InstallMode mode;
    std::vector<std::string> installer_args;
    std::vector<std::string> program_args;
    const char* parameters;
  };
  const Case cases[] = {
      {InstallMode::Passive, {}, {}, "/P /UPDATE /R /ARGS"},
      {InstallMode::Passive, {}, program_args, R"(/P /UPDATE /R /ARGS "C:\Meine Dateien\a.pdf" "/flag" b.pdf)"},
      {InstallMode::Quiet, {}, program_args, R"(/S /UPDATE /R /ARGS "C:\Meine Dateien\a.pdf" "/flag" b.pdf)"},
      {InstallMode::BasicUi, {}, program_args, R"(/UPDATE /ARGS "C:\Meine Dateien\a.pdf" "/flag" b.pdf)"},
      {InstallMode::Passive, {"/D=C:\\Program Files\\T", "/NCRC"}, {"a.pdf"},
       R"(/P /UPDATE /R /ARGS a.pdf /D=C:\Program Files\T /NCRC)"},
  };
  for (const Case& c : cases) {
    InstallerRequest request;
    request.type = InstallerType::Nsis;
    request.installer_path = R"(C:\Temp\Tormelbrook PDF-0.4.0-updater-aB3dE9\Tormelbrook PDF-0.4.0-installer.exe)";
    request.install_mode = c.mode;
    request.installer_args = c.installer_args;
    request.program_args = c.program_args;
    request.system_root = "C:\\Windows";
    InstallerCommand command = build_installer_command(request);
    EXPECT_EQ(command.file, request.installer_path);
    EXPECT_EQ(command.parameters, c.parameters);
  }
}

// The mode picks /passive, /quiet or /qb+. Installer arguments sit before AUTOLAUNCHAPP. The
// single empty program argument in the last case becomes """" inside the quotes.
TEST(InstallerCommand, BuildsTheMsiParametersForEveryMode) {
  const std::string package = R"(C:\Temp\Tormelbrook PDF-0.4.0-updater-aB3dE9\Tormelbrook PDF-0.4.0-installer.msi)";
  const std::vector<std::string> program_args = {R"(C:\Meine Dateien\a.pdf)", "/flag"};
  struct Case {
    InstallMode mode;
    std::vector<std::string> installer_args;
    std::vector<std::string> program_args;
    std::string parameters;
  };
  const Case cases[] = {
      {InstallMode::Passive, {}, {}, R"(/i ")" + package + R"(" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")"},
      {InstallMode::Passive, {}, program_args,
       R"(/i ")" + package +
           R"(" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="""C:\Meine Dateien\a.pdf"" /flag")"},
      {InstallMode::Quiet, {}, program_args,
       R"(/i ")" + package +
           R"(" /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="""C:\Meine Dateien\a.pdf"" /flag")"},
      {InstallMode::BasicUi, {"INSTALLDIR=C:\\T"}, {""},
       R"(/i ")" + package + R"(" /qb+ /promptrestart INSTALLDIR=C:\T AUTOLAUNCHAPP=True LAUNCHAPPARGS="""""")"},
  };
  for (const Case& c : cases) {
    InstallerRequest request;
    request.type = InstallerType::Msi;
    request.installer_path = package;
    request.install_mode = c.mode;
    request.installer_args = c.installer_args;
    request.program_args = c.program_args;
    request.system_root = "C:\\Windows";
    InstallerCommand command = build_installer_command(request);
    EXPECT_EQ(command.file, R"(C:\Windows\System32\msiexec.exe)");
    EXPECT_EQ(command.parameters, c.parameters);
  }
}

// With system_root unset the file is the bare program name instead of a System32 path.
TEST(InstallerCommand, FindsMsiexecWithoutSystemRoot) {
  InstallerRequest request;
  request.type = InstallerType::Msi;
  request.installer_path = "p.msi";
  EXPECT_EQ(build_installer_command(request).file, "msiexec.exe");
}
