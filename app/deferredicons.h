#pragma once

namespace deferredicons {

// Makes the application's style hand out the toolbar and menu bar extension arrows as icons that
// load their images when first drawn. The form's menu bar builds its arrow at once but never shows
// it (it has no menus), and loading the arrow's image makes Qt load every image-format plugin:
// about 1 ms of a start-up of about 15. The style stays the one the application chose (the
// desktop's, -style or QT_STYLE_OVERRIDE) and draws the same. Call it once the QApplication
// exists: before, nothing names the desktop's style yet, so it does nothing then.
void install();

} // namespace deferredicons
