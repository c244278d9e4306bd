#pragma once
// The fixed ids of the main window's controls, of the popup panel's controls
// and of every command of the main menu. Screen-reader scripts and other
// programs tell the controls apart by these numbers (QueryFocus answers with
// them), and the key profiles store the command ids, so none of them may
// change.
//
// The XRC files name each control and menu item by the name in kControlIdNames
// below; RegisterControlIds() gives those names their fixed values before any
// XRC file is loaded.

// --- Controls of the main window ---
inline constexpr int kIdMediaPlayer = 1001;  // the hidden player control
inline constexpr int kIdTextView = 1004;     // the text view (web view)
inline constexpr int kIdHeadingList = 1007;  // book tables: no windows of their own,
inline constexpr int kIdParList = 1008;      // the ids still name them
inline constexpr int kIdPageList = 1012;
inline constexpr int kIdBookmarkList = 1025;
inline constexpr int kIdSearchHitList = 1029;
inline constexpr int kIdDivList = 1042;
inline constexpr int kIdCurrentTextField = 1046;    // the current-text field
inline constexpr int kIdTextViewCaption = 1069;     // caption above the text view
inline constexpr int kIdCurrentTextCaption = 1070;  // caption above the current-text field
inline constexpr int kIdDockedTree = 1073;          // the docked heading tree
inline constexpr int kIdDockedTreeCaption = 1074;   // caption above the docked tree

// The 19 buttons of the button bar.
inline constexpr int kIdButtonOpenBook = 32774;  // same id as the menu command
inline constexpr int kIdButtonHeadings = 1045;
inline constexpr int kIdButtonGroups = 1047;
inline constexpr int kIdButtonBookmarks = 1048;
inline constexpr int kIdButtonSearches = 1049;
inline constexpr int kIdButtonPlay = 1050;
inline constexpr int kIdButtonRewind = 1051;
inline constexpr int kIdButtonStop = 1052;
inline constexpr int kIdButtonVolume = 1053;
inline constexpr int kIdButtonMute = 1054;
inline constexpr int kIdButtonForward = 1055;
inline constexpr int kIdButtonNextHeading = 1056;
inline constexpr int kIdButtonPreviousPhrase = 1057;
inline constexpr int kIdButtonSpeed = 1058;
inline constexpr int kIdButtonNextPhrase = 1059;
inline constexpr int kIdButtonPreviousPage = 1060;
inline constexpr int kIdButtonNextPage = 1061;
inline constexpr int kIdButtonSetBookmark = 1062;
inline constexpr int kIdButtonPreviousHeading = 32775;

// --- Controls of the popup panel (its own window, so ids may repeat the main window's) ---
inline constexpr int kIdPanelTree = 1000;
inline constexpr int kIdPanelSearchList = 1003;
inline constexpr int kIdPanelBookmarkList = 1026;
inline constexpr int kIdPanelGroupList = 1041;
inline constexpr int kIdPanelVolumeSlider = 1055;
inline constexpr int kIdPanelSpeedSlider = 1056;

// --- Controls of the small dialogs (each its own window) ---
inline constexpr int kIdNoticeText = 1030;      // the busy notice's text
inline constexpr int kIdPageNumberText = 1022;  // the page dialog's field
inline constexpr int kIdSearchTermText = 1030;  // the search-term dialog's field

// --- Controls of the drive dialogs (windows of their own) ---
inline constexpr int kIdDriveList = 1013;          // drive chooser: the drives
inline constexpr int kIdDrivesCancel = 3;          // drive chooser: Abbrechen
inline constexpr int kIdTitleList = 1015;          // book finder: the titles
inline constexpr int kIdFinderCancel = 1019;       // book finder: Abbrechen
inline constexpr int kIdBookDriveList = 1058;      // book on a drive: the drives
inline constexpr int kIdExternalOnly = 1059;       // book on a drive: removable drives only
inline constexpr int kIdBookDrivesCaption = 1060;  // book on a drive: "Laufwerke"

