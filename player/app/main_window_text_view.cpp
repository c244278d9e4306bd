// The text view of the main window: the page of the phrase being heard with
// the phrase and the search term marked in it, the current-text field that
// repeats the phrase for braille displays, and links into SMIL files turned
// into jumps.
//
// The marks live only in the web view's copy of the page. The phrase mark is
// a style on the phrase's own element (and an attribute of ours that keeps
// the element's own style attribute for when the mark goes): the element and
// what it holds stay the same objects, so that a screen reader is told of no
// objects going and coming at each phrase, as it would be were the element's
// HTML written anew. Search-term marks are put around text only (never into
// tags, attribute values or entities), so that no term can break the page;
// they carry an attribute of their own by which they are taken away again.
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "platform/js_escape.h"
#include "platform/text_view.h"
#include "platform/trace.h"
#include "player/app/control_ids.h"
#include "player/app/main_window.h"
#include "player/app/mark_colours.h"
#include "player/app/ui_texts.h"
#include "player/book/text_decoding.h"

namespace {

// The memory of HighlightCurrentPhrase: once for the process, never cleared.
struct PhraseMemory {
  std::string lastFragment;  // the fragment last asked for
  std::string lastPage;      // BookFolder + location of the last call
  ::BookInfo lastBook;       // the open book at the last call
  std::string builtStyle;    // the mark's style last built
  std::string textFragment;  // the last element found, and its text
  std::string text;
};
PhraseMemory& Phrase() {
  static PhraseMemory memory;
  return memory;
}

// The memory of HighlightSearchTerm.
struct TermMemory {
  std::string lastTerm;
  std::string lastPage;
  std::string style;  // the style attribute of the term marks last built
};
TermMemory& Term() {
  static TermMemory memory;
  return memory;
}

constexpr int kCopyCommand = 769;
constexpr int kSelectAllCommand = 29696;

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The file name of a path: what follows the last "/".
std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Gives the page, once, the rule by which what a mark holds takes the mark's
// colours: a word of the book with a colour of its own (a grey note inside
// the phrase) would keep that colour on the mark's background otherwise.
const char kMarkSheetScript[] = R"JS((function() {
  if (document.getElementById('kel-mark-sheet')) return;
  var root = document.documentElement;
  if (!root) return;
  var sheet = document.createElementNS(root.namespaceURI, 'style');
  sheet.setAttribute('id', 'kel-mark-sheet');
  sheet.textContent = '[data-kel-phrase] *, [data-kel-term] * ' +
      '{ color: inherit !important; background-color: transparent !important; }';
  (document.head || root).appendChild(sheet);
})();)JS";

// Moves the phrase mark, all in one script of the page (every script is a
// round trip to the page's process): takes every phrase mark away (the
// element gets its own style attribute back), marks the new phrase's element
// with the style given (none when it is ""), and scrolls the phrase's top to
// half a view below the top of the view. Answers "-" when the phrase is not
// in the page, else "+" and the phrase's text.
const char kMovePhraseMarkScript[] = R"JS((function(id, style, view, half) {
  var marked = document.querySelectorAll('[data-kel-phrase]');
  for (var i = 0; i < marked.length; ++i) {
    var own = marked[i].getAttribute('data-kel-phrase');
    marked[i].removeAttribute('data-kel-phrase');
    if (own) marked[i].setAttribute('style', own.substring(1));
    else marked[i].removeAttribute('style');
  }
  var e = document.getElementById(id);
  if (!e) return '-';
  if (style) {
    var before = e.getAttribute('style');
    e.setAttribute('data-kel-phrase', before === null ? '' : '+' + before);
    e.setAttribute('style', (before ? before + ';' : '') + style);
  }
  var text = e.innerText;
  kelMidView(e, view, half);
  return '+' + text;
}))JS";

// Scrolls an element's top to the top of the view, then half a view (in the
// page's own pixels) back, or to the end of the page when the rest of the page
// is shorter than the view.
const char kMidViewScript[] = R"JS(function kelMidView(e, view, half) {
  e.scrollIntoView(true);
  var body = document.body;
  if (body) {
    var s = document.scrollingElement ? document.scrollingElement : body;
    var height = Math.trunc(Number(s.scrollHeight)), top = Math.trunc(Number(s.scrollTop));
    s.scrollTop = height - top > view ? top - half : height;
  }
}
)JS";

