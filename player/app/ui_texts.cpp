/*
 * Holds the language texts, the help file name and the language index.
 */
#include "player/app/ui_texts.h"

std::string UiTexts[kUiTextCount];
std::string HelpFileName;
int LanguageIndex = 0;

void LoadGermanTexts() {}
void LoadEnglishTexts() {}