// --- Commands of the main menu ---
// DAISY
inline constexpr int kCmdOpenBook = 32774;
inline constexpr int kCmdOpenFromList = 33012;
inline constexpr int kCmdOpenZip = 33050;
inline constexpr int kCmdLastBook = 32780;
inline constexpr int kCmdChangeVolume = 33009;
inline constexpr int kCmdBookInformation = 33053;
inline constexpr int kCmdTitleInformation = 33054;
inline constexpr int kCmdGerman = 32953;
inline constexpr int kCmdEnglish = 32954;
inline constexpr int kCmdExit = 32772;
// CD drive door items: 1124 + n for the n-th optical drive (at most 27).
inline constexpr int kCmdCdDriveFirst = 1124;
inline constexpr int kCmdCdDriveLast = 1150;
// Navigation
inline constexpr int kCmdNextPhrase = 32778;
inline constexpr int kCmdPreviousPhrase = 32779;
inline constexpr int kCmdNextGroup = 32991;
inline constexpr int kCmdPreviousGroup = 32979;
inline constexpr int kCmdNextPage = 32984;
inline constexpr int kCmdPreviousPage = 32982;
inline constexpr int kCmdGoToPage = 32983;
inline constexpr int kCmdSkipFootnotes = 32785;
inline constexpr int kCmdSkipSidebars = 32786;
inline constexpr int kCmdSkipProdnotes = 32787;
inline constexpr int kCmdSkipPageNumbers = 33011;
inline constexpr int kCmdNavigationSwitch = 32965;
// Audio
inline constexpr int kCmdVolumeUp = 32793;
inline constexpr int kCmdVolumeNormal = 32800;
inline constexpr int kCmdVolumeDown = 32795;
inline constexpr int kCmdSpeedUp = 32797;
inline constexpr int kCmdSpeedNormal = 32801;
inline constexpr int kCmdSpeedDown = 32799;
inline constexpr int kCmdWindForward = 32805;
inline constexpr int kCmdWindBackward = 32807;
inline constexpr int kCmdPauseContinue = 32808;
inline constexpr int kCmdAutoPlay = 32840;
// Text
inline constexpr int kCmdHighlightBackground = 32844;
inline constexpr int kCmdHighlightItalic = 32847;
inline constexpr int kCmdHighlightBold = 32846;
inline constexpr int kCmdHighlightColour = 32848;
inline constexpr int kCmdTextSwitch = 32966;
inline constexpr int kCmdBrailleFocus = 33036;
// Bookmarks
inline constexpr int kCmdSetBookmark = 32851;
inline constexpr int kCmdDeleteBookmark = 32859;
inline constexpr int kCmdNextBookmark = 32860;
inline constexpr int kCmdPreviousBookmark = 32854;
inline constexpr int kCmdBookmarkList = 33034;
// Search
inline constexpr int kCmdSearchHeadings = 32861;
inline constexpr int kCmdSearchText = 32862;
inline constexpr int kCmdSearchBook = 32881;
inline constexpr int kCmdNextSearchHit = 32863;
inline constexpr int kCmdPreviousSearchHit = 32858;
inline constexpr int kCmdSearchList = 33035;
// Settings
inline constexpr int kCmdGlobalSettings = 33032;
inline constexpr int kCmdKeyAssignment = 33033;
// Help ("?")
inline constexpr int kCmdHelp = 32867;
inline constexpr int kCmdAbout = 32866;
inline constexpr int kCmdCheckUpdate = 33056;

// Information commands that no menu, key or button sends; other programs may.
inline constexpr int kCmdBookTotalTime = 32828;
inline constexpr int kCmdBookElapsedTime = 32829;
inline constexpr int kCmdBookRemainingTime = 32830;
inline constexpr int kCmdEntryCount = 32827;
inline constexpr int kCmdLevelCount = 32815;
inline constexpr int kCmdHeadingNumber = 32824;
inline constexpr int kCmdHeadingLevel = 32825;
inline constexpr int kCmdTitleTotalTime = 32850;
inline constexpr int kCmdTitleElapsedTime = 32832;
inline constexpr int kCmdTitleRemainingTime = 32849;

// The about item of the window menu and the framework's help command.
inline constexpr int kSysCmdAbout = 16;
inline constexpr int kCmdFrameworkHelp = 57670;

