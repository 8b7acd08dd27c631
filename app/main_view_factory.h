// Makes the view that fills the main frame.
#pragma once

#include <QWidget>

namespace kov {

class CMainFrame;

QWidget* CreateMainView(CMainFrame* frame);

}  // namespace kov
