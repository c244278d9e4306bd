/*
 * Runs a real CFennick2Dlg inside the test process. The constructor points the program's global
 * folders at a fresh data folder, creates the window and runs OnInitDialog. The destructor exits
 * the window and pumps events until its destroy event has cleared a shared flag. The other methods
 * feed the window synthetic menu, button and key events, or give its X window the keyboard focus
 * so real key presses reach it.
 */
#include "gui_main_window.h"

#include <unistd.h>
#include <wx/bmpbuttn.h>
#include <wx/wx.h>

#include "platform/prompts.h"
#include "player/app/main_window.h"
#include "player/app/ui_texts.h"
#include "player/book/folders.h"
#include "player/book/scrambled_file.h"
#include "wx_test_env.h"

// Last: Xlib's macros clash with names in the headers above.
#include <X11/Xlib.h>
#include <dlfcn.h>

MainWindowFixture::MainWindowFixture() : m_alive(std::make_shared<bool>(true)) {
  EnsureWx();
  prompts::Reset();
  ProgramFolder = std::string(KEL_PROGRAM_DIR) + "/";
  DataFolder = m_data.Path();
  KeyFilePath = DataFolder + "Active.kbd";
  LanguageIndex = 0;
  LoadGermanTexts();
  if (chdir(ProgramFolder.c_str()) != 0) {
  }
  m_window = new CFennick2Dlg;
  if (!m_window->IsOk()) {
    fprintf(stderr, "main window resources missing in %sxrc/\n", ProgramFolder.c_str());
    abort();
  }
  // The flag sits in a shared_ptr, so the destroy handler and the destructor's wait predicate read
  // the same bool; only the window's own destroy event clears it.
  auto alive = m_alive;
  m_window->Bind(wxEVT_DESTROY, [alive, this](wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == m_window) *alive = false;
    event.Skip();
  });
  wxTheApp->SetTopWindow(m_window);
  m_window->OnInitDialog();
  // Lets the events queued by OnInitDialog run before the test begins.
  PumpFor(50);
}

MainWindowFixture::~MainWindowFixture() {
  if (*m_alive) m_window->ExitPlayer();
  auto alive = m_alive;
  // Waits up to 5 s for the destroy event; the short pump after it lets pending events finish
  // before the prompts are reset.
  PumpUntil([alive] { return !*alive; }, 5000);
  PumpFor(20);
  prompts::Reset();
}

bool MainWindowFixture::WindowAlive() const { return *m_alive; }

void MainWindowFixture::SendCommand(int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  event.SetEventObject(m_window);
  m_window->GetEventHandler()->ProcessEvent(event);
}

void MainWindowFixture::ClickButton(int id) {
  wxBitmapButton* button = m_window->Button(id);
  // An id with no button sends nothing.
  if (!button) return;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

void MainWindowFixture::SendKey(int keyCode, int modifiers) {
  wxWindow* target = wxWindow::FindFocus();
  if (!target) target = m_window;
  wxKeyEvent down(wxEVT_KEY_DOWN);
  down.m_keyCode = keyCode;
  down.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
  down.m_altDown = (modifiers & wxMOD_ALT) != 0;
  down.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
  down.SetEventObject(target);
  // The char hook goes to the top-level window first, as wx does for a real key.
  wxKeyEvent hook(down);
  hook.SetEventType(wxEVT_CHAR_HOOK);
  hook.SetEventObject(target);
  // A hook that is handled and not skipped consumes the key, and then no key-down, char or key-up
  // event is sent.
  if (m_window->GetEventHandler()->ProcessEvent(hook) && !hook.GetSkipped()) return;
  // A handled key-down also ends the sequence here, so the char and key-up events follow only an
  // unhandled key-down.
  if (target->GetEventHandler()->ProcessEvent(down)) return;
  wxKeyEvent ch(down);
  ch.SetEventType(wxEVT_CHAR);
  target->GetEventHandler()->ProcessEvent(ch);
  wxKeyEvent up(down);
  up.SetEventType(wxEVT_KEY_UP);
  target->GetEventHandler()->ProcessEvent(up);
}

void MainWindowFixture::TakeKeyboardFocus(wxWindow* top) {
  if (!top) top = m_window;
  // GTK is looked up in the process, as the toolkit already runs on it.
  using WidgetWindow = void* (*)(void*);
  using WindowXid = unsigned long (*)(void*);
  // The two symbols are resolved once per process. When either symbol or the X display is missing,
  // only the wx Raise above happens.
  static const auto widget_window =
      reinterpret_cast<WidgetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  static const auto window_xid = reinterpret_cast<WindowXid>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
  top->Raise();
  PumpFor(50);
  Display* display = wxGetX11Display();
  if (!display || !widget_window || !window_xid) return;
  void* gdk_window = widget_window(top->GetHandle());
  if (!gdk_window) return;
  XRaiseWindow(display, window_xid(gdk_window));
  XSetInputFocus(display, window_xid(gdk_window), RevertToParent, CurrentTime);
  // XSync flushes the raise and focus requests to the server before the pump runs.
  XSync(display, False);
  PumpFor(100);
}

bool MainWindowFixture::SeedReturningReader() {
  // An empty line list is enough, since what counts is that the position file exists.
  if (!WriteScrambledLines(DataFolder + "AResume.rv", {})) return false;
  m_window->AutoPlay = true;
  m_window->PlaybackVolume = 50;
  m_window->HighlightStyle = {};
  m_window->HighlightStyle.background = true;
  m_window->HighlightColor = "#ff8000";
  return true;
}
