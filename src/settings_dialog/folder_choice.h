// The folder choice of the settings dialog: the folder browser's title. The
// handlers themselves are members of Tolvi_P (folder_choice.cpp).
#pragma once

namespace tolvi {

inline constexpr const char* kFolderBrowserTitle =
    "ﾌｫﾙﾀﾞをｸﾘｯｸして選択状態にしてから ＯＫ を押してください";

}  // namespace tolvi
