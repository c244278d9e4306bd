#pragma once
// Records the menu commands the window is sent and keeps them from running
// (their dialogs would wait for a person).
#include <wx/event.h>

#include <set>
#include <utility>
#include <vector>

class CommandRecorder : public wxEventFilter {
 public:
  explicit CommandRecorder(std::set<int> watched) : m_watched(std::move(watched)) {
    wxEvtHandler::AddFilter(this);
  }
  ~CommandRecorder() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() != wxEVT_MENU || !m_watched.count(event.GetId())) return Event_Skip;
    sent.push_back(event.GetId());
    return Event_Processed;
  }
  std::vector<int> sent;

 private:
  std::set<int> m_watched;
};
