#pragma once
// A fresh folder under the system's temporary folder, removed with the object.
// Tests build their small books and data folders in it.
#include <string>

// The whole content of a file ("" when it cannot be read).
std::string ReadFile(const std::string& path);

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's path, ending in "/".
  const std::string& Path() const { return m_path; }
  // Writes (replaces) a file below the folder, making its parent folders;
  // returns its full path.
  std::string Write(const std::string& relative, const std::string& bytes) const;
  // The whole content of a file below the folder ("" when it cannot be read).
  std::string Read(const std::string& relative) const;

 private:
  std::string m_path;
};
