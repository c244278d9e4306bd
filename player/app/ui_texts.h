#pragma once
// Every caption, menu text, message and file name that depends on the
// language, indexed by its fixed number.
#include <string>

inline constexpr int kUiTextCount = 500;
extern std::string UiTexts[kUiTextCount];
extern std::string HelpFileName;
extern int LanguageIndex;  // 0 German, 1 English

void LoadGermanTexts();
void LoadEnglishTexts();