// The marked phrase back at mid-view; "-" when there is no mark.
const char kMarkToMidViewScript[] = R"JS((function(view, half) {
  var e = document.querySelector('[data-kel-phrase]');
  if (!e) return '-';
  kelMidView(e, view, half);
  return '+';
}))JS";

// Wraps each occurrence of the (lower-case) term in the text of the body in a
// span with the given style, skipping scripts, styles and text already
// marked; answers the number of marks made. The term is compared with the
// text lower-cased one character for one.
const char kMarkTermScript[] = R"JS((function(term, style) {
  var body = document.body;
  if (!body || !term) return '0';
  var lower = function(text) {
    var out = '';
    for (var i = 0; i < text.length; ++i) {
      var c = text.charAt(i), l = c.toLowerCase();
      out += l.length === 1 ? l : c;
    }
    return out;
  };
  term = lower(term);
  var skip = function(node) {
    for (var p = node.parentNode; p && p !== body; p = p.parentNode) {
      var name = (p.localName || '').toLowerCase();
      if (name === 'script' || name === 'style' || name === 'textarea') return true;
      if (p.hasAttribute && p.hasAttribute('data-kel-term')) return true;
    }
    return false;
  };
  var walker = document.createTreeWalker(body, NodeFilter.SHOW_TEXT, null);
  var nodes = [];
  while (walker.nextNode()) if (!skip(walker.currentNode)) nodes.push(walker.currentNode);
  var count = 0;
  nodes.forEach(function(node) {
    var text = node.data, low = lower(text);
    var at = low.indexOf(term);
    if (at < 0) return;
    var parts = document.createDocumentFragment(), from = 0;
    while (at >= 0) {
      if (at > from) parts.appendChild(document.createTextNode(text.substring(from, at)));
      var span = document.createElementNS(body.namespaceURI, 'span');
      span.setAttribute('data-kel-term', '');
      if (style) span.setAttribute('style', style);
      span.appendChild(document.createTextNode(text.substr(at, term.length)));
      parts.appendChild(span);
      ++count;
      from = at + term.length;
      at = low.indexOf(term, from);
    }
    if (from < text.length) parts.appendChild(document.createTextNode(text.substring(from)));
    node.parentNode.replaceChild(parts, node);
  });
  return String(count);
}))JS";

// Takes every search-term mark away, leaving its text in place.
const char kUnmarkTermsScript[] = R"JS((function() {
  var marks = document.querySelectorAll('span[data-kel-term]');
  for (var i = 0; i < marks.length; ++i) {
    var span = marks[i], parent = span.parentNode;
    while (span.firstChild) parent.insertBefore(span.firstChild, span);
    parent.removeChild(span);
    parent.normalize();
  }
  return String(marks.length);
})())JS";

}  // namespace

// The style attribute of a highlight (see MarkStyleAttribute).
std::string CFennick2Dlg::HighlightStyleAttribute() const {
  return MarkStyleAttribute(HighlightStyle, HighlightColor);
}

void CFennick2Dlg::CreateTextView() {
  TextView = std::make_unique<CExplorer1_textview>(ClientPanel(), kIdTextView);
  TextView->OnBeforeNavigate2 = [this](const std::string& address, bool& cancel) {
    OnBeforeNavigate(address, cancel);
  };
  TextView->OnDocumentComplete = [this](const std::string& address) { OnDocumentComplete(address); };
  CurrentTextField->Bind(wxEVT_CONTEXT_MENU, &CFennick2Dlg::OnCurrentTextContextMenu, this);
  CurrentTextField->Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
    if (!OnCurrentTextCommand(event.GetId())) event.Skip();
  });
}

// The height of the view in the page's own pixels: a zoomed page has fewer
// of them in the same window.
int CFennick2Dlg::PageViewHeight() const {
  const double zoom = TextView->GetZoom();
  return static_cast<int>(TextView->get_Height() / (zoom > 0 ? zoom : 1.0));
}

wxWindow* CFennick2Dlg::TextViewWindow() const { return TextView ? TextView->GetWindow() : nullptr; }

void CFennick2Dlg::SetCurrentText(const std::string& text) {
  CurrentTextField->SetValue(wxString::FromUTF8(text));
}

