#pragma once
// "MxListCtrlEx": a click on a row's icon, sent to the list's parent. Answering true consumes the
// click; false lets it select the row as any click does.
#include "common/ui/MxRequest.h"

namespace zanto::ui {

class MxListCtrlEx;

struct IconClickRequest {
    int row = 0;
    MxListCtrlEx* list = nullptr;
};

using MxIconClickEvent = MxRequestEvent<IconClickRequest, bool>;

}  // namespace zanto::ui
