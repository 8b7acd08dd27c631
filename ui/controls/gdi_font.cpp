#include "ui/controls/gdi_font.h"

#include <QHash>

#include <algorithm>

namespace kov {
namespace {

// Faces of the skin that fontconfig may not know under their own names.
QString served_face(const QString& face) {
    static const QHash<QString, QString> faces = {
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms sans serif"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("ms shell dlg"), QStringLiteral("DejaVu Sans")},
        {QStringLiteral("_sans"), QStringLiteral("DejaVu Sans")},
    };
    return faces.value(face.toLower(), face);
}

}  // namespace

LogFont DefaultGuiLogFont() { return LogFont{QStringLiteral("MS Sans Serif"), -11, FW_NORMAL}; }

QFont MakeFont(const LogFont& lf) {
    QFont font;
    if (!lf.face.isEmpty()) {
        // The mapped face first, the face itself as the fall-back.
        font.setFamilies({served_face(lf.face), lf.face});
    }
    if (lf.height < 0) {
        font.setPixelSize(-lf.height);
    } else if (lf.height > 0) {
        // A cell height: ascent plus descent of about 1.2 em for these faces.
        font.setPixelSize(std::max(1, lf.height * 5 / 6));
    }
    font.setWeight(lf.weight <= 0 ? QFont::Normal
                                  : static_cast<QFont::Weight>(std::clamp(lf.weight, 100, 900)));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

}  // namespace kov
