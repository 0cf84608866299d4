#include "zantodesk/shell/WindowKinds.h"

namespace zanto::shell {

WindowKinds& TheWindowKinds() {
    static WindowKinds kinds;
    return kinds;
}

// Each window module adds its slot here as it comes into the program.
void RegisterWindowKinds() {
    WindowKinds& kinds = TheWindowKinds();
    (void)kinds;
}

}  // namespace zanto::shell
