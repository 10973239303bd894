/*
 * Declares a window marker with no scene fields of its own.
 */
#include "platform/ui/UiWindow.h"

namespace stackfort {

void UiWindow::Declare(Declaration<UiWindow>&) {}

}  // namespace stackfort
