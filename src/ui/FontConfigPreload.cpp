#include "ui/FontConfigPreload.h"

#include <fontconfig/fontconfig.h>

namespace vt {

// The toolkit's font database asks for the same configuration and then finds it read; a failure
// here leaves it to the toolkit, which reads it again and reports as it always does.
TFontConfigPreload::TFontConfigPreload() : Reader_([] { (void)FcInit(); }) {}

TFontConfigPreload::~TFontConfigPreload() { Wait(); }

void TFontConfigPreload::Wait() {
    if (Reader_.joinable()) Reader_.join();
}

}  // namespace vt
