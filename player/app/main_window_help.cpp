// The help of the main window.
#include "platform/help_viewer.h"
#include "player/app/main_window.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"

void CFennick2Dlg::ShowHelp() {
  // The language's help file; a missing one shows nothing.
  help_viewer::ShowHelpFile(ProgramFolder + "Documents/Manuals/" + HelpFileName, UiTexts[168]);
}
