#include <wx/wx.h>

class CFennick2App : public wxApp {
 public:
  bool OnInit() override {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "KEL - KEL Orvane");
    frame->Show();
    return true;
  }
};

wxIMPLEMENT_APP(CFennick2App);