// The answer to QueryFocus: this tag or-ed with the focused control's id.
inline constexpr unsigned kQueryFocusTag = 0x534B0000u;

// Positions of the menus in the menu bar (items are also reached by position).
inline constexpr int kMenuDaisy = 0;
inline constexpr int kMenuNavigation = 1;
inline constexpr int kMenuAudio = 2;
inline constexpr int kMenuText = 3;
inline constexpr int kMenuBookmarks = 4;
inline constexpr int kMenuSearch = 5;
inline constexpr int kMenuSettings = 6;
inline constexpr int kMenuHelp = 7;

// The names the XRC files give the ids above.
struct ControlIdName {
  const char* name;
  int id;
};
inline constexpr ControlIdName kControlIdNames[] = {
    {"ID_MEDIA_PLAYER", kIdMediaPlayer},
    {"ID_TEXT_VIEW", kIdTextView},
    {"ID_CURRENT_TEXT", kIdCurrentTextField},
    {"ID_TEXT_VIEW_CAPTION", kIdTextViewCaption},
    {"ID_CURRENT_TEXT_CAPTION", kIdCurrentTextCaption},
    {"ID_DOCKED_TREE", kIdDockedTree},
    {"ID_DOCKED_TREE_CAPTION", kIdDockedTreeCaption},
    {"ID_BUTTON_OPEN_BOOK", kIdButtonOpenBook},
    {"ID_BUTTON_HEADINGS", kIdButtonHeadings},
    {"ID_BUTTON_GROUPS", kIdButtonGroups},
    {"ID_BUTTON_BOOKMARKS", kIdButtonBookmarks},
    {"ID_BUTTON_SEARCHES", kIdButtonSearches},
    {"ID_BUTTON_PLAY", kIdButtonPlay},
    {"ID_BUTTON_REWIND", kIdButtonRewind},
    {"ID_BUTTON_STOP", kIdButtonStop},
    {"ID_BUTTON_VOLUME", kIdButtonVolume},
    {"ID_BUTTON_MUTE", kIdButtonMute},
    {"ID_BUTTON_FORWARD", kIdButtonForward},
    {"ID_BUTTON_NEXT_HEADING", kIdButtonNextHeading},
    {"ID_BUTTON_PREVIOUS_PHRASE", kIdButtonPreviousPhrase},
    {"ID_BUTTON_SPEED", kIdButtonSpeed},
    {"ID_BUTTON_NEXT_PHRASE", kIdButtonNextPhrase},
    {"ID_BUTTON_PREVIOUS_PAGE", kIdButtonPreviousPage},
    {"ID_BUTTON_NEXT_PAGE", kIdButtonNextPage},
    {"ID_BUTTON_SET_BOOKMARK", kIdButtonSetBookmark},
    {"ID_BUTTON_PREVIOUS_HEADING", kIdButtonPreviousHeading},
    {"ID_PANEL_TREE", kIdPanelTree},
    {"ID_PANEL_SEARCH_LIST", kIdPanelSearchList},
    {"ID_PANEL_BOOKMARK_LIST", kIdPanelBookmarkList},
    {"ID_PANEL_GROUP_LIST", kIdPanelGroupList},
    {"ID_PANEL_VOLUME_SLIDER", kIdPanelVolumeSlider},
    {"ID_PANEL_SPEED_SLIDER", kIdPanelSpeedSlider},
    {"ID_NOTICE_TEXT", kIdNoticeText},
    {"ID_PAGE_NUMBER_TEXT", kIdPageNumberText},
    {"ID_SEARCH_TERM_TEXT", kIdSearchTermText},
    {"ID_DRIVE_LIST", kIdDriveList},
    {"ID_DRIVES_CANCEL", kIdDrivesCancel},
    {"ID_TITLE_LIST", kIdTitleList},
    {"ID_FINDER_CANCEL", kIdFinderCancel},
    {"ID_BOOK_DRIVE_LIST", kIdBookDriveList},
    {"ID_EXTERNAL_ONLY", kIdExternalOnly},
    {"ID_BOOK_DRIVES_CAPTION", kIdBookDrivesCaption},
    {"ID_OPEN_BOOK", kCmdOpenBook},
    {"ID_OPEN_FROM_LIST", kCmdOpenFromList},
    {"ID_OPEN_ZIP", kCmdOpenZip},
    {"ID_LAST_BOOK", kCmdLastBook},
    {"ID_CHANGE_VOLUME", kCmdChangeVolume},
    {"ID_BOOK_INFORMATION", kCmdBookInformation},
    {"ID_TITLE_INFORMATION", kCmdTitleInformation},
    {"ID_GERMAN", kCmdGerman},
    {"ID_ENGLISH", kCmdEnglish},
    {"ID_EXIT", kCmdExit},
    {"ID_NEXT_PHRASE", kCmdNextPhrase},
    {"ID_PREVIOUS_PHRASE", kCmdPreviousPhrase},
    {"ID_NEXT_GROUP", kCmdNextGroup},
    {"ID_PREVIOUS_GROUP", kCmdPreviousGroup},
    {"ID_NEXT_PAGE", kCmdNextPage},
    {"ID_PREVIOUS_PAGE", kCmdPreviousPage},
    {"ID_GO_TO_PAGE", kCmdGoToPage},
    {"ID_SKIP_FOOTNOTES", kCmdSkipFootnotes},
    {"ID_SKIP_SIDEBARS", kCmdSkipSidebars},
    {"ID_SKIP_PRODNOTES", kCmdSkipProdnotes},
    {"ID_SKIP_PAGE_NUMBERS", kCmdSkipPageNumbers},
    {"ID_NAVIGATION_SWITCH", kCmdNavigationSwitch},
    {"ID_VOLUME_UP", kCmdVolumeUp},
    {"ID_VOLUME_NORMAL", kCmdVolumeNormal},
    {"ID_VOLUME_DOWN", kCmdVolumeDown},
    {"ID_SPEED_UP", kCmdSpeedUp},
    {"ID_SPEED_NORMAL", kCmdSpeedNormal},
    {"ID_SPEED_DOWN", kCmdSpeedDown},
    {"ID_WIND_FORWARD", kCmdWindForward},
    {"ID_WIND_BACKWARD", kCmdWindBackward},
    {"ID_PAUSE_CONTINUE", kCmdPauseContinue},
    {"ID_AUTO_PLAY", kCmdAutoPlay},
    {"ID_HIGHLIGHT_BACKGROUND", kCmdHighlightBackground},
    {"ID_HIGHLIGHT_ITALIC", kCmdHighlightItalic},
    {"ID_HIGHLIGHT_BOLD", kCmdHighlightBold},
    {"ID_HIGHLIGHT_COLOUR", kCmdHighlightColour},
    {"ID_TEXT_SWITCH", kCmdTextSwitch},
    {"ID_BRAILLE_FOCUS", kCmdBrailleFocus},
    {"ID_SET_BOOKMARK", kCmdSetBookmark},
    {"ID_DELETE_BOOKMARK", kCmdDeleteBookmark},
    {"ID_NEXT_BOOKMARK", kCmdNextBookmark},
    {"ID_PREVIOUS_BOOKMARK", kCmdPreviousBookmark},
    {"ID_BOOKMARK_LIST", kCmdBookmarkList},
    {"ID_SEARCH_HEADINGS", kCmdSearchHeadings},
    {"ID_SEARCH_TEXT", kCmdSearchText},
    {"ID_SEARCH_BOOK", kCmdSearchBook},
    {"ID_NEXT_SEARCH_HIT", kCmdNextSearchHit},
    {"ID_PREVIOUS_SEARCH_HIT", kCmdPreviousSearchHit},
    {"ID_SEARCH_LIST", kCmdSearchList},
    {"ID_GLOBAL_SETTINGS", kCmdGlobalSettings},
    {"ID_KEY_ASSIGNMENT", kCmdKeyAssignment},
    {"ID_HELP_CONTENTS", kCmdHelp},
    {"ID_ABOUT", kCmdAbout},
    {"ID_CHECK_UPDATE", kCmdCheckUpdate},
};

// Gives every name above its fixed value in the XRC id table (idempotent).
void RegisterControlIds();
