// The folder choice, the dialog's own list scan, Clear and the thumbnail.
#include "settings_dialog/tolvi_p.h"

namespace tolvi {

void Tolvi_P::lbl_Folder_MouseUp() {}

void Tolvi_P::lbl_Clear_MouseUp() {}

void Tolvi_P::List_1_Click() {}

}  // namespace tolvi
