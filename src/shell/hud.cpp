#include "shell/shell.h"

namespace escadrille {

// The corners arrive with the head-up display.
void DrawHud() {}

}  // namespace escadrille
