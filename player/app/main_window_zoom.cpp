// The page's zoom: Ctrl+plus, Ctrl+minus and Ctrl with the mouse wheel make
// the page larger and smaller, Ctrl+0 gives it its own size again, as in a
// browser (a key of the key profile on one of them wins). The phrase mark
// stays in view, and the zoom is kept over a restart in a file of its own.
#include <wx/event.h>

#include "platform/text_view.h"
#include "player/app/main_window.h"
#include "player/app/page_zoom.h"
#include "player/book/folders.h"

namespace {

std::string ZoomFilePath() { return DataFolder + "Zoom.rv"; }

}  // namespace

void CFennick2Dlg::LoadPageZoom() {
  if (!TextView) return;
  PageZoom = ReadPageZoom(ZoomFilePath());
  TextView->SetZoom(PageZoom / 100.0);
  TextView->OnCtrlWheel = [this](int direction) {
    ZoomPage(direction > 0 ? PageZoomIn(PageZoom) : PageZoomOut(PageZoom));
  };
}

void CFennick2Dlg::ZoomPage(int percent) {
  if (!TextView) return;
  percent = ClampedPageZoom(percent);
  if (percent == PageZoom) return;
  PageZoom = percent;
  TextView->SetZoom(PageZoom / 100.0);
  KeepPhraseMarkInView();
  // A zoom that cannot be stored is only lost at the next start.
  WritePageZoom(ZoomFilePath(), PageZoom);
}

bool CFennick2Dlg::ZoomForKey(const wxKeyEvent& event) {
  if (!event.ControlDown() || event.AltDown() || !TextView) return false;
  switch (event.GetKeyCode()) {
    case '+':
    case '=':
    case WXK_ADD:
    case WXK_NUMPAD_ADD:
      ZoomPage(PageZoomIn(PageZoom));
      return true;
    case '-':
    case WXK_SUBTRACT:
    case WXK_NUMPAD_SUBTRACT:
      ZoomPage(PageZoomOut(PageZoom));
      return true;
    case '0':
    case WXK_NUMPAD0:
      ZoomPage(kNormalPageZoom);
      return true;
    default:
      return false;
  }
}