// The event loop turns while a script of the text view runs, so a timer or a
// page event can ask for a highlight while one is under way. Such a request
// waits in the queue until the running one is done: two highlighters working
// on the page at once would leave two phrase marks.
void CFennick2Dlg::HighlightCurrentPhrase(const std::string& fragment) {
  m_queuedPhrase = fragment;
  if (!m_markingPage) RunQueuedHighlights();
}

void CFennick2Dlg::HighlightSearchTerm(const std::string& term) {
  m_queuedTerm = term;
  if (!m_markingPage) RunQueuedHighlights();
}

void CFennick2Dlg::RunQueuedHighlights() {
  m_markingPage = true;
  while (m_queuedTerm || m_queuedPhrase) {
    // The term before the phrase, as timer 1 asks for them.
    if (m_queuedTerm) {
      const std::string term = std::move(*m_queuedTerm);
      m_queuedTerm.reset();
      MarkSearchTerm(term);
    } else {
      const std::string fragment = std::move(*m_queuedPhrase);
      m_queuedPhrase.reset();
      MarkCurrentPhrase(fragment);
    }
  }
  m_markingPage = false;
}

void CFennick2Dlg::MarkCurrentPhrase(const std::string& fragment) {
  PhraseMemory& memory = Phrase();
  // 1. Nothing on the start page or without a book.
  if (StartPageShown || !BookOpen) return;
  // While a page is still loading, the location is the last page's: the
  // phrase is marked when the new one has come.
  const std::optional<HtmlDocument> document = TextView->get_Document();
  if (!document) {
    Trace("phrase " + fragment + ": marked when the page has come");
    m_phrasePending = true;
    return;
  }
  // 2.
  const std::string location = TextView->get_LocationName();
  if (Contains(location, UiTexts[42])) return;
  const std::string page = BookFolder + location;
  // 3. The same phrase on the same page again changes nothing.
  const bool same = EqualNoCase(fragment, memory.lastFragment) && EqualNoCase(page, memory.lastPage);
  // The term step of the same tick has just put the term (or nothing) into
  // the current-text field: the phrase still being heard goes back there.
  if (same && EqualNoCase(fragment, memory.textFragment)) SetCurrentText(memory.text);
  if (!same) {
    // 5. The previous mark goes (in the script below).
    memory.textFragment.clear();
    // 6. The style of the mark (the last one when no style is set).
    const std::string style = HighlightStyleAttribute();
    if (!style.empty()) memory.builtStyle = style;
    // 7. Mark the phrase and bring it to mid-view.
    const int view = PageViewHeight();
    const std::optional<std::string> moved =
        TextView->RunScript(std::string(kMarkSheetScript) + kMidViewScript + kMovePhraseMarkScript + "(" +
                            JsStringLiteral(fragment) + "," + JsStringLiteral(memory.builtStyle) + "," +
                            std::to_string(view) + "," + std::to_string(view / 2) + ")");
    if (moved && !moved->empty() && (*moved)[0] == '+') {
      memory.textFragment = fragment;
      memory.text = moved->substr(1);
      if (memory.text.empty()) Trace("phrase " + fragment + ": no text in the page");
      SetCurrentText(memory.text);
    } else {
      Trace("phrase " + fragment + ": not in the shown page " + location);
    }
    memory.lastFragment = fragment;
  }
  // 8.
  memory.lastPage = page;
  memory.lastBook = BookInfo;
}

void CFennick2Dlg::KeepPhraseMarkInView() {
  // A marking under way scrolls the mark itself.
  if (!TextView || StartPageShown || m_markingPage || !TextView->get_Document()) return;
  const int view = PageViewHeight();
  TextView->RunScript(std::string(kMidViewScript) + kMarkToMidViewScript + "(" + std::to_string(view) + "," +
                      std::to_string(view / 2) + ")");
}

