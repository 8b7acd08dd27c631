// "Recordings near here...": the map's menu for a place and the list of the library's passes
// there; a double click plays the pass's record from its closest picture.
#include <QDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/main_view/view_host.h"
#include "app/main_view/main_view_trips.h"
#include "text/text_table.h"

namespace kov {

// Builds the menu but does not show it; that is left to the caller. The place is captured by
// value, because the action fires after this call has returned.
QMenu* CMainViewTrips::MakePlaceMenu(double latitude, double longitude, QWidget* parent) {
    auto* menu = new QMenu(parent);
    QAction* a = menu->addAction(GetLangText(lang::RECORDINGS_NEAR), this,
                                 [this, latitude, longitude] { ShowRecordingsNear(latitude, longitude); });
    a->setObjectName(QStringLiteral("recordingsNear"));
    return menu;
}

// Returns the open dialog, or null when the library fails or has no pass within kNearRadiusMetres.
QDialog* CMainViewTrips::ShowRecordingsNear(double latitude, double longitude) {
    library::Library* lib = Open();
    if (!lib) {
        ShowLibraryError();
        return nullptr;
    }
    std::vector<library::Pass> passes;
    QString error;
    if (!library::FindPasses(*lib, latitude, longitude, kNearRadiusMetres, {}, &passes, &error)) {
        // Stored first, so that ShowLibraryError has this search's error to report.
        m_error = error;
        ShowLibraryError();
        return nullptr;
    }
    if (passes.empty()) {
        m_message(m_view, GetLangText(lang::NO_RECORDINGS_NEAR));
        return nullptr;
    }
    auto* dlg = new QDialog(m_view);
    dlg->setObjectName(QStringLiteral("recordingsNearDialog"));
    // The dialog is shown without blocking and deletes itself when closed, so the returned pointer
    // is good only until then.
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's dots are dropped and the place is added with five decimals: 47.123456 and 8.5
    // give "(47.12346, 8.50000)".
    dlg->setWindowTitle(GetLangText(lang::RECORDINGS_NEAR).remove(QStringLiteral("...")) +
                        QStringLiteral(" (%1, %2)").arg(latitude, 0, 'f', 5).arg(longitude, 0, 'f', 5));
    auto* list = new QTreeWidget(dlg);
    list->setObjectName(QStringLiteral("passList"));
    list->setRootIsDecorated(false);
    list->setHeaderLabels({GetLangText(lang::DATE) + u' ' + GetLangText(lang::TIME),
                           GetLangText(lang::NEAR_RECORD), GetLangText(lang::NEAR_DISTANCE)});
    // Items go in the order of passes, and the double click uses the row as an index into it.
    // Sorting the list would make rows open the wrong pass.
    for (const library::Pass& p : passes) {
        auto* item = new QTreeWidgetItem({QString::fromStdString(library::LocalText(p.closest.time)),
                                          QFileInfo(QString::fromStdString(p.path)).fileName(),
                                          QString::number(p.distance_m, 'f', 0)});
        item->setToolTip(1, QString::fromStdString(p.path));
        list->addTopLevelItem(item);
    }
    list->header()->resizeSections(QHeaderView::ResizeToContents);
    // The handler keeps its own copy of passes, as the local vector is gone by the time of a
    // click. With dlg as context the connection ends with the dialog.
    connect(list, &QTreeWidget::itemDoubleClicked, dlg,
            [this, dlg, list, passes](QTreeWidgetItem* item, int) {
                const int row = list->indexOfTopLevelItem(item);
                if (row < 0 || size_t(row) >= passes.size()) return;
                // Copied out before the close, so PlayPass does not depend on data that goes away
                // with the dialog.
                const library::Pass pass = passes[size_t(row)];
                dlg->close();
                PlayPass(pass);
            });
    auto* layout = new QVBoxLayout(dlg);
    layout->addWidget(list);
    dlg->resize(460, 240);
    dlg->show();
    return dlg;
}

void CMainViewTrips::PlayPass(const library::Pass& pass) {
    const QString path = QString::fromStdString(pass.path);
    if (!QFileInfo::exists(path)) {
        m_message(m_view, GetLangText(lang::INVALID_FILE) + u'\n' + path);
        return;
    }
    m_host.PlayRecord(path);
    if (m_host.CurrentRecord() == path) m_host.SeekToPictureIndex(int(pass.closest.picture_index));
}

}  // namespace kov
