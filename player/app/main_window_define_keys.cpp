// The key assignment dialog, opened from the settings menu.
#include "player/app/define_keys_dialog.h"
#include "player/app/main_window.h"

void CFennick2Dlg::ShowKeyAssignmentDialog() {
  {
    DialogInterruption interruption(Interruptible(), AutoPlay);
    CDefineKeys dialog(nullptr);
    dialog.ShowModal();
    // The keys anew in the menu and the accelerators, however it was closed.
    RefreshUiTexts();
  }
  // The dialog's own copy of the menu walk counted too: nothing to undo.
}