void CFennick2Dlg::MarkSearchTerm(const std::string& term) {
  TermMemory& memory = Term();
  // 1.
  SetCurrentText(term);
  // 2.
  if (StartPageShown) return;
  const std::string page = TextView->get_LocationName();
  const std::optional<HtmlDocument> document = TextView->get_Document();
  if (!document) {
    // Marked when the page has come.
    m_termPending = true;
    return;
  }
  // 3. The previous term's marks go when another term comes on the same page.
  if (page == memory.lastPage && term != memory.lastTerm) TextView->RunScript(kUnmarkTermsScript);
  // 4.
  const std::string style = HighlightStyleAttribute();
  if (!style.empty()) memory.style = style;
  // 5. Mark the new term, never in the navigation centre or a start page.
  const std::string name = FileNameOf(page);
  const bool markable = !InTextSearchActive && !term.empty() &&
                        (page != memory.lastPage || term != memory.lastTerm) && !Contains(name, "ncc.html") &&
                        !Contains(name, "NCC.HTML") && !Contains(name, "start_de.html") &&
                        !Contains(name, "start_en.html");
  if (markable) {
    TextView->RunScript(std::string(kMarkSheetScript) + kMarkTermScript + "(" + JsStringLiteral(term) + "," +
                        JsStringLiteral(memory.style) + ")");
    memory.lastPage = page;
  }
  // 6.
  memory.lastTerm = term;
}

void CFennick2Dlg::OnBeforeNavigate(const std::string& address, bool& cancel) {
  // Only links into SMIL files while a book is open are ours; every other
  // address is opened as usual.
  if (!BookOpen) return;
  if (!Contains(address, ".smil") && !Contains(address, ".SMIL")) return;
  // 1.
  cancel = true;
  ForceSeek = true;
  // 2-3. The fragment after the first "#", the SMIL name before it, after the last "/".
  const size_t hash = address.find('#');
  const std::string fragment = ExtractFragment(address, 0);
  const std::string smil = hash == std::string::npos ? std::string() : FileNameOf(address.substr(0, hash));
  // 4. The heading of that SMIL file.
  for (int row = 0; row < HeadingList.GetItemCount(); ++row) {
    if (HeadingList.GetItemText(row, heading_col::kSmil) == smil) {
      SelectHeadingById(std::atoi(HeadingList.GetItemText(row, heading_col::kTreeId).c_str()));
      break;
    }
  }
  // 5. The phrase of that fragment, first in book order.
  if (fragment.empty()) return;
  for (int row = 0; row < ParList.GetItemCount(); ++row) {
    if (ParList.GetItemText(row, par_col::kTextId) == fragment ||
        ParList.GetItemText(row, par_col::kParId) == fragment) {
      ForceSeek = true;
      ParList.SetSelectionMark(row);
      ParList.SetItemState(row, kRowSelected, kRowSelected);
      break;
    }
  }
}

void CFennick2Dlg::OnDocumentComplete(const std::string& address) {
  StartPageShown = Contains(address, UiTexts[42]);
  // A highlight asked for while the page was on its way is done now.
  const bool term = m_termPending, phrase = m_phrasePending;
  m_termPending = m_phrasePending = false;
  if (term) HighlightSearchTerm(SearchTerm);
  if (phrase) HighlightCurrentPhrase(CurrentFragment);
}

std::unique_ptr<wxMenu> CFennick2Dlg::BuildCurrentTextMenu() const {
  long from = 0, to = 0;
  CurrentTextField->GetSelection(&from, &to);
  const long length = CurrentTextField->GetLastPosition();
  auto menu = std::make_unique<wxMenu>();
  menu->Append(kCopyCommand, wxString::FromUTF8(UiTexts[244]));
  menu->Enable(kCopyCommand, from != to);
  menu->Append(kSelectAllCommand, wxString::FromUTF8(UiTexts[245]));
  menu->Enable(kSelectAllCommand, length != 0 && !(from == 0 && to == length));
  return menu;
}

void CFennick2Dlg::OnCurrentTextContextMenu(wxContextMenuEvent& event) {
  CurrentTextField->SetFocus();
  const std::unique_ptr<wxMenu> menu = BuildCurrentTextMenu();
  wxPoint at = event.GetPosition();
  // From the keyboard there is no point: the menu opens at the field.
  at = at == wxDefaultPosition ? wxDefaultPosition : CurrentTextField->ScreenToClient(at);
  CurrentTextField->PopupMenu(menu.get(), at);
}

bool CFennick2Dlg::OnCurrentTextCommand(int id) {
  if (id == kCopyCommand) {
    CurrentTextField->Copy();
    return true;
  }
  if (id == kSelectAllCommand) {
    CurrentTextField->SetSelection(-1, -1);
    return true;
  }
  return false;
}
