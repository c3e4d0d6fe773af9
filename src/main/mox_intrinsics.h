// main/mox_intrinsics.h -- the editor's intrinsic table "Mox". Each subsystem
// keeps its own array of entries in its own file (ended by QWEL_END_TABLE)
// and adds it to Mox_Table_Parts in mox_intrinsics.cpp; the parts are joined
// into the one table at start-up, in that order.
#pragma once
#include "qwel/qwel.h"

namespace mox {

extern qwel::NameEntry Mox_Main_Intrinsics[];   // start-up, messages, exits (mox_intrinsics_main.cpp)
extern qwel::NameEntry Mox_Text_Intrinsics[];   // point, lines, marks and spots (mox_intrinsics_text.cpp)
extern qwel::NameEntry Mox_File_Intrinsics[];   // files, directories, processes (file/file_intrinsics.cpp)
extern qwel::NameEntry Mox_Search_Intrinsics[]; // search and replace (edit/search_intrinsics.cpp)
extern qwel::NameEntry Mox_Window_Intrinsics[]; // windows (display/window_intrinsics.cpp)
extern qwel::NameEntry Mox_Display_Intrinsics[]; // screen, status, syntax and colours (display/display_intrinsics.cpp)
extern qwel::NameEntry Mox_Program_Late_Intrinsics[]; // suspend (edit/search_intrinsics.cpp)
extern qwel::NameEntry Mox_Edit_Intrinsics[];   // motion, editing, paragraphs, hooks (edit/edit_intrinsics.cpp)
extern qwel::NameEntry Mox_Abbrev_Intrinsics[]; // abbreviations (abbrev/abbrev_intrinsics.cpp)
extern qwel::NameEntry Mox_Buffer_Intrinsics[]; // the buffer list (text/text_intrinsics.cpp)
extern qwel::NameEntry Mox_Mini_Intrinsics[];   // minibuffer and completion (mini/mini_intrinsics.cpp)
extern qwel::NameEntry Mox_Keys_Intrinsics[];   // keymaps, dispatch, macros (keys/keys_intrinsics.cpp)
extern qwel::NameEntry Mox_Region_Intrinsics[]; // regions, narrowing, rectangles, user marks (text/text_intrinsics.cpp)
extern qwel::NameEntry Mox_Console_Intrinsics[]; // console and keyboard (platform/console_intrinsics.cpp)

// Overwrites the "_Basic" entry of `system` in place with the editor's
// version, which refuses in secure mode (main/mox_intrinsics_main.cpp); 1 ok.
int restrict_system();

// Registers the interpreter's user-mark type 128 (text/text_intrinsics.cpp); 1 ok.
int register_user_mark_type();

extern qwel::NameEntry* const Mox_Table_Parts[];
extern const int Mox_Table_Part_Count;

} // namespace mox
