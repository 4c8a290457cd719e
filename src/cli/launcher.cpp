#include "cli/launcher.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "cli/terminal_text.h"
#include "cli/usage_error.h"
#include "form/description.h"
#include "platform/file_io.h"
#include "settings/location.h"
#include "text/code_page_text.h"

namespace storeconfig::cli {

std::string LauncherName() { return text::ToUtf8(form::kCaption); }
namespace {

// A value of the desktop entry format: one line, its backslashes and
// control characters escaped, a leading blank kept.
std::string EntryValue(const std::string& text) {
  std::string value;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      value += "\\\\";
    } else if (c == '\n') {
      value += "\\n";
    } else if (c == '\t') {
      value += "\\t";
    } else if (c == '\r') {
      value += "\\r";
    } else if (c == ' ' && i == 0) {
      value += "\\s";
    } else {
      value += c;
    }
  }
  return value;
}

void RequireText(const std::string& text, const char* what) {
  if (!text::FromUtf8(text)) {
    throw UsageError(std::string(what) + " is not UTF-8 text, which a desktop entry needs");
  }
}

std::filesystem::path UserMenu() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && data_home[0] == '/') {
    return std::filesystem::path(data_home) / "applications";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    throw UsageError("neither XDG_DATA_HOME nor HOME is set: give --output");
  }
  return std::filesystem::path(home) / ".local" / "share" / "applications";
}

// Makes `folder` and those above it that are missing, each as a menu folder
// is: 0755, whatever the umask.
void MakeFolders(const std::filesystem::path& folder) {
  std::error_code error;
  if (std::filesystem::is_directory(folder, error)) return;
  if (std::filesystem::exists(folder, error)) {
    platform::FailWrite(folder, "it is not a folder");
  }
  if (folder.has_parent_path() && folder.parent_path() != folder) MakeFolders(folder.parent_path());
  std::filesystem::create_directory(folder, error);
  if (!error) {
    std::filesystem::permissions(folder, std::filesystem::perms(0755),
                                 std::filesystem::perm_options::replace, error);
  }
  if (error) platform::FailWrite(folder, error.message());
}

}  // namespace

std::string LauncherEntry(const std::string& folder, const std::string& name) {
  std::string entry = "[Desktop Entry]\nType=Application\n";
  entry.append("Name=").append(EntryValue(name)).append("\n");
  entry.append("Comment=").append(EntryValue("config.ini in " + folder)).append("\n");
  // TryExec: the entry leaves the menu with the package.
  entry.append("Exec=storeconfig\nTryExec=storeconfig\n");
  entry.append("Path=").append(EntryValue(folder)).append("\n");
  entry.append("Icon=storeconfig\nTerminal=false\nCategories=Settings;\n");
  return entry;
}

std::string LauncherFileName(const std::string& folder) {
  // FNV-1a of the path: a stable name that differs from folder to folder.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : folder) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string("storeconfig-") + hex + ".desktop";
}

int Launcher(const std::filesystem::path& store, const std::string& name, const std::string& output,
             std::ostream& out) {
  const std::string folder = store.string();
  RequireText(folder, "the folder's name");
  RequireText(name, "the name");
  if (name.empty()) throw UsageError("the name is empty");

  // A folder of entries, whether it exists or not: each store's entry has
  // a name of its own there.
  const std::filesystem::path menu =
      output.empty() ? UserMenu() : std::filesystem::path(output).lexically_normal();
  MakeFolders(menu);
  const std::filesystem::path file = menu / LauncherFileName(folder);

  const std::string entry = LauncherEntry(folder, name);
  const bool same = platform::ReadFile(file) == entry;
  if (!same) platform::ReplaceFile(file, entry);
  out << (same ? "unchanged " : "changed   ") << MessageLine(MessageToTerminal(file.string()))
      << '\n';
  return 0;
}

}  // namespace storeconfig::cli
