#pragma once
// Every modal question the player puts to a person goes through here: message
// boxes, file, folder and colour dialogs. In a normal run these are the real
// wx dialogs. Tests answer them instead: answers queued with QueueAnswer(),
// or read from the file named by KEL_ORVANE_ANSWERS (one answer a line) when
// a whole program runs under test. Each prompt shown is recorded (and, with
// KEL_ORVANE_PROMPT_LOG set, appended to that file as "kind<TAB>caption<TAB>text").
// GUI thread only.
#include <functional>
#include <string>
#include <vector>

class wxWindow;
class wxColour;

namespace prompts {

// style: wxOK, wxYES_NO, wxYES_NO|wxCANCEL, wxOK|wxCANCEL, with wxICON_*.
// Returns wxOK, wxYES, wxNO or wxCANCEL, as wxMessageBox does.
// Scripted answers: "ok", "yes", "no", "cancel".
int ShowMessage(wxWindow* parent, const std::string& text, const std::string& caption, long style);

// A box with the three buttons Abort, Retry and Ignore, labelled as given
// (the player's language). Returns kAbort, kRetry or kIgnore, or 0 when the
// box was closed otherwise. Scripted answers: "abort", "retry", "ignore".
inline constexpr int kAbort = 3;
inline constexpr int kRetry = 4;
inline constexpr int kIgnore = 5;
int ShowAbortRetryIgnore(wxWindow* parent, const std::string& text, const std::string& caption,
                         const std::string& abortLabel, const std::string& retryLabel,
                         const std::string& ignoreLabel);

// A file to open; "" when cancelled. Scripted answer: the path, or "" to cancel.
// The wildcard's patterns match names in any letter case (AnyLetterCaseWildcard).
std::string ChooseOpenFile(wxWindow* parent, const std::string& title, const std::string& folder,
                           const std::string& file, const std::string& wildcard);
// "NCC (ncc.html)|ncc.html" as "NCC (ncc.html)|[nN][cC][cC].[hH][tT][mM][lL]":
// each letter of the patterns (not of the shown texts) in either case.
std::string AnyLetterCaseWildcard(const std::string& wildcard);
// A file to save to; "" when cancelled.
std::string ChooseSaveFile(wxWindow* parent, const std::string& title, const std::string& folder,
                           const std::string& file, const std::string& wildcard);
// A folder; "" when cancelled.
std::string ChooseFolder(wxWindow* parent, const std::string& title, const std::string& start);
// A colour; false when cancelled. Scripted answer: "#rrggbb", or "" to cancel.
bool ChooseColour(wxWindow* parent, wxColour& colour);

// A modal dialog of the player's own (the page dialog, the search-term
// dialog, the about box). show runs the real dialog and returns its result
// (wxID_OK, wxID_CANCEL, ...). Scripted, the dialog is not shown: the answer
// goes to scripted, which acts on the dialog as the person would and returns
// the result. kind and caption are what the record shows of it.
int RunDialog(const std::string& kind, const std::string& caption, const std::string& text,
              const std::function<int()>& show, const std::function<int(const std::string&)>& scripted);

// A dialog of the player's own that asks for one line of text. show runs the
// real dialog, leaves what was typed in *text and returns its result.
// Scripted answers: "ok:" and the text (OK with that text); anything else is
// Cancel and leaves *text as it is.
int AskText(const std::string& kind, const std::string& caption, const std::string& prompt, std::string* text,
            const std::function<int()>& show);

// --- the test seam ---
// Queues one answer and switches to scripted answering. With scripted
// answering on and the queue empty, a prompt is cancelled (message boxes
// return their default: wxOK for wxOK boxes, wxNO for yes/no, wxCANCEL else).
void QueueAnswer(const std::string& answer);
// Drops queued answers and the record; back to real dialogs unless
// KEL_ORVANE_ANSWERS is set.
void Reset();
// The prompts shown so far, as "kind\tcaption\ttext" (kind: message, open,
// save, folder, colour, or the kind a dialog of the player's own gives).
const std::vector<std::string>& Asked();

}  // namespace prompts
