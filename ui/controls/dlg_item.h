// Dialog ids on widgets: a control keeps its id as a property and as its objectName (the id in
// decimal, e.g. "792"), so views and tests find it by number.
#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

namespace kov {

inline void SetDlgCtrlID(QWidget* w, int id) {
    w->setProperty("dlgCtrlId", id);
    w->setObjectName(QString::number(id));
}

// 0 when the widget has no id.
inline int GetDlgCtrlID(const QWidget* w) {
    return w ? w->property("dlgCtrlId").toInt() : 0;
}

template <class T = QWidget>
T* GetDlgItem(const QWidget* parent, int id) {
    return parent ? parent->findChild<T*>(QString::number(id)) : nullptr;
}

}  // namespace kov
