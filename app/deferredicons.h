#pragma once

namespace deferredicons {

// Makes the application's style hand out the toolbar and menu bar extension arrows as icons that
// load their images when first drawn. The form's menu bar builds its arrow at once but never shows
// it (it has no menus), and loading the arrow's image makes Qt load every image-format plugin:
// about 1 ms of a start-up of about 15. The style stays the one Qt would choose (-style and
// QT_STYLE_OVERRIDE included) and draws the same. Call it before the QApplication is made.
void install();

} // namespace deferredicons
