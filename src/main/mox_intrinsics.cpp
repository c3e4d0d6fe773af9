// main/mox_intrinsics.cpp -- the list of parts that make up the table "Mox".
#include "main/mox_intrinsics.h"

namespace mox {

qwel::NameEntry* const Mox_Table_Parts[] = {
    Mox_Main_Intrinsics,
    Mox_Text_Intrinsics,
    Mox_File_Intrinsics,
    Mox_Search_Intrinsics,
    Mox_Window_Intrinsics,
    Mox_Display_Intrinsics,
    Mox_Program_Late_Intrinsics,
    Mox_Edit_Intrinsics,
    Mox_Abbrev_Intrinsics,
    Mox_Buffer_Intrinsics,
    Mox_Region_Intrinsics,
    Mox_Mini_Intrinsics,
    Mox_Keys_Intrinsics,
    Mox_Console_Intrinsics,
};
const int Mox_Table_Part_Count = sizeof Mox_Table_Parts / sizeof Mox_Table_Parts[0];

} // namespace mox
