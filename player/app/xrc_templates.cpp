/*
 * Loads a dialog template file from the program's "xrc/" folder into wxWidgets' global resource
 * store, at most once per file name, after the control ids and all resource and image handlers are
 * registered.
 */
#include "player/app/xrc_templates.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/xrc/xmlres.h>

#include <filesystem>
#include <set>
#include <system_error>

#include "player/app/control_ids.h"
#include "player/book/folders.h"

bool LoadXrcTemplates(const std::string& file) {
  // Only files that loaded are recorded here, so a file that failed is tried again on the next
  // call.
  static std::set<std::string> loaded;
  if (loaded.count(file)) return true;
  RegisterControlIds();
  wxXmlResource* resources = wxXmlResource::Get();
  resources->InitAllHandlers();
  wxInitAllImageHandlers();
  const std::string path = ProgramFolder + "xrc/" + file;
  // The error_code form of exists does not throw; a path that cannot be checked counts as missing.
  std::error_code ignored;
  if (!std::filesystem::exists(path, ignored)) return false;
  if (!resources->LoadFile(wxFileName(wxString::FromUTF8(path)))) return false;
  loaded.insert(file);
  return true;
}
