#include "app/main_view_factory.h"

#include "app/background_view.h"
#include "app/main_frame.h"

namespace kov {

QWidget* CreateMainView(CMainFrame* frame) {
    // The main form view takes this place once it exists.
    return new CBackgroundView(frame);
}

}  // namespace kov
