// A view that shows only the skin's background picture (551). The frame shows it until the
// main view takes its place; mouse input falls through to the frame, which drags the window.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace kov {

inline constexpr int kBackgroundSkinId = 551;

class CBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit CBackgroundView(QWidget* parent = nullptr);
    ~CBackgroundView() override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap m_background;  // loaded on the first paint
    bool m_loaded = false;
};

}  // namespace kov
