#include "linux_services.hpp"

#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "startup_environment.hpp"

namespace tormelbrook::linux_host {

void GlibUiThread::post(std::function<void()> work) {
  auto* owned = new std::function<void()>(std::move(work));
  // Always queued, never run at once: g_main_context_invoke would run the work on the calling
  // thread whenever that thread can take the context, as it can while the UI thread is between
  // two turns of its loop or past its end.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      owned, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

std::optional<std::string> ProcessEnvironment::get(std::string_view name) const {
  const char* value = std::getenv(std::string(name).c_str());
  if (!value || !g_utf8_validate(value, -1, nullptr)) return std::nullopt;
  return std::string(value);
}

bool XdgOpener::open(std::string_view url) {
  std::string address(url);
  char* argv[] = {const_cast<char*>("xdg-open"), address.data(), nullptr};
  // Without DO_NOT_REAP_CHILD GLib detaches the child, so it leaves no zombie behind.
  GError* error = nullptr;
  gchar** environment = environment_for_other_programs();
  gboolean started = g_spawn_async(nullptr, argv, environment,
                                   GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDIN_FROM_DEV_NULL), nullptr,
                                   nullptr, nullptr, &error);
  g_strfreev(environment);
  if (error) g_error_free(error);  // the cause is not passed on
  return started;
}

namespace {

// What was written must not be lost when the process image ends or is replaced.
void flush_output() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
}

}  // namespace

void end_process(int code) {
  flush_output();
  ::_exit(code);
}

void LinuxProcessControl::exit(int code) { end_process(code); }

void LinuxProcessControl::restart() {
  flush_output();
  std::vector<char*> argv;
  for (auto& argument : arguments_) argv.push_back(argument.data());
  argv.push_back(nullptr);
  ::execv("/proc/self/exe", argv.data());
}

std::uint64_t available_memory_bytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t kib = 0;
  std::string unit;
  while (meminfo >> key >> kib >> unit) {
    if (key == "MemAvailable:") return kib * 1024;
  }
  long pages = sysconf(_SC_AVPHYS_PAGES);
  return pages > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

std::string downloads_folder() {
  if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return folder;
  std::string fallback = std::string(g_get_home_dir()) + "/Downloads";
  g_mkdir_with_parents(fallback.c_str(), 0700);
  return fallback;
}

}  // namespace tormelbrook::linux_host
