/*
 * Makes a uniquely named folder in the system's temporary folder and removes it, with all its
 * contents, when the object goes. Paths below it are built by appending to Path(), which ends in
 * "/". ReadFile and Read return a file's whole content as bytes.
 */
#include "temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "kel-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in pattern's own buffer, so pattern then holds the path of the new
  // folder.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  m_path = pattern + "/";
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // Write permission is added to the top folder first, so a test that made it read-only does not
  // keep its entries from being removed. Errors are swallowed, since a destructor must not throw.
  fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(m_path, ec);
}

std::string TempFolder::Write(const std::string& relative, const std::string& bytes) const {
  fs::path full = fs::path(m_path) / relative;
  fs::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out << bytes;
  return full.string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // When the file cannot be opened, nothing is copied and the result is "".
  s << in.rdbuf();
  return s.str();
}

std::string TempFolder::Read(const std::string& relative) const { return ReadFile(m_path + relative); }
